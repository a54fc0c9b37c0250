# The memory a fit needs, refused beforehand when it is not there, and an
# allocation that fails anyway reported as such.

test_that("the estimate of a fit's peak covers the measured peak, not by much", {
  n <- 40000L
  x <- seq(0, 1, length.out = n)
  y <- sqrt(x) + sin(40 * x) / 10
  open <- nrow(showConnections(all = TRUE))
  invisible(gc(reset = TRUE))
  base <- sum(gc()[, 2])
  # the exact sampler's copies are the ones the estimate counts; the fast
  # engine needs less, so the estimate bounds it too
  fit <- monofit(x, y, iter = 2, burnin = 0, chains = 1, seed = 1, progress = FALSE,
                 method = "exact")
  peak <- (sum(gc()[, 6]) - base) * 2^20
  # Reading the limits (some of their files may be absent) leaves nothing open.
  expect_identical(nrow(showConnections(all = TRUE)), open)
  est <- monofit:::fit_memory(n, fit$basis$M, 1, 1)
  expect_gt(est, peak)
  expect_lt(est, 1.5 * peak)
})

test_that("a fit beyond the memory available is refused before it allocates, with the estimate", {
  skip_on_os(c("windows", "mac", "solaris"))
  # AddressSanitizer reserves terabytes of address space at start-up.
  if (grepl("asan", Sys.getenv("LD_PRELOAD")))
    skip("an address-space limit leaves no room for AddressSanitizer")
  res <- run_child('
    x <- seq(0, 1, length.out = 1e6)
    y <- sqrt(x)
    start <- proc.time()[[3]]
    err <- tryCatch(monofit::monofit(x, y, iter = 2, progress = FALSE),
                    error = conditionMessage)
    # A native run whose design fits but whose copies do not.
    X <- matrix(0.5, 2e5, 300)
    init <- list(coef = rep(0.1, 300), slab_var = 1, zero_prob = 0.5, intercept = 0)
    native <- tryCatch(monofit:::isogibbs_run(rep(0, 2e5), X, 2, 1, 0, init,
                                              monofit::monofit_prior()),
                       error = conditionMessage)
    report(list(err = err, native = native, elapsed = proc.time()[[3]] - start))',
    limit = "ulimit -v 1500000")
  expect_match(res$err, "^chains, iter, thin, M: the fit needs about [0-9.]+ GB at its peak, more than the [0-9.]+ GB of memory available; the 1000000 x [0-9]+ design and its copies take [0-9.]+ GB of it; lower M")
  expect_match(res$native, "^memory: the sampler ran out of memory \\(.*\\); lower n or M")
})
