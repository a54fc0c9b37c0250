# Pieces of bench/families.R that the test suite's light versions share.

# The engine's model on simulated data of a family: n points, a monotone
# I-spline basis of M centred columns, a smooth monotone truth.
family_bench_data <- function(name, n = 100, M = 8, seed = 1) {
  set.seed(seed)
  x <- sort(runif(n))
  X <- monofit:::basis_matrix(monofit:::basis_spec(x, "ispline", M), x)
  X <- sweep(unname(X), 2, colMeans(X))
  f <- 1.5 * plogis((x - 0.5) / 0.1)
  fam <- switch(name,
    student = list(name = "student", df = 4, sample_df = TRUE,
                   df_prior = c(2, 0.1)),
    negbin = list(name = "negbin", size = 2))
  y <- switch(name,
    student = {
      y <- f + 0.3 * rt(n, 3)
      (y - mean(y)) / sd(y)
    },
    negbin = rnbinom(n, size = 2, mu = exp(0.5 + f)))
  prior <- c(unclass(monofit::monofit_prior()), list(coef_var = 1))
  list(x = x, model = list(y = as.double(y), X = X, weights = NULL,
                           term = rep(1L, M), K = 1L, prior = prior,
                           family = fam),
       rows = round(n * c(0.2, 0.5, 0.8)))
}

# The quantities compared: the intercept, f (the terms' sum) at three rows,
# the number of non-zero coefficients, and the family's own parameters.
family_summaries <- function(intercept, coef, d, noise_var = NULL, df = NULL) {
  f <- coef %*% t(d$model$X[d$rows, , drop = FALSE])
  out <- cbind(intercept = intercept, f1 = f[, 1], f2 = f[, 2], f3 = f[, 3],
               nonzero = as.double(rowSums(coef != 0)))
  if (!is.null(noise_var)) out <- cbind(out, sigma2 = noise_var)
  if (!is.null(df)) out <- cbind(out, df = df)
  out
}

jags_family_code <- "
model {
  for (i in 1:n) {
    eta[i] <- alpha + inprod(X[i, ], beta)
    LIKELIHOOD
  }
  alpha ~ dnorm(m0, 1 / v0)
  for (j in 1:M) {
    nonzero[j] ~ dbern(1 - pi0)
    b[j] ~ dnorm(0, 1 / tau2) T(0, )
    beta[j] <- nonzero[j] * b[j]
  }
  prec_slab ~ dgamma(slab_shape, slab_rate)
  tau2 <- 1 / prec_slab
  pi0 ~ dbeta(zp_a, zp_b)
  EXTRA
}"

jags_run <- function(d, iter, seed) {
  m <- d$model
  p <- m$prior
  student <- m$family$name == "student"
  code <- sub("LIKELIHOOD", if (student) "y[i] ~ dt(eta[i], 1 / sigma2, nu)"
              else "y[i] ~ dnegbin(1 / (1 + exp(eta[i])), r)", jags_family_code)
  code <- sub("EXTRA", if (student)
    "prec ~ dgamma(noise_shape, noise_rate)\n  sigma2 <- 1 / prec\n  nu ~ dgamma(df_a, df_b)"
    else "", code)
  data <- list(y = m$y, X = m$X, n = length(m$y), M = ncol(m$X),
               m0 = p$intercept_mean, v0 = p$intercept_var,
               slab_shape = p$slab_shape, slab_rate = p$slab_rate,
               zp_a = p$zero_prob_a, zp_b = p$zero_prob_b)
  if (student) {
    data <- c(data, list(noise_shape = p$noise_shape, noise_rate = p$noise_rate,
                         df_a = m$family$df_prior[1], df_b = m$family$df_prior[2]))
  } else data$r <- m$family$size
  inits <- list(.RNG.name = "base::Mersenne-Twister", .RNG.seed = seed,
                alpha = 0, b = rep(0.1, ncol(m$X)), nonzero = rep(1, ncol(m$X)))
  jm <- rjags::jags.model(textConnection(code), data = data, inits = inits,
                          n.chains = 1, quiet = TRUE)
  update(jm, iter %/% 10, progress.bar = "none")
  vars <- c("alpha", "beta", if (student) c("sigma2", "nu"))
  s <- rjags::coda.samples(jm, vars, iter, progress.bar = "none")[[1]]
  family_summaries(s[, "alpha"], s[, grep("^beta", colnames(s)), drop = FALSE], d,
                   if (student) s[, "sigma2"], if (student) s[, "nu"])
}

engine <- function(...) monofit:::engine_run(...)

