# engine_run(): one chain of the general model's Gibbs sampler, written in
# plain R. `model` and `init` are on the sampler's scale (see
# ENGINE_CONTRACT.md in the tree's notes): y, X (n x P), weights or NULL,
# term (P: 1..K for a shape-constrained column, 0 for a covariate), K, prior.
#
# One sweep, in this order: the family's latent variables and working
# response (family_step(), for a family other than the Gaussian); the noise
# variance (fixed at 1 for probit, logit and negbin); the intercept; the
# covariates' coefficients,
# jointly from their multivariate normal conditional; each constrained
# coefficient in column order, exactly zero or positive; each term's slab
# variance, then its zero probability.
engine_run <- function(model, n_iter, thin, burnin, init) {
  y <- model$y
  X <- model$X
  n <- length(y)
  P <- ncol(X)
  K <- model$K
  w <- if (is.null(model$weights)) rep(1, n) else model$weights
  p <- model$prior
  per <- function(v, k) if (length(v) == 1L) v else v[k]
  term <- model$term
  free <- which(term == 0L)
  coef_var <- rep_len(p$coef_var, length(free))
  a <- init$intercept
  b <- init$coef
  tau2 <- rep_len(init$slab_var, K)
  pz <- rep_len(init$zero_prob, K)
  fam <- family_state(model$family, y, w, init)
  r <- y - a - drop(X %*% b)
  xwx <- colSums(w * X^2)
  S <- stored_draws(n_iter, thin, burnin)
  out <- list(intercept = double(S), coef = matrix(0, S, P),
              zero_flags = matrix(0L, S, P), slab_var = matrix(0, S, K),
              zero_prob = matrix(0, S, K), noise_var = double(S),
              deviance = double(S), df = if (!is.null(fam)) double(S))
  s <- 0L
  sigma2 <- init$noise_var %||% 1
  for (it in seq_len(n_iter)) {
    if (!is.null(fam)) {
      eta <- a + drop(X %*% b)
      fam <- family_step(fam, eta, sigma2)
      y <- fam$z
      w <- fam$w
      r <- y - eta
      xwx <- colSums(w * X^2)
    }
    sigma2 <- if (!is.null(fam) && fam$fixes_noise) 1 else
      1 / stats::rgamma(1, p$noise_shape + n / 2,
                        rate = p$noise_rate + sum(w * r^2) / 2)
    # intercept
    prec <- sum(w) / sigma2 + 1 / p$intercept_var
    r <- r + a
    m <- (sum(w * r) / sigma2 + p$intercept_mean / p$intercept_var) / prec
    a <- m + stats::rnorm(1) / sqrt(prec)
    r <- r - a
    # covariates, jointly
    if (length(free)) {
      Z <- X[, free, drop = FALSE]
      r <- r + drop(Z %*% b[free])
      Q <- crossprod(Z * sqrt(w)) / sigma2 + diag(1 / coef_var, length(free))
      R <- chol(Q)
      m <- backsolve(R, forwardsolve(t(R), crossprod(Z, w * r) / sigma2))
      b[free] <- drop(m) + backsolve(R, stats::rnorm(length(free)))
      r <- r - drop(Z %*% b[free])
    }
    # constrained coefficients: zero, or positive from the truncated slab
    for (j in which(term > 0L)) {
      k <- term[j]
      xj <- X[, j]
      r <- r + xj * b[j]
      prec <- xwx[j] / sigma2 + 1 / tau2[k]
      lin <- sum(w * xj * r) / sigma2
      mu <- lin / prec
      log_bf <- log(2) - 0.5 * log(tau2[k] * prec) + lin^2 / (2 * prec) +
        stats::pnorm(mu * sqrt(prec), log.p = TRUE)
      p_nonzero <- 1 / (1 + pz[k] / (1 - pz[k]) * exp(-log_bf))
      b[j] <- if (stats::runif(1) < p_nonzero)
        mu + rtnorm_positive(-mu * sqrt(prec)) / sqrt(prec) else 0
      r <- r - xj * b[j]
    }
    for (k in seq_len(K)) {
      bk <- b[term == k]
      on <- bk > 0
      tau2[k] <- 1 / stats::rgamma(1, per(p$slab_shape, k) + sum(on) / 2,
                                   rate = per(p$slab_rate, k) + sum(bk[on]^2) / 2)
      pz[k] <- stats::rbeta(1, per(p$zero_prob_a, k) + sum(!on),
                            per(p$zero_prob_b, k) + sum(on))
    }
    if (it %% thin == 0L && it > burnin) {
      s <- s + 1L
      out$intercept[s] <- a
      out$coef[s, ] <- b
      out$zero_flags[s, ] <- as.integer(term > 0L & b == 0)
      out$slab_var[s, ] <- tau2
      out$zero_prob[s, ] <- pz
      out$noise_var[s] <- sigma2
      out$deviance[s] <- if (is.null(fam))
        sum(log(2 * pi * sigma2 / w) + w * r^2 / sigma2)
      else family_deviance(fam, a + drop(X %*% b), sigma2)
      if (!is.null(fam)) out$df[s] <- fam$df
    }
  }
  out$state <- list(intercept = a, coef = b, slab_var = tau2, zero_prob = pz,
                    noise_var = sigma2,
                    zero_flags = as.integer(term > 0L & b == 0))
  out
}

