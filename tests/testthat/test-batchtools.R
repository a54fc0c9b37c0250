# A scheduler's plan (future.batchtools) gives the fits of every other
# backend, bit for bit: a user with a Slurm or SGE cluster changes only the
# plan. batchtools' local back end needs no scheduler.

test_that("cores = \"future\" under a batchtools plan fits as one after another", {
  skip_if_not_installed("future.batchtools")
  # batchtools keeps its registries below the working directory otherwise.
  withr::local_options(future.cache.path = tempfile("batchtools"))
  old_plan <- future::plan(future.batchtools::batchtools_local)
  withr::defer(future::plan(old_plan))
  x <- seq(0, 1, length.out = 40)
  d <- data.frame(x = x, y = 2 * pmin(x, 0.6) + 0.2 * sin(17 * x))
  ref <- monofit(y ~ x, d, iter = 200, chains = 2, seed = 9, progress = FALSE)
  fit <- monofit(y ~ x, d, iter = 200, chains = 2, seed = 9, cores = "future",
                 progress = FALSE)
  expect_identical(bare_fit(fit), bare_fit(ref))
  g <- rbind(transform(d, id = "a"), transform(d, id = "b", y = rev(y)))
  ref <- monofit_groups(y ~ x, g, id, iter = 200, seed = 5, progress = FALSE)
  got <- monofit_groups(y ~ x, g, id, iter = 200, seed = 5, cores = "future",
                        progress = FALSE)
  expect_identical(lapply(as.list(got), bare_fit), lapply(as.list(ref), bare_fit))
  expect_identical(summary(got), summary(ref))
})