engine_chain <- function(d, iter, seed) {
  set.seed(seed)
  m <- d$model
  init <- list(intercept = 0, coef = rep(0.1, ncol(m$X)), slab_var = 1,
               zero_prob = 0.5)
  utils::capture.output(r <- engine(m, iter + iter %/% 10, 1, iter %/% 10,
                                   init))
  student <- m$family$name == "student"
  family_summaries(r$intercept, r$coef, d, if (student) r$noise_var,
                   if (student) r$df)
}

# Posterior means of both with their Monte Carlo standard errors (bulk ESS),
# and z, the difference over the combined standard error.
compare_with_jags <- function(d, iter, seed) {
  a <- engine_chain(d, iter, seed)
  b <- jags_run(d, iter, seed)
  mcse <- function(v) if (stats::sd(v) == 0) 0 else posterior::mcse_mean(v)
  out <- data.frame(quantity = colnames(a),
                    engine = colMeans(a), engine_mcse = apply(a, 2, mcse),
                    jags = colMeans(b), jags_mcse = apply(b, 2, mcse))
  out$z <- (out$engine - out$jags) / sqrt(out$engine_mcse^2 + out$jags_mcse^2)
  out
}

# One simulated monotone truth (seed odd: a smooth logistic rise; even: a
# step), 200 training and 2000 test 0/1 outcomes; the held-out log score per
# observation, mean(y log p + (1 - y) log(1 - p)), of monofit's posterior
# mean probability and of isotonic regression of the outcome on x (pooled
# adjacent violators, stats::isoreg; a step function between the sorted
# training x), whose 0 and 1 are moved to 1/n and 1 - 1/n so that the score
# stays finite.
heldout_log_scores <- function(seed, n = 200, n_test = 2000, iter = 2000) {
  set.seed(seed)
  p <- if (seed %% 2 == 1) function(x) 0.1 + 0.8 * plogis((x - 0.5) / 0.12)
       else function(x) ifelse(x < 0.4, 0.2, 0.7)
  x <- runif(n)
  y <- rbinom(n, 1, p(x))
  xt <- runif(n_test)
  yt <- rbinom(n_test, 1, p(xt))
  fit <- monofit::monofit(y ~ x, family = binomial(), iter = iter, chains = 2,
                          progress = FALSE, seed = seed)
  p_mono <- predict(fit, data.frame(x = xt), type = "response")
  iso <- stats::isoreg(x, y)
  step <- stats::approxfun(sort(x), iso$yf, method = "constant", rule = 2,
                           ties = "ordered")
  p_iso <- pmin(pmax(step(xt), 1 / n), 1 - 1 / n)
  score <- function(q) mean(yt * log(q) + (1 - yt) * log(1 - q))
  c(monofit = score(p_mono), pava = score(p_iso))
}

# Sweeps per second of the engine at n observations and one monotone term of
# M columns: the Gaussian on its sufficient statistics (a sweep touches no
# observation), the Gaussian on the running residual (the per-observation
# sweep every family with latent variables needs), and probit and logit 0/1
# outcomes of the same design; each timed by sweeps_per_sec()
# (bench/common.R), with its cost per sweep against each Gaussian.
family_speed <- function(n = 10000, M = 30) {
  set.seed(1)
  x <- runif(n)
  X <- monofit:::basis_matrix(monofit:::basis_spec(x, "ispline", M), x)
  X <- sweep(unname(X), 2, colMeans(X))
  p <- plogis(4 * (x - 0.5))
  yg <- as.double(scale(2 * p + rnorm(n, sd = 0.3)))
  yb <- as.double(rbinom(n, 1, p))
  runs <- list(
    "gaussian, sufficient statistics" = list(y = yg),
    "gaussian, running residual" = list(y = yg, sweep = "residual"),
    probit = list(y = yb, family = list(name = "probit")),
    logit = list(y = yb, family = list(name = "logit")))
  prior <- c(unclass(monofit::monofit_prior()), list(coef_var = 1))
  init <- list(intercept = 0, coef = rep(0.1, M), slab_var = 1, zero_prob = 0.5)
  rate <- vapply(runs, function(r) {
    model <- c(list(X = X, weights = NULL, term = rep(1L, M), K = 1L,
                    prior = prior), r)
    sweeps_per_sec(function(k) invisible(utils::capture.output(
      engine(model, k, k, 0, init))))
  }, 1)
  data.frame(fit = names(runs), sweeps_per_sec = rate,
             x_sufficient = rate[[1]] / rate, x_residual = rate[[2]] / rate,
             row.names = NULL)
}
