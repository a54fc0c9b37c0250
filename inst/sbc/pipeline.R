# Simulation-based calibration of the general model through monofit()'s own
# pipeline (shared by test-pipeline-sbc.R, scripts/sbc and scripts/sbc-broken). A replication draws
# every parameter from the prior, simulates y, and fits it with monofit_fit()
# on the data's own scale (standardise = FALSE, so the prior is the one the
# parameters came from), one chain started at the true values; the ranks of
# the true values among the stored draws are uniform when the whole path
# (terms, design, scaling, engine, collection) is right. The same ranking as
# the one-curve check (inst/sbc/sbc.R: sbc_rank, sbc_pvalues).

sbc_pipeline_prior <- list(intercept_mean = 0, intercept_var = 1,
                        noise_shape = 3, noise_rate = 1,
                        slab_shape = 3, slab_rate = 2,
                        zero_prob_a = 3, zero_prob_b = 2, coef_var = 1)

# The fixed data of a design: "additive" is two mono() terms of opposite
# direction, a numeric covariate and a three-level factor, with weights;
# "convex" one convex term; "concave" a decreasing concave term beside the
# covariate, with the weights.
sbc_pipeline_design <- function(kind = c("additive", "convex", "concave"), n = 30) {
  kind <- match.arg(kind)
  x1 <- (seq_len(n) - 0.5) / n
  data <- data.frame(x1 = x1, x2 = x1[c(seq(1, n, 2), seq(2, n, 2))],
                     z = sin(7 * x1), f = factor(rep(c("a", "b", "c"), length.out = n)),
                     w = rep(c(0.5, 1, 2), length.out = n), y = 0)
  formula <- switch(kind,
    additive = y ~ mono(x1, basis = "bernstein", M = 4) +
      mono(x2, direction = "decreasing", basis = "bernstein", M = 3) + z + f,
    convex = y ~ mono(x1, shape = "convex", M = 5),
    concave = y ~ mono(x1, "decreasing", shape = "concave", M = 5) + z)
  weights <- if (kind != "convex") data$w
  # a fit of one sweep gives the columns, their centring and signs
  probe <- sbc_pipeline_fit(formula, data, weights, iter = 1, burnin = 0,
                         seed = 1)
  pts <- lapply(probe$mono, function(t) unname(quantile(t$x, c(0.2, 0.5, 0.8))))
  list(formula = formula, data = data, weights = weights, probe = probe,
       pts = pts)
}

sbc_pipeline_fit <- function(formula, data, weights, prior = sbc_pipeline_prior, ...) {
  mf <- call("model.frame", formula = formula, data = data, weights = weights)
  input <- monofit:::frame_input(monofit:::mono_frame(mf, environment()))
  monofit:::monofit_fit(input, prior = prior, chains = 1L, progress = FALSE,
                        standardise = FALSE, ...)
}

# The quantities ranked, from a fit's draws or from the true state (given as
# a fit-like list holding one draw).
sbc_pipeline_stats <- function(fit, pts) {
  d <- fit$draws
  out <- cbind(intercept = d$alpha, noise_var = d$sigma^2)
  free <- fit$term == 0L
  if (any(free)) out <- cbind(out, d$coef[, free, drop = FALSE])
  for (k in seq_along(fit$mono)) {
    f <- monofit:::partial_draws(fit, k, pts[[k]])
    colnames(f) <- paste0("f", k, "_", 1:3)
    out <- cbind(out, slab_var = d$slab_var[, k], zero_prob = d$zero_prob[, k], f)
    colnames(out)[ncol(out) - 4:3] <- paste0(c("slab_var", "zero_prob"), k)
  }
  out
}

# `fit_prior` and `fit_weights` are what the fit is told; only a check of the
# check's power makes them differ from the truth.
sbc_pipeline_replicate <- function(design, L = 99, thin = 5,
                                   prior = sbc_pipeline_prior, fit_prior = prior,
                                   fit_weights = design$weights) {
  probe <- design$probe
  s <- probe$scaling
  term <- probe$term
  K <- length(probe$mono)
  P <- length(term)
  a <- rnorm(1, prior$intercept_mean, sqrt(prior$intercept_var))
  sigma2 <- 1 / rgamma(1, prior$noise_shape, rate = prior$noise_rate)
  tau2 <- 1 / rgamma(K, prior$slab_shape, rate = prior$slab_rate)
  pi0 <- rbeta(K, prior$zero_prob_a, prior$zero_prob_b)
  b <- numeric(P)
  for (k in seq_len(K)) {
    j <- which(term == k)
    b[j] <- ifelse(runif(length(j)) < pi0[k], 0, abs(rnorm(length(j), 0, sqrt(tau2[k]))))
  }
  free <- term == 0L
  b[free] <- rnorm(sum(free), 0, sqrt(prior$coef_var))
  # the sampler's columns: centred, a decreasing term's negated
  Xs <- sweep(sweep(probe$design, 2L, s$col_means), 2L, s$col_sign, "*")
  w <- design$weights %||% 1
  data <- design$data
  data$y <- a + drop(Xs %*% b) + rnorm(nrow(data), 0, sqrt(sigma2 / w))
  coef <- s$col_sign * b
  init <- list(intercept = a - sum(b * s$shift), coef = coef, slab_var = tau2,
               zero_prob = pi0)
  fit <- sbc_pipeline_fit(design$formula, data, fit_weights, prior = fit_prior,
                       iter = L * thin, thin = thin, burnin = 0, init = init,
                       seed = sample.int(.Machine$integer.max, 1L))
  truth <- fit
  truth$draws <- list(alpha = init$intercept, sigma = sqrt(sigma2),
                      coef = matrix(coef, 1, dimnames = list(NULL, colnames(fit$draws$coef))),
                      slab_var = matrix(tau2, 1),
                      zero_prob = matrix(pi0, 1))
  t_stats <- sbc_pipeline_stats(truth, design$pts)
  d_stats <- sbc_pipeline_stats(fit, design$pts)
  vapply(colnames(t_stats), function(q) sbc_rank(t_stats[, q], d_stats[, q]), 1)
}

sbc_pipeline_run <- function(R, seed, design, ...) {
  set.seed(seed)
  t(vapply(seq_len(R), function(r) sbc_pipeline_replicate(design, ...),
           numeric(ncol(sbc_pipeline_stats(design$probe, design$pts)))))
}

# The same on `cores` processes, in chunks of 250 (sbc_parallel()).
sbc_pipeline_parallel <- function(R, seed, design, cores, ...) {
  width <- ncol(sbc_pipeline_stats(design$probe, design$pts))
  sbc_parallel(R, seed, cores, 250, function() {
    r <- sbc_pipeline_replicate(design, ...)
    stopifnot(length(r) == width)
    r
  })
}

`%||%` <- function(a, b) if (is.null(a)) b else a
