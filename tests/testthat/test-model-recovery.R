# Recovery of a known additive truth, and agreement of the engine with the
# exact sampler where both apply.

recovery_truth <- list(
  f1 = function(x) 1.5 * plogis((x - 0.4) / 0.08),     # rising, flat at both ends
  f2 = function(u) -pmax(u - 0.3, 0) * 2,              # flat, then falling
  beta = c(z = 0.5, fb = 0.8, fc = -0.4))

recovery_sim <- function(seed, n = 200) {
  set.seed(seed)
  d <- data.frame(x = runif(n), u = runif(n), z = rnorm(n),
                  f = factor(sample(c("a", "b", "c"), n, replace = TRUE)),
                  w = sample(c(0.5, 1, 2), n, replace = TRUE))
  b <- recovery_truth$beta
  d$y <- 1 + recovery_truth$f1(d$x) + recovery_truth$f2(d$u) + b[["z"]] * d$z +
    c(0, b[["fb"]], b[["fc"]])[d$f] + rnorm(n, 0, 0.3 / sqrt(d$w))
  d
}

# Over 10 replications: the share of a grid where each term's 95% band holds
# the truth, averaged (one replication's band can miss a whole stretch: the
# points of a band are not independent), and the number of the 30 covariate
# intervals that hold their true value.
test_that("95% bands cover the true partial effects, covariate intervals their values", {
  covered <- NULL
  inside <- matrix(NA_real_, 10, 2)
  g <- seq(0.02, 0.98, length.out = 49)
  for (r in 1:10) {
    d <- recovery_sim(100 + r)
    fit <- monofit(y ~ mono(x) + mono(u, "decreasing") + z + f, data = d,
                   weights = w, iter = 1000, seed = r, progress = FALSE)
    # the truth centred as the partial effects are: over the data
    truth <- list(recovery_truth$f1(g) - mean(recovery_truth$f1(d$x)),
                  recovery_truth$f2(g) - mean(recovery_truth$f2(d$u)))
    for (k in 1:2) {
      band <- apply(monofit:::partial_draws(fit, k, g), 2, quantile, c(0.025, 0.975))
      inside[r, k] <- mean(band[1, ] <= truth[[k]] & truth[[k]] <= band[2, ])
    }
    s <- suppressWarnings(summary(fit))$parameters[names(recovery_truth$beta), ]
    covered <- c(covered, s[, "lower"] <= recovery_truth$beta &
                   recovery_truth$beta <= s[, "upper"])
  }
  for (k in 1:2)
    expect_gte(mean(inside[, k]), 0.9, label = sprintf("term %d: band coverage %.3f",
                                                       k, mean(inside[, k])))
  # 30 intervals at 95%: 25 or fewer cover with probability below 0.02
  expect_gte(sum(covered), 26)
})

test_that("with one term the engine agrees with the exact sampler", {
  set.seed(21)
  n <- 150
  x <- sort(runif(n))
  y <- 2 * plogis((x - 0.5) / 0.05) + rnorm(n, 0, 0.4)
  exact <- monofit(x, y, M = 8, iter = 20000, chains = 1, seed = 1, progress = FALSE)
  engine <- monofit(x, y, M = 8, weights = rep(1, n), iter = 20000, chains = 1,
                    seed = 2, progress = FALSE)
  expect_identical(engine$schedule$method, "fast")
  at <- c(0.3, 0.5, 0.7)
  stats <- function(fit) {
    d <- fit$draws
    X <- monofit:::basis_matrix(if (is.null(fit$basis)) fit$mono[[1]]$spec else fit$basis, at)
    f <- d$alpha + d$coef %*% t(X)
    cbind(alpha = d$alpha, sigma2 = d$sigma^2, pi = c(d$zero_prob), f)
  }
  a <- stats(exact)
  b <- stats(engine)
  for (q in seq_len(ncol(a))) {
    se <- sqrt(var(a[, q]) / coda::effectiveSize(a[, q]) +
               var(b[, q]) / coda::effectiveSize(b[, q]))
    expect_lt(abs(mean(a[, q]) - mean(b[, q])), 4 * se,
              label = paste("mean of", colnames(a)[q]))
    for (p in c(0.05, 0.95)) {
      qb <- quantile(b[, q], p, names = FALSE)
      ia <- as.numeric(a[, q] < qb)
      ib <- as.numeric(b[, q] < qb)
      se_p <- sqrt(p * (1 - p) * (1 / coda::effectiveSize(ia) + 1 / coda::effectiveSize(ib)))
      expect_lt(abs(mean(ia) - p), 4 * se_p,
                label = sprintf("%g quantile of %s", p, colnames(a)[q]))
    }
  }
})

# The engine against an independent sampler: JAGS on the same additive model
# (inst/sbc/jags.R), short runs; scripts/jags-model runs it at length.
test_that("the additive model's posterior agrees with JAGS running the same model", {
  skip_if_not_installed("rjags")
  source(system.file("sbc", "jags.R", package = "monofit", mustWork = TRUE),
         local = TRUE)
  d <- recovery_sim(7, n = 60)
  fit <- monofit(y ~ mono(x, M = 4) + mono(u, "decreasing", M = 4) + z + f,
                 data = d, weights = w, iter = 20000, seed = 1, progress = FALSE)
  runs <- lapply(1:2, function(i) jags_model_chain(fit, 5000, 1000, seed = i))
  tab <- jags_model_compare(
    jags_model_fit_array(fit),
    jags_model_array(lapply(runs, function(m)
      jags_model_quantities(fit, jags_model_draws(fit, m)))))
  # a column's P(zero) near 0 or 1 is a rare event in runs this short, where
  # the error estimate of its mean is itself unreliable
  rare <- grepl("^P\\(zero\\)", rownames(tab)) &
    (pmin(tab$monofit, tab$jags) < 0.05 | pmax(tab$monofit, tab$jags) > 0.95)
  tab <- tab[!rare, ]
  expect_gte(nrow(tab), 15)
  for (q in rownames(tab))
    expect_lt(abs(tab[q, "z"]), 4, label = sprintf("%s: |z| (monofit %.4g, JAGS %.4g)",
                                                  q, tab[q, "monofit"], tab[q, "jags"]))
})
