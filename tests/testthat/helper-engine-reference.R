# engine_run(): one chain of the general model's Gibbs sampler, written in
# plain R. `model` and `init` are on the sampler's scale (see
# ENGINE_CONTRACT.md in the tree's notes): y, X (n x P), weights or NULL,
# term (P: 1..K for a shape-constrained column, 0 for a covariate), K, prior.
#
# One sweep, in this order: the noise variance; the intercept; the
# covariates' coefficients,
# jointly from their multivariate normal conditional; each constrained
# coefficient in column order, exactly zero or positive; each term's slab
# variance, then its zero probability.
reference_engine_run <- function(model, n_iter, thin, burnin, init) {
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
  r <- y - a - drop(X %*% b)
  xwx <- colSums(w * X^2)
  S <- monofit:::stored_draws(n_iter, thin, burnin)
  out <- list(intercept = double(S), coef = matrix(0, S, P),
              zero_flags = matrix(0L, S, P), slab_var = matrix(0, S, K),
              zero_prob = matrix(0, S, K), noise_var = double(S),
              deviance = double(S))
  s <- 0L
  for (it in seq_len(n_iter)) {
    sigma2 <- 1 / stats::rgamma(1, p$noise_shape + n / 2,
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
      out$deviance[s] <- sum(log(2 * pi * sigma2 / w) + w * r^2 / sigma2)
    }
  }
  out$state <- list(intercept = a, coef = b, slab_var = tau2, zero_prob = pz,
                    noise_var = sigma2,
                    zero_flags = as.integer(term > 0L & b == 0))
  out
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
