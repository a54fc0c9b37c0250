# ProgressBar(current, total) called directly through monofit.h. The
# expected text is written out from its parts: "\r|", the stars, the spaces,
# "| ", the percent right-aligned in three columns, "%", and never a newline.

bar <- function(stars, spaces, percent) {
  paste0("\r|", strrep("*", stars), strrep(" ", spaces), "| ", percent, "%")
}

test_that("ProgressBar draws the bar of each count", {
  cl <- client()
  imax <- .Machine$integer.max
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    # name, current, total, stars, spaces, percent as printed
    c("nothing done",                       0,  1000,   0, 50, "  0"),
    c("half done",                        500,  1000,  25, 25, " 50"),
    c("one short of full",                999,  1000,  49,  1, " 99"),
    c("full",                            1000,  1000,  50,  0, "100"),
    c("a third of 3",                       1,     3,  16, 34, " 33"),
    c("two thirds of 3",                    2,     3,  33, 17, " 66"),
    c("a total of 1, full",                 1,     1,  50,  0, "100"),
    c("largest total, one short",    21474835, 21474836, 49, 1, " 99"),
    c("largest total, full",         21474836, 21474836, 50, 0, "100"),
    # Past the total the field width 50 - stars is negative: printf then
    # left-justifies in stars - 50 columns, so that many spaces follow.
    c("current above total",             1500,  1000,  75, 25, "150"),
    c("current far above total",        20000,  1000, 1000, 950, "2000"),
    c("nothing done of a negative total",   0,    -5,   0, 50, "  0"),
    # A total of 0 would divide by zero: the empty bar at 0 % instead.
    c("total 0",                            0,     0,   0, 50, "  0"),
    c("total 0, current past it",           7,     0,   0, 50, "  0"),
    # Products past 2^31 - 1, which 32-bit arithmetic would overflow.
    c("just past the 32-bit limit",  21474837, 21474837, 50, 0, "100"),
    c("2e9 of 2.1e9",                     2e9, 2.1e9,  47,  3, " 95"),
    c("half of the int range", (imax - 1) / 2, imax,   24, 26, " 49"),
    c("the int range, full",             imax,  imax,  50,  0, "100")
  ))
  names(cases) <- c("name", "current", "total", "stars", "spaces", "percent")
  for (k in seq_len(nrow(cases))) {
    cs <- cases[k, ]
    got <- console_of(cl$progress(as.numeric(cs$current), as.numeric(cs$total)))
    expect_identical(got, bar(as.integer(cs$stars), as.integer(cs$spaces),
                              cs$percent), info = cs$name)
  }
})

test_that("every bar of a run within the total is 57 visible columns", {
  cl <- client()
  for (total in c(1, 3, 7, 99, 1000, 21474836)) {
    for (current in unique(round(seq(0, total, length.out = 11)))) {
      got <- console_of(cl$progress(current, total))
      # "\r" plus 57 visible columns: stars, then spaces, then the percent.
      expect_match(got, "^\r\\|\\**( *)\\| [ 0-9]{2}[0-9]%$",
                   info = paste(current, "of", total))
      expect_identical(nchar(got), 58L, info = paste(current, "of", total))
    }
  }
})
