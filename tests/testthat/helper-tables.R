# case_table(columns, row, row, ...): a data frame of test cases written one
# row per line, each row a list of values in the order of `columns`. The
# values keep their types (numbers stay doubles, to the last bit), which a
# table built by rbind() of c() vectors would turn into strings.
case_table <- function(columns, ...) {
  rows <- list(...)
  stopifnot(all(lengths(rows) == length(columns)))
  cols <- lapply(seq_along(columns), function(j) {
    unlist(lapply(rows, `[[`, j), use.names = FALSE)
  })
  data.frame(stats::setNames(cols, columns), stringsAsFactors = FALSE,
             check.names = FALSE)
}
