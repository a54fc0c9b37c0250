# The general model for JAGS, to check the fast engine against an
# independent sampler (shared by test-model-recovery.R and
# scripts/jags-model). The model is the fit's own on the sampler's scale: the
# standardised response, the centred, signed and scaled columns, the fit's
# prior and weights. Each constrained coefficient is an indicator times a
# half-normal slab, so it is exactly zero with its term's probability pi.

jags_model_text <- "model {
  for (k in 1:K) {
    pz[k] ~ dbeta(za, zb)
    slab_prec[k] ~ dgamma(ss, sr)
  }
  for (j in 1:Pm) {
    nonzero[j] ~ dbern(1 - pz[term[j]])
    slab[j] ~ dnorm(0, slab_prec[term[j]]) T(0,)
    beta[j] <- nonzero[j] * slab[j]
  }
  for (j in 1:U) { g[j] ~ dnorm(0, gp) }
  a ~ dnorm(im, ip)
  noise_prec ~ dgamma(ns, nr)
  for (i in 1:n) {
    y[i] ~ dnorm(a + inprod(Xm[i, ], beta) + inprod(Z[i, ], g), noise_prec * w[i])
  }
}"

# JAGS's data for the model of `fit` (a Gaussian fit of the engine, with
# covariates and weights).
jags_model_data <- function(fit) {
  s <- fit$scaling
  X <- fit$design[fit$keep, , drop = FALSE]
  Xs <- sweep(sweep(X, 2L, s$col_means), 2L, s$col_sign / s$col_scale, "*")
  con <- fit$term > 0L
  p <- fit$prior
  list(y = (fit$y[fit$keep] - s$center) / s$scale,
       w = if (is.null(fit$weights)) rep(1, nrow(X)) else fit$weights[fit$keep],
       Xm = Xs[, con, drop = FALSE], Z = Xs[, !con, drop = FALSE],
       term = fit$term[con], n = nrow(Xs), Pm = sum(con), U = sum(!con),
       K = length(fit$mono), im = p$intercept_mean, ip = 1 / p$intercept_var,
       ns = p$noise_shape, nr = p$noise_rate, ss = p$slab_shape,
       sr = p$slab_rate, za = p$zero_prob_a, zb = p$zero_prob_b,
       gp = 1 / p$coef_var)
}

# One JAGS chain of `iter` iterations after `burnin`, as a matrix of draws.
jags_model_chain <- function(fit, iter, burnin, seed) {
  jm <- rjags::jags.model(textConnection(jags_model_text), jags_model_data(fit),
                          n.chains = 1, quiet = TRUE,
                          inits = list(.RNG.name = "base::Mersenne-Twister",
                                       .RNG.seed = seed))
  update(jm, burnin, progress.bar = "none")
  as.matrix(rjags::coda.samples(jm, c("a", "beta", "g", "noise_prec", "pz",
                                      "slab_prec"), iter, progress.bar = "none"))
}

# JAGS's draws on the scale of y, laid out as the fit's draws.
jags_model_draws <- function(fit, m) {
  s <- fit$scaling
  con <- fit$term > 0L
  std <- matrix(0, nrow(m), length(fit$term))
  std[, con] <- m[, grep("^beta(\\[|$)", colnames(m)), drop = FALSE]
  std[, !con] <- m[, grep("^g(\\[|$)", colnames(m)), drop = FALSE]
  coef <- s$scale * sweep(std, 2L, s$col_sign / s$col_scale, "*")
  colnames(coef) <- colnames(fit$design)
  list(alpha = s$center + s$scale * (m[, "a"] - drop(std %*% s$shift)),
       sigma = s$scale / sqrt(m[, "noise_prec"]), coef = coef,
       slab_var = s$scale^2 / m[, grep("^slab_prec(\\[|$)", colnames(m)), drop = FALSE],
       zero_prob = m[, grep("^pz(\\[|$)", colnames(m)), drop = FALSE])
}

# The quantities compared, one column each, from draws `dr` laid out as the
# fit's: the intercept, sigma, each covariate's coefficient and, per term,
# its partial effect at the 20%, 50% and 80% quantiles of its variable, its
# log slab variance, its zero probability, P(term constant) and each
# column's P(zero).
jags_model_quantities <- function(fit, dr) {
  obj <- fit
  obj$draws <- dr
  out <- cbind(alpha = dr$alpha, sigma = dr$sigma,
               dr$coef[, fit$term == 0L, drop = FALSE])
  for (k in seq_along(fit$mono)) {
    t <- fit$mono[[k]]
    pts <- unname(stats::quantile(t$x[fit$keep], c(0.2, 0.5, 0.8)))
    f <- monofit:::partial_draws(obj, k, pts)
    colnames(f) <- sprintf("%s at %.2f", names(fit$mono)[k], pts)
    zero <- dr$coef[, t$cols, drop = FALSE] == 0
    colnames(zero) <- sprintf("P(zero) %s", colnames(fit$design)[t$cols])
    out <- cbind(out, f, log(dr$slab_var[, k]), dr$zero_prob[, k],
                 rowSums(!zero) == 0, zero)
    colnames(out)[ncol(out) - ncol(zero) - 2:0] <-
      paste0(c("log slab_var", "zero_prob", "P(constant)"), "[", names(fit$mono)[k], "]")
  }
  out
}

# The two runs' posterior means side by side, each with its Monte Carlo
# error (posterior::mcse_mean over the run's chains, `a` and `b` arrays of
# iterations x chains x quantities), and z, their difference in units of
# both errors. A quantity constant in both runs has no error to measure
# against: dropped, with `constant` naming it, when the constants agree, and
# given z = Inf when they do not.
jags_model_compare <- function(a, b) {
  summ <- function(x) t(apply(x, 3, function(v)
    c(mean = mean(v), mcse = posterior::mcse_mean(v), ess = posterior::ess_bulk(v))))
  fa <- summ(a)
  fb <- summ(b)
  same <- apply(a, 3, function(v) all(v == v[1])) & apply(b, 3, function(v) all(v == v[1]))
  z <- (fa[, "mean"] - fb[, "mean"]) / sqrt(fa[, "mcse"]^2 + fb[, "mcse"]^2)
  z[same] <- ifelse(fa[same, "mean"] == fb[same, "mean"], NA, Inf)
  tab <- data.frame(monofit = fa[, "mean"], mcse_monofit = fa[, "mcse"],
                    jags = fb[, "mean"], mcse_jags = fb[, "mcse"], z = z,
                    ess_monofit = round(fa[, "ess"]), ess_jags = round(fb[, "ess"]))
  constant <- rownames(tab)[same & is.na(z)]
  structure(tab[!(same & is.na(z)), ], constant = constant)
}

# Draws (a list of per-chain quantity matrices) as iterations x chains x
# quantities.
jags_model_array <- function(qs) {
  a <- array(unlist(qs), c(nrow(qs[[1]]), ncol(qs[[1]]), length(qs)))
  dimnames(a) <- list(NULL, colnames(qs[[1]]), NULL)
  aperm(a, c(1L, 3L, 2L))
}

# The fit's quantities per chain.
jags_model_fit_array <- function(fit) {
  ch <- fit$draws$chain
  jags_model_array(lapply(sort(unique(ch)), function(i) {
    dr <- lapply(fit$draws[c("alpha", "sigma", "coef", "slab_var", "zero_prob")],
                 function(v) if (is.matrix(v)) v[ch == i, , drop = FALSE] else v[ch == i])
    jags_model_quantities(fit, dr)
  }))
}
