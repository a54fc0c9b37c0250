# ProgressBar(current, total) called directly through monofit.h. The
# expected text is written out from its parts: "\r|", the stars, the spaces,
# "| ", the percent right-aligned in three columns, "%", and never a newline.

bar <- function(stars, spaces, percent) {
  paste0("\r|", strrep("*", stars), strrep(" ", spaces), "| ", percent, "%")
}

test_that("ProgressBar draws the bar of each count", {
  cl <- client()
  imax <- .Machine$integer.max
  cases <- case_table(
    c("name", "current", "total", "stars", "spaces", "percent"),
    # the percent as it is printed, a string
    list("nothing done",                       0,  1000,   0, 50, "  0"),
    list("half done",                        500,  1000,  25, 25, " 50"),
    list("one short of full",                999,  1000,  49,  1, " 99"),
    list("full",                            1000,  1000,  50,  0, "100"),
    list("a third of 3",                       1,     3,  16, 34, " 33"),
    list("two thirds of 3",                    2,     3,  33, 17, " 66"),
    list("a total of 1, full",                 1,     1,  50,  0, "100"),
    list("largest total, one short",    21474835, 21474836, 49, 1, " 99"),
    list("largest total, full",         21474836, 21474836, 50, 0, "100"),
    # Past the total the field width 50 - stars is negative: printf then
    # left-justifies in stars - 50 columns, so that many spaces follow.
    list("current above total",             1500,  1000,  75, 25, "150"),
    list("current far above total",        20000,  1000, 1000, 950, "2000"),
    list("nothing done of a negative total",   0,    -5,   0, 50, "  0"),
    # A total of 0 would divide by zero: the empty bar at 0 % instead.
    list("total 0",                            0,     0,   0, 50, "  0"),
    list("total 0, current past it",           7,     0,   0, 50, "  0"),
    # Products past 2^31 - 1, which 32-bit arithmetic would overflow.
    list("just past the 32-bit limit",  21474837, 21474837, 50, 0, "100"),
    list("2e9 of 2.1e9",                     2e9, 2.1e9,  47,  3, " 95"),
    list("half of the int range", (imax - 1) / 2, imax,   24, 26, " 49"),
    list("the int range, full",             imax,  imax,  50,  0, "100")
  )
  for (k in seq_len(nrow(cases))) {
    cs <- cases[k, ]
    got <- console_of(cl$progress(cs$current, cs$total))
    expect_identical(got, bar(cs$stars, cs$spaces, cs$percent), info = cs$name)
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
