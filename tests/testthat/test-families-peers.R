# The families against peers, light versions of bench/families.R: posterior
# means of the engine and of JAGS on the same Student-t and negative
# binomial models agree within Monte Carlo error, and on binary data from a
# monotone truth the posterior mean curve scores at least as well on held-out
# data as isotonic regression of the outcomes.

# bench/ stays out of the source tarball, so R CMD check runs without it.
common <- test_path("..", "..", "bench", "families_common.R")
if (file.exists(common)) source(common)

test_that("Student-t and negative binomial posterior means agree with JAGS", {
  skip_if_not(file.exists(common), "bench/ is not beside the tests")
  skip_if_not_installed("rjags")
  skip_if_not_installed("posterior")
  for (name in c("student", "negbin")) {
    d <- family_bench_data(name, n = 100, M = 8)
    cmp <- compare_with_jags(d, iter = 6000, seed = 3)
    cmp <- cmp[is.finite(cmp$z), ]
    for (i in seq_len(nrow(cmp)))
      expect_lt(abs(cmp$z[i]), 4.5,
                label = sprintf("%s, %s: engine %.4g, JAGS %.4g, z", name,
                                cmp$quantity[i], cmp$engine[i], cmp$jags[i]))
  }
})

test_that("binary data: the held-out log score is at least that of isotonic regression", {
  skip_if_not(file.exists(common), "bench/ is not beside the tests")
  for (seed in 1:2) {
    s <- heldout_log_scores(seed, iter = 1000)
    expect_gte(s[["monofit"]], s[["pava"]], label = sprintf("truth %d", seed))
  }
})
