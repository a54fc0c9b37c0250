# Fits on simulated data from a known monotone curve, and the properties that
# must hold exactly: same seed, same fit; a decreasing fit is the mirror of an
# increasing one; results do not depend on the units of y.

truth <- function(x) pmin(pmax(4 * (x - 0.3), 0), 1.2)  # flat, rising, flat
sim <- function(seed, n = 100, sd = 0.3) {
  set.seed(seed)
  x <- sort(runif(n))
  data.frame(x = x, y = truth(x) + rnorm(n, sd = sd))
}

test_that("a known monotone curve is recovered better than by isoreg", {
  # Coverage is checked on every fit; the mean squared error against the
  # truth is compared with isoreg's over the four I-spline fits together,
  # since on any one data set either may come out ahead.
  cases <- data.frame(basis = c(rep("ispline", 4), "step", "bernstein"),
                      seed = c(1:4, 3, 4), min_inside = c(rep(0.85, 4), 0.7, 0.6))
  g <- seq(0, 1, length.out = 101)
  mse <- mse_iso <- numeric(0)
  for (i in seq_len(nrow(cases))) {
    d <- sim(cases$seed[i])
    fit <- monofit(y ~ x, data = d, basis = cases$basis[i], iter = 2000,
                   seed = cases$seed[i], progress = FALSE)
    # the ends of the grid lie just beyond the data
    band <- suppressWarnings(predict(fit, data.frame(x = g), interval = "credible"))
    inside <- mean(band[, "lwr"] <= truth(g) & truth(g) <= band[, "upr"])
    info <- sprintf("%s, seed %d: truth inside the band at %.2f of the grid",
                    cases$basis[i], cases$seed[i], inside)
    expect_gt(inside, cases$min_inside[i], label = info)
    if (cases$basis[i] == "ispline") {
      mse <- c(mse, mean((fitted(fit) - truth(d$x))^2))
      mse_iso <- c(mse_iso, mean((isoreg(d$x, d$y)$yf - truth(d$x))^2))
    }
    # every draw of the curve is monotone on the grid
    mu <- monofit:::curve_draws(fit, monofit:::basis_matrix(fit$basis, g))
    expect_true(all(apply(mu, 1, diff) >= -1e-12), info = info)
  }
  expect_lt(sum(mse), 0.8 * sum(mse_iso))
})

test_that("the same seed gives the same fit, and the user's RNG is left alone", {
  d <- sim(5, n = 40)
  set.seed(99)
  before <- .Random.seed
  a <- monofit(y ~ x, data = d, iter = 300, seed = 7, progress = FALSE)
  expect_identical(.Random.seed, before)
  b <- monofit(d$x, d$y, iter = 300, seed = 7, progress = FALSE)
  expect_identical(a$draws, b$draws)
  # chains in two processes give the same draws as one after another
  p <- monofit(y ~ x, data = d, iter = 300, seed = 7, cores = 2,
               progress = FALSE)
  expect_identical(p$draws, a$draws)
  expect_identical(fitted(a), fitted(b))
  c <- monofit(y ~ x, data = d, iter = 300, seed = 8, progress = FALSE)
  expect_false(identical(a$draws$alpha, c$draws$alpha))
  # without a seed, set.seed() makes the fit repeat
  set.seed(3)
  e1 <- monofit(y ~ x, data = d, iter = 100, progress = FALSE)
  set.seed(3)
  e2 <- monofit(y ~ x, data = d, iter = 100, progress = FALSE)
  expect_identical(e1$draws, e2$draws)
})

test_that("a decreasing fit mirrors the increasing fit of -y", {
  d <- sim(6, n = 50)
  for (b in c("ispline", "bernstein", "step")) {
    up <- monofit(d$x, d$y, basis = b, iter = 400, seed = 2, progress = FALSE)
    down <- monofit(d$x, -d$y, basis = b, direction = "decreasing", iter = 400,
                    seed = 2, progress = FALSE)
    expect_identical(down$draws$alpha, -up$draws$alpha, info = b)
    expect_identical(down$draws$coef, -up$draws$coef, info = b)
    expect_identical(down$draws$zero, up$draws$zero, info = b)
    expect_identical(down$draws$sigma, up$draws$sigma, info = b)
    expect_equal(fitted(down), -fitted(up), info = b)
    expect_true(all(down$draws$coef <= 0), info = b)
  }
})

test_that("results are reported on the scale of y", {
  d <- sim(7, n = 40)
  # Multiplying by a power of two changes no bit of the standardised data.
  a <- monofit(d$x, d$y, iter = 300, seed = 4, progress = FALSE)
  b <- monofit(d$x, 8 * d$y, iter = 300, seed = 4, progress = FALSE)
  expect_equal(b$draws$alpha, 8 * a$draws$alpha)
  expect_equal(b$draws$sigma, 8 * a$draws$sigma)
  expect_equal(fitted(b), 8 * fitted(a))
  # The intercept is the curve at the lower end of x.
  expect_equal(predict(a, min(d$x)), mean(a$draws$alpha))
  # The stored deviances are those of y itself, recomputed here per draw.
  X <- a$design
  dev <- vapply(seq_along(a$draws$alpha), function(s)
    -2 * sum(dnorm(d$y, a$draws$alpha[s] + X %*% a$draws$coef[s, ],
                   a$draws$sigma[s], log = TRUE)), 1)
  expect_equal(a$draws$deviance, dev, tolerance = 1e-8)
})