# The family of model$family other than the Gaussian, for family_step():
# its kind, data and the state of df. NULL for the Gaussian.
family_state <- function(family, y, w, init) {
  if (is.null(family) || family$name == "gaussian") return(NULL)
  n <- length(y)
  list(kind = match(family$name, c("gaussian", "student", "probit", "logit",
                                   "negbin")) - 1L,
       name = family$name, y = y, prior_w = w,
       trials = if (is.null(family$trials)) rep(1, n) else family$trials,
       offset = if (is.null(family$offset)) rep(0, n) else family$offset,
       df = if (is.null(family$df)) 4 else family$df,
       sample_df = isTRUE(family$sample_df),
       df_prior = if (is.null(family$df_prior)) c(2, 0.1) else family$df_prior,
       size = if (is.null(family$size)) 1 else family$size,
       fixes_noise = family$name %in% c("probit", "logit", "negbin"))
}

# One family step through the library's (family.cpp): the latent variables
# given eta and sigma2, and the working response z (offset taken out) and
# weights w; df updated when sampled.
family_step <- function(fam, eta, sigma2) {
  n <- length(eta)
  out <- .C(C_family_step_draws, fam$kind, n, as.double(fam$y),
            as.double(fam$trials), as.double(fam$prior_w),
            as.double(eta + fam$offset), as.double(sigma2),
            df = as.double(fam$df), as.integer(fam$sample_df),
            as.double(fam$df_prior), as.double(fam$size), z = double(n),
            w = double(n), latent = double(n), deviance = double(1))
  fam$z <- out$z - fam$offset
  fam$w <- out$w
  fam$latent <- out$latent
  fam$df <- out$df
  fam
}

# -2 log-likelihood of the family's data at eta (offset added), sigma2.
family_deviance <- function(fam, eta, sigma2) {
  e <- eta + fam$offset
  y <- fam$y
  ll <- switch(fam$name,
    student = stats::dt((y - e) * sqrt(fam$prior_w / sigma2), fam$df, log = TRUE) +
      0.5 * log(fam$prior_w / sigma2),
    probit = stats::dbinom(y, fam$trials, stats::pnorm(e), log = TRUE),
    logit = stats::dbinom(y, fam$trials, stats::plogis(e), log = TRUE),
    negbin = stats::dnbinom(y, size = fam$size, mu = fam$size * exp(e), log = TRUE))
  -2 * sum(ll)
}

# A draw of z ~ N(0, 1) restricted to z > lower: by inversion while the
# tail's mass is large enough to invert accurately, else by exponential
# proposals.
rtnorm_positive <- function(lower) {
  if (lower < 5) {
    q <- stats::pnorm(lower, lower.tail = FALSE)
    return(stats::qnorm(stats::runif(1) * q, lower.tail = FALSE))
  }
  rate <- (lower + sqrt(lower^2 + 4)) / 2
  repeat {
    z <- lower + stats::rexp(1, rate)
    if (stats::runif(1) <= exp(-(z - rate)^2 / 2)) return(z)
  }
}
