# The five printers, called through monofit.h; their exact console text
# (every newline counted) against text written out by hand, or by R's own
# sprintf(), which formats through the same C library.

# One case: a name, a printing call (kept unevaluated) and its text.
print_case <- function(name, call, text) {
  list(name = name, call = substitute(call), text = text)
}

test_that("the printers print the title, the values and an empty line", {
  cl <- client()
  m23 <- c(1, 2.5, -3, 0, 1e6, 1 / 3) # 2 x 3, row after row
  imax <- .Machine$integer.max
  cases <- list(
    print_case("vector with a title", cl$printvec("x", c(1.5, 2)),
               "x\n1.500000\n2.000000\n\n"),
    print_case("vector, null title", cl$printvec(NULL, 1.5), "1.500000\n\n"),
    print_case("vector, empty title", cl$printvec("", 1.5), "\n1.500000\n\n"),
    print_case("a title is not a format", cl$printvec("50% of %s", 2),
               "50% of %s\n2.000000\n\n"),
    print_case("vector, length 0", cl$printvec("t", c(9, 9), 0), "t\n\n"),
    print_case("vector, negative length", cl$printvec("t", c(9, 9), -3),
               "t\n\n"),
    print_case("vector, the first values only", cl$printvec(NULL, 1:3 + 0, 2),
               "1.000000\n2.000000\n\n"),
    print_case("integers", cl$printvec("ints", c(-3L, 0L, 12L)),
               "ints\n-3\n0\n12\n\n"),
    print_case("integers, extremes", cl$printvec(NULL, c(imax, -imax)),
               "2147483647\n-2147483647\n\n"),
    print_case("integers, length 0, null title", cl$printvec(NULL, 5L, 0),
               "\n"),
    print_case("integer matrix, null title", cl$printmat(NULL, 1:4, 2, 2),
               "1 2 \n3 4 \n\n"),
    print_case("real matrix", cl$printmat("m", m23, 2, 3),
               paste0("m\n1.000000 2.500000 -3.000000 \n",
                      "0.000000 1000000.000000 0.333333 \n\n")),
    print_case("rows reached through their addresses",
               cl$printmat(NULL, m23, 2, 3, reverse = TRUE),
               paste0("0.000000 1000000.000000 0.333333 \n",
                      "1.000000 2.500000 -3.000000 \n\n")),
    print_case("integer rows reached through their addresses",
               cl$printmat("", 1:6, 3, 2, reverse = TRUE),
               "\n5 6 \n3 4 \n1 2 \n\n"),
    print_case("matrix, no rows", cl$printmat("m", m23, 0, 3), "m\n\n"),
    print_case("matrix, negative rows", cl$printmat("m", m23, -1, 3), "m\n\n"),
    print_case("matrix, no columns", cl$printmat("m", m23, 2, 0), "m\n\n\n\n"),
    print_case("integer matrix, negative columns",
               cl$printmat(NULL, 1:4, 3, -2), "\n\n\n\n"),
    print_case("flat matrix",
               cl$printmat("f", c(1, 2, 3, 4), 2, 2, flat = TRUE),
               "f\n1.000000 2.000000 \n3.000000 4.000000 \n\n"),
    print_case("flat matrix, one column",
               cl$printmat(NULL, c(-1, 8), 2, 1, flat = TRUE),
               "-1.000000 \n8.000000 \n\n"),
    print_case("flat matrix, no rows",
               cl$printmat(NULL, 1, 0, 1, flat = TRUE), "\n"),
    print_case("flat matrix, no columns",
               cl$printmat("f", 1, 3, 0, flat = TRUE), "f\n\n\n\n\n")
  )
  for (cs in cases) {
    expect_identical(console_of(eval(cs$call)), cs$text, info = cs$name)
  }
})

test_that("reals are printed as %f prints them", {
  cl <- client()
  x <- c(1 / 3, -2 / 3, 1e10, -4e-7, 5e-7, 123456.7890125, -0, 2^60, 0.1)
  expect_identical(console_of(cl$printvec("r", x)),
                   paste0("r\n", paste0(sprintf("%f\n", x), collapse = ""),
                          "\n"))
  expected_rows <- paste0(sprintf("%f ", x[1:3]), collapse = "")
  expected_rows <- paste0(expected_rows, "\n",
                          paste0(sprintf("%f ", x[4:6]), collapse = ""), "\n")
  for (flat in c(FALSE, TRUE)) {
    expect_identical(console_of(cl$printmat(NULL, x[1:6], 2, 3, flat = flat)),
                     paste0(expected_rows, "\n"), info = paste("flat", flat))
  }
})