test_that("progress = FALSE prints nothing, TRUE shows the bar", {
  d <- sim(8, n = 20)
  quiet <- capture.output(fit <- monofit(d$x, d$y, iter = 100, seed = 1,
                                         chains = 1, progress = FALSE))
  expect_identical(quiet, character(0))
  loud <- paste(capture.output(fit <- monofit(d$x, d$y, iter = 100, seed = 1,
                                              chains = 1, progress = TRUE)),
                collapse = "")
  expect_match(loud, "100%", fixed = TRUE)
})

test_that("init reaches each chain on the scale of y", {
  d <- sim(9, n = 30)
  seen <- integer(0)
  fit <- monofit(d$x, d$y, M = 4, iter = 1, burnin = 0, chains = 3, seed = 1,
                 progress = FALSE, init = function(i) {
                   seen <<- c(seen, i)
                   list(intercept = 100, coef = rep(0, 4), zero_prob = 0.5)
                 })
  expect_identical(sort(seen), 1:3)
  # With every coefficient at zero and alpha far above the data, the first
  # noise variance draw is huge: the start was used, on the scale of y.
  expect_true(all(fit$draws$sigma > 10))
})

test_that("the posterior agrees with JAGS running the same model", {
  skip_if_not_installed("rjags")
  d <- subset(uptake, type == "Quebec")
  fit <- monofit(uptake ~ conc, data = d, iter = 8000, seed = 1,
                 progress = FALSE)
  # The same model on the scale the sampler works on: standardised y,
  # centred columns, default prior; pz is the probability of a zero.
  s <- fit$scaling
  X <- fit$design
  model <- "model {
    for (k in 1:M) {
      z[k] ~ dbern(1 - pz)
      b[k] ~ dnorm(0, slab_prec) T(0,)
      beta[k] <- z[k] * b[k]
    }
    pz ~ dbeta(1, 1)
    slab_prec ~ dgamma(2, 1)
    noise_prec ~ dgamma(1, 0.001)
    a ~ dnorm(0, 0.01)
    for (i in 1:n) {
      y[i] ~ dnorm(a + inprod(Xc[i, ], beta), noise_prec)
    }
  }"
  data <- list(y = (d$uptake - s$center) / s$scale,
               Xc = sweep(X, 2, s$col_means), n = nrow(d), M = ncol(X))
  inits <- lapply(1:2, function(i) list(.RNG.name = "base::Mersenne-Twister",
                                        .RNG.seed = i))
  jm <- rjags::jags.model(textConnection(model), data, inits, n.chains = 2,
                          quiet = TRUE)
  update(jm, 1000, progress.bar = "none")
  m <- as.matrix(rjags::coda.samples(jm, c("a", "beta"), 4000,
                                     progress.bar = "none"))
  beta <- m[, grep("^beta", colnames(m)), drop = FALSE]
  alpha <- s$center + s$scale * (m[, "a"] - drop(beta %*% s$col_means))
  curve <- colMeans(alpha + s$scale * beta %*% t(X))
  # Monte Carlo error of both runs: about 0.02 in a probability, 0.04 in
  # the curve (its posterior sd is about 1)
  expect_lt(max(abs(colMeans(fit$draws$zero) - colMeans(beta == 0))), 0.06)
  expect_lt(max(abs(fitted(fit) - curve)), 0.15)
})

test_that("data on any scale give the fit of the same data at unit scale, and a constant a flat fit at it", {
  d <- sim(7, n = 40)
  ref <- monofit(d$x, d$y, iter = 200, seed = 4, progress = FALSE)
  # sd() underflows below a spread of about 1e-162; 1e-310 is subnormal.
  for (k in c(1e-300, 1e-200, 1e-310)) {
    f <- monofit(d$x, k * d$y, iter = 200, seed = 4, progress = FALSE)
    expect_equal(fitted(f) / k, fitted(ref), tolerance = 1e-10, info = k)
    expect_equal(f$draws$sigma / k, ref$draws$sigma, tolerance = 1e-10, info = k)
    expect_identical(f$draws$zero, ref$draws$zero, info = k)
  }
  for (level in c(5e-8, -3e-200, 7)) {
    f <- monofit(d$x, rep(level, 40), iter = 200, seed = 4, progress = FALSE)
    expect_lt(max(abs(fitted(f) / level - 1)), 1e-3, label = level)
    expect_lt(max(f$draws$sigma / abs(level)), 0.1, label = level)
  }
  expect_error(monofit(d$x, 1e200 * d$y, iter = 200, progress = FALSE),
               "^y: too large to standardise")
  expect_error(monofit(d$x, rep(-3e200, 40), iter = 200, progress = FALSE),
               "^y: too large to standardise")
})
