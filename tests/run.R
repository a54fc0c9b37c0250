# Runs tests/testthat against the installed package and prints the counts of
# tests (test_that blocks) that passed and failed.
library(testthat)
library(monofit)
res <- test_dir("tests/testthat", package = "monofit",
                load_package = "installed", stop_on_failure = FALSE,
                reporter = SummaryReporter$new(show_praise = FALSE))
df <- as.data.frame(res)
bad <- df$failed > 0 | df$error
ok <- !bad & !df$skipped
cat(sprintf("%d passed, %d failed, %d skipped\n", sum(ok), sum(bad),
            sum(df$skipped & !bad)))
quit(status = if (any(bad)) 1 else 0)
