# The fast method (the fast engine with one term and its pair move) samples
# the posterior of isogibbs by other arithmetic and other moves, so the two
# agree in distribution, not in bits: on a long run of each (fixed
# seeds, so the test is deterministic), the posterior mean and the 5% and
# 95% quantiles of alpha, sigma^2, pi and f at three points agree within
# Monte Carlo error, with effective sample sizes from coda.

fast_fixture <- function(n = 200, M = 10, centred = FALSE) {
  set.seed(21)
  x <- sort(runif(n))
  X <- matrix(as.double(splines2::iSpline(x, df = M, intercept = TRUE)), n, M)
  # centred as monofit() hands it over: no column has a zero left
  if (centred) X <- sweep(X, 2, colMeans(X))
  y <- 2 * plogis((x - 0.5) / 0.05) + rnorm(n, 0, 0.3)
  # the rows in another order: the fast mode must not rely on sorted data
  p <- sample(n)
  list(y = y[p], X = X[p, , drop = FALSE],
       init = list(coef = rep(0.1, M), slab_var = 1, zero_prob = 0.5,
                   intercept = mean(y)),
       prior = list(slab_shape = 1, slab_rate = 1, zero_prob_a = 1,
                    zero_prob_b = 1, noise_shape = 1, noise_rate = 0.01,
                    intercept_mean = mean(y), intercept_var = 100),
       at = match(c(20, 100, 180), p))
}

fast_run <- function(d, method, seed, n_iter = 40000) {
  set.seed(seed)
  invisible(capture.output(r <- if (method == "reach 2")
    monofit:::engine_run(list(y = d$y, X = d$X, term = rep(1L, ncol(d$X)),
                              K = 1L, prior = d$prior,
                              moves = list(pair = TRUE, reach = 2)),
                         n_iter, 1, 2000, d$init) else
    monofit:::isogibbs_run(d$y, d$X, n_iter, 1, 2000, d$init, d$prior,
                           method = method)))
  f <- r$intercept + r$coef %*% t(d$X[d$at, , drop = FALSE])
  cbind(alpha = r$intercept, sigma2 = r$noise_var, pi = drop(r$zero_prob),
        f1 = f[, 1], f2 = f[, 2], f3 = f[, 3])
}

# "reach 2": the pair move also on columns two apart.
test_that("the fast mode agrees in distribution with the exact sampler", {
  z <- 4 # Monte Carlo errors allowed
  for (centred in c(FALSE, TRUE)) for (fast in c("fast", "reach 2")) {
    d <- fast_fixture(centred = centred)
    a <- fast_run(d, "exact", 1)
    b <- fast_run(d, fast, if (fast == "fast") 2 else 3)
    for (q in colnames(a)) {
      name <- paste(q, if (centred) "(centred)" else "(raw)", fast)
      ess_a <- coda::effectiveSize(a[, q])
      ess_b <- coda::effectiveSize(b[, q])
      se <- sqrt(var(a[, q]) / ess_a + var(b[, q]) / ess_b)
      expect_lt(abs(mean(a[, q]) - mean(b[, q])), z * se,
                label = paste("mean of", name))
      # a quantile compared on the probability scale: the share of one
      # chain below the other's quantile, against its binomial error at the
      # ESS of the indicator
      for (p in c(0.05, 0.95)) {
        qb <- quantile(b[, q], p, names = FALSE)
        ia <- as.numeric(a[, q] < qb)
        ib <- as.numeric(b[, q] < qb)
        se_p <- sqrt(p * (1 - p) * (1 / coda::effectiveSize(ia) +
                                    1 / coda::effectiveSize(ib)))
        expect_lt(abs(mean(ia) - p), z * se_p,
                  label = sprintf("%g quantile of %s", p, name))
      }
    }
  }
})

test_that("the fast mode keeps the run's layout in every corner", {
  d <- fast_fixture(60, 6)
  one <- function(M) {
    d$X <- d$X[, seq_len(M), drop = FALSE]
    d$init$coef <- d$init$coef[seq_len(M)]
    d
  }
  cases <- list(
    thinned = list(d = d, n_iter = 50, thin = 3, burnin = 5, S = 15),
    burnin_past_end = list(d = d, n_iter = 20, thin = 1, burnin = 30, S = 0),
    no_coefficients = list(d = one(0), n_iter = 20, thin = 1, burnin = 0,
                           S = 20),
    one_coefficient = list(d = one(1), n_iter = 20, thin = 2, burnin = 0,
                           S = 10))
  for (name in names(cases)) {
    k <- cases[[name]]
    M <- ncol(k$d$X)
    set.seed(3)
    before <- .Random.seed
    invisible(capture.output(r <- monofit:::isogibbs_run(
      k$d$y, k$d$X, k$n_iter, k$thin, k$burnin, k$d$init, k$d$prior,
      method = "fast")))
    expect_equal(dim(r$coef), c(k$S, M), label = name)
    expect_length(r$deviance, k$S)
    expect_true(all(is.finite(c(r$coef, r$noise_var, r$deviance,
                                unlist(r$state)))), label = name)
    expect_true(all(r$coef >= 0), label = name)
    expect_identical(r$zero_flags == 1L, r$coef == 0, label = name)
    expect_identical(r$state$zero_flags == 1L, r$state$coef == 0,
                     label = name)
    expect_false(identical(.Random.seed, before), label = name)
  }
})

test_that("the fast deviance is -2 log-likelihood of the stored state", {
  d <- fast_fixture(80, 8, centred = TRUE)
  set.seed(4)
  invisible(capture.output(r <- monofit:::isogibbs_run(
    d$y, d$X, 30, 10, 0, d$init, d$prior, method = "fast")))
  for (s in seq_along(r$deviance)) {
    mu <- r$intercept[s] + drop(d$X %*% r$coef[s, ])
    ll <- sum(dnorm(d$y, mu, sqrt(r$noise_var[s]), log = TRUE))
    expect_equal(r$deviance[s], -2 * ll, tolerance = 1e-10)
  }
})

test_that("method names the sampler and nothing else", {
  d <- fast_fixture(30, 4)
  for (bad in list("quick", c("fast", "exact"), NA_character_, 1)) {
    expect_error(monofit:::isogibbs_run(d$y, d$X, 10, 1, 0, d$init, d$prior,
                                        method = bad),
                 "^method: must be \"exact\" or \"fast\"$")
  }
})
