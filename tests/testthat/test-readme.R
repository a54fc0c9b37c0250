# README.md is made from README.Rmd by scripts/readme; every output block in
# it must be what its code prints now. The README is knitted afresh, in a
# new R with the monofit under test, into a temporary directory, and the text
# must be README.md's line for line. Under R CMD check the README is not
# part of the package, and the test is skipped.

test_that("README.md is what a fresh run of README.Rmd gives", {
  root <- test_path("..", "..")
  skip_if_not(file.exists(file.path(root, "README.Rmd")),
              "README.Rmd is not beside the tests")
  skip_if_not_installed("knitr")
  out <- tempfile("readme")
  dir.create(out)
  log <- suppressWarnings(system2(
    file.path(R.home("bin"), "Rscript"),
    c("--vanilla", shQuote(file.path(root, "scripts", "readme.R")),
      shQuote(out)),
    stdout = TRUE, stderr = TRUE,
    env = c(paste0("R_LIBS=", shQuote(paste(.libPaths(),
                                            collapse = .Platform$path.sep))),
            "R_TESTS=")))
  expect_null(attr(log, "status"), label = paste(log, collapse = "\n"))
  now <- readLines(file.path(out, "README.md"))
  committed <- readLines(file.path(root, "README.md"))
  first <- which(now[seq_along(committed)] != committed)[1]
  if (is.na(first) && length(now) != length(committed)) {
    first <- min(length(now), length(committed)) + 1
  }
  expect(is.na(first), sprintf(paste(
    "README.md differs from a fresh run at line %d:\n  committed: %s\n",
    " fresh:     %s\nrun bash scripts/readme and commit the result"),
    first, committed[first], now[first]))
  # every picture it shows is committed beside it
  figures <- regmatches(committed, regexpr("man/figures/[^\"') ]+", committed))
  expect_true(all(file.exists(file.path(root, figures))),
              label = paste(figures, collapse = ", "))
  # and no picture of an earlier README is left behind (a renamed chunk
  # writes a new file)
  kept <- file.path("man", "figures",
                    list.files(file.path(root, "man", "figures"),
                               "^README-.*[.]png$"))
  expect_identical(setdiff(kept, figures), character(0))
})
