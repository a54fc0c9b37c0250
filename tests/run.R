# Runs tests/testthat against the installed package and prints the counts of
# tests (test_that blocks) that passed and failed, as the last line
# "N passed, N failed". TEST_FILTER, a regex over the test file names, runs
# only those files (scripts/valgrind uses it).
library(testthat)
library(monofit)
filter <- Sys.getenv("TEST_FILTER")
res <- test_dir("tests/testthat", filter = if (nzchar(filter)) filter,
                package = "monofit", load_package = "installed",
                stop_on_failure = FALSE,
                reporter = SummaryReporter$new(show_praise = FALSE))
df <- as.data.frame(res)
bad <- df$failed > 0 | df$error
skipped <- df$skipped & !bad
if (any(skipped)) cat(sprintf("%d skipped\n", sum(skipped)))
cat(sprintf("%d passed, %d failed\n", sum(!bad & !skipped), sum(bad)))
quit(status = if (any(bad)) 1 else 0)
