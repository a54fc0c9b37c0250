# Plain R transcriptions of the native sampler, its truncated-normal draw and
# its progress bar: the oracles that the native code is compared with,
# bit for bit, by identical().
#
# They make the same draws from R's generator as the native code, with the
# same arguments and in the same order, through the R-level functions that
# call the same host functions (test-sampler.R checks each pairing against
# the C functions themselves):
#   h_runif(a, b)    runif(1, a, b)                      Rf_runif(a, b)
#   h_rnorm(m, s)    rnorm(1, m, s)                      Rf_rnorm(m, s)
#   h_rexp_rate(l)   rexp(1, rate = l)                   Rf_rexp(1 / l)
#   h_rgamma(a, s)   rgamma(1, a, scale = s)             Rf_rgamma(a, s)
#   h_rbeta(a, b)    rbeta(1, a, b)                      Rf_rbeta(a, b)
#   h_pnorm_upper    pnorm(x, m, s, lower.tail = FALSE)  Rf_pnorm5(x, m, s,0,0)
#   h_dnorm_log      dnorm(x, m, s, log = TRUE)          Rf_dnorm4(x, m, s, 1)
# The R functions warn where the C functions silently return NaN; the
# warnings are dropped so that NaN cases read as they run natively.
#
# Every sum is an explicit loop over ascending indices from the stated start,
# as in the native code; R's sum() would accumulate in long double. Every
# comparison that may meet a NaN goes through lt/gt/le, which are FALSE for a
# NaN as C's comparisons are (R's would give NA).

h_runif <- function(a, b) suppressWarnings(runif(1, a, b))
h_rnorm <- function(m, s) suppressWarnings(rnorm(1, m, s))
h_rexp_rate <- function(rate) suppressWarnings(rexp(1, rate = rate))
h_rgamma <- function(shape, scale) {
  suppressWarnings(rgamma(1, shape, scale = scale))
}
h_rbeta <- function(a, b) suppressWarnings(rbeta(1, a, b))
h_pnorm_upper <- function(x, m, s) {
  suppressWarnings(pnorm(x, m, s, lower.tail = FALSE))
}
h_dnorm_log <- function(x, m, s) suppressWarnings(dnorm(x, m, s, log = TRUE))

lt <- function(a, b) isTRUE(a < b)
gt <- function(a, b) isTRUE(a > b)
le <- function(a, b) isTRUE(a <= b)

# 0, 1, ..., n - 1; nothing when n <= 0.
upto <- function(n) seq_len(max(n, 0L)) - 1L

# rtnorm_r(mean, sd, lower, upper): one draw from N(mean, sd^2) restricted to
# (lower, upper), an end that is not finite (either infinity, or NaN) being
# absent. Same host draws in the same order as the native rtnorm; returns the
# value. Used by the sampler's oracle below and by the rtnorm tests.
rtnorm_r <- function(mean, sd, lower, upper) {
  has_lower <- is.finite(lower)
  has_upper <- is.finite(upper)
  if (!has_lower && !has_upper) return(h_rnorm(mean, sd))

  if (has_lower && has_upper) {
    a <- (lower - mean) / sd
    b <- (upper - mean) / sd
    repeat {
      z <- h_runif(a, b)
      rho <- if (lt(b, 0)) {
        exp((b * b - z * z) * 0.5)
      } else if (gt(a, 0)) {
        exp((a * a - z * z) * 0.5)
      } else {
        exp((z * -0.5) * z)
      }
      u <- h_runif(0, 1)
      if (!gt(u, rho)) break
    }
    return(z * sd + mean)
  }

  # One end: reflect an upper end onto a lower one, draw x > c.
  if (has_upper) {
    c <- -upper
    m <- -mean
  } else {
    c <- lower
    m <- mean
  }
  if (gt(m, c)) {
    repeat {
      x <- h_rnorm(m, sd)
      if (!le(x, c)) break
    }
  } else {
    alpha <- (c - m) / sd
    lambda <- (sqrt(alpha * alpha + 4) + alpha) * 0.5
    repeat {
      z <- h_rexp_rate(lambda) + alpha
      rho <- exp(((z - lambda) * -0.5) * (z - lambda))
      u <- h_runif(0, 1)
      if (!gt(u, rho)) break
    }
    x <- z * sd + m
  }
  if (has_upper) -x else x
}

# a / b truncated toward zero, as C's integer division (never -0).
trunc_div <- function(a, b) {
  q <- abs(a) %/% abs(b)
  if ((a < 0) != (b < 0)) 0 - q else q
}

# progress_bar_r(current, total): the text that ProgressBar(current, total)
# prints. The products are exact (they are formed in doubles), which is the
# text of 32-bit arithmetic wherever that does not overflow.
progress_bar_r <- function(current, total) {
  stopifnot(total != 0)
  stars <- trunc_div(current * 50, total)
  percent <- trunc_div(current * 100, total)
  paste0("\r|", strrep("*", max(stars, 0)), strrep(" ", abs(50 - stars)),
         "| ", sprintf("%3.0f", percent), "%")
}

# isogibbs_r(...): one run of the sampler. Takes the 28 arguments of the .C
# call, in its order, and returns what .C returns (the 28 vectors under their
# argument names, the state and output buffers as the run leaves them) plus
# `console`, the text the run prints. Outside the caller's contract
# (n_iter = 0, thin < 1) it stops: what the native code does there is tested
# against other runs.
isogibbs_r <- function(n_iter, thin, burnin, n_obs, n_coef, y, design, coef,
                       slab_var, slab_shape, slab_rate, zero_prob,
                       zero_prob_a, zero_prob_b, noise_var, noise_shape,
                       noise_rate, intercept, intercept_mean, intercept_var,
                       zero_flags, coef_draws, slab_var_draws,
                       zero_prob_draws, noise_var_draws, intercept_draws,
                       zero_flag_draws, deviance_draws) {
  stopifnot(n_iter != 0, thin >= 1)
  n <- n_obs
  M <- n_coef
  X <- function(i, k) design[i * M + k + 1L]
  fitted <- function(i) {
    mu <- intercept
    for (k in upto(M)) mu <- mu + coef[k + 1L] * X(i, k)
    mu
  }

  cadence <- if (n_iter <= 99L) 1L else n_iter %/% 50L
  console <- progress_bar_r(0, n_iter)
  s <- 0L # stored draws so far

  for (t in seq_len(max(n_iter, 0L))) {
    # (a) noise variance
    ssr <- 0
    for (i in upto(n)) {
      d <- y[i + 1L] - fitted(i)
      ssr <- ssr + d * d
    }
    noise_var <- 1 / h_rgamma(0.5 * n + noise_shape,
                              1 / (0.5 * ssr + noise_rate))

    # (b) intercept
    sr <- 0
    for (i in upto(n)) {
      fit <- 0
      for (k in upto(M)) fit <- fit + coef[k + 1L] * X(i, k)
      sr <- sr + (y[i + 1L] - fit)
    }
    rbar <- sr / n
    prec <- 1 / intercept_var + n / noise_var
    mean <- (intercept_mean / intercept_var + (rbar * n) / noise_var) / prec
    intercept <- h_rnorm(mean, sqrt(1 / prec))

    # (c) coefficients, one at a time, each new value used at once
    resid <- double(n)
    for (j in upto(M)) {
      Srr <- 0
      Sxr <- 0
      Sxx <- 0
      for (i in upto(n)) {
        fit <- 0
        for (k in upto(M)) if (k != j) fit <- fit + X(i, k) * coef[k + 1L]
        r <- (y[i + 1L] - intercept) - fit
        resid[i + 1L] <- r
        Srr <- Srr + r * r
        Sxr <- Sxr + r * X(i, j)
        Sxx <- Sxx + X(i, j) * X(i, j)
      }
      bhat <- Sxr / Sxx
      v <- noise_var / Sxx
      m <- (slab_var * bhat) / (v + slab_var)
      V <- (v * slab_var) / (v + slab_var)
      S1 <- 0
      for (i in upto(n)) {
        d <- resid[i + 1L] - X(i, j) * bhat
        S1 <- S1 + d * d
      }
      L <- Srr / (2 * noise_var) -
        ((S1 / (2 * noise_var) + (bhat * bhat) / (2 * v)) - (m * m) / (2 * V))
      E <- exp(L)
      tail <- h_pnorm_upper(0, m, sqrt(V))
      w <- (tail * (2 * sqrt(V / slab_var) * E)) * (1 - zero_prob)
      u <- h_runif(0, 1)
      P0 <- zero_prob / (w + zero_prob)
      if (lt(u, P0)) {
        zero_flags[j + 1L] <- 1L
        coef[j + 1L] <- 0
      } else {
        zero_flags[j + 1L] <- 0L
        coef[j + 1L] <- rtnorm_r(m, sqrt(V), 0, Inf)
      }
    }

    # (d) slab variance over the non-zero values; NaN != 0 holds in C
    G <- 0L
    Q <- 0
    for (k in upto(M)) {
      b <- coef[k + 1L]
      if (!isTRUE(b == 0)) {
        G <- G + 1L
        Q <- Q + b * b
      }
    }
    slab_var <- 1 / h_rgamma(0.5 * G + slab_shape, 1 / (0.5 * Q + slab_rate))

    # (e) zero probability
    zero_prob <- h_rbeta((M - G) + zero_prob_a, G + zero_prob_b)

    # (f) storage
    if (t %% thin == 0L && t > burnin) {
      loglik <- 0
      for (i in upto(n)) {
        loglik <- loglik + h_dnorm_log(y[i + 1L], fitted(i), sqrt(noise_var))
      }
      deviance_draws[s + 1L] <- -2 * loglik
      intercept_draws[s + 1L] <- intercept
      for (k in upto(M)) {
        coef_draws[s * M + k + 1L] <- coef[k + 1L]
        zero_flag_draws[s * M + k + 1L] <- zero_flags[k + 1L]
      }
      zero_prob_draws[s + 1L] <- zero_prob
      noise_var_draws[s + 1L] <- noise_var
      slab_var_draws[s + 1L] <- slab_var
      s <- s + 1L
    }

    # (g) progress
    if (t %% cadence == 0L) {
      console <- paste0(console, progress_bar_r(t, n_iter))
    }
  }

  list(n_iter = n_iter, thin = thin, burnin = burnin, n_obs = n_obs,
       n_coef = n_coef, y = y, design = design, coef = coef,
       slab_var = slab_var, slab_shape = slab_shape, slab_rate = slab_rate,
       zero_prob = zero_prob, zero_prob_a = zero_prob_a,
       zero_prob_b = zero_prob_b, noise_var = noise_var,
       noise_shape = noise_shape, noise_rate = noise_rate,
       intercept = intercept, intercept_mean = intercept_mean,
       intercept_var = intercept_var, zero_flags = zero_flags,
       coef_draws = coef_draws, slab_var_draws = slab_var_draws,
       zero_prob_draws = zero_prob_draws, noise_var_draws = noise_var_draws,
       intercept_draws = intercept_draws, zero_flag_draws = zero_flag_draws,
       deviance_draws = deviance_draws, console = paste0(console, "\r"))
}

# isogibbs_c(args): the native sampler called through .C with the 28 vectors
# of the named list `args` (as R/isogibbs.R passes them), returning .C's
# list plus `console`, the text printed, so that it compares with
# do.call(isogibbs_r, args).
isogibbs_c <- function(args) {
  text <- capture.output(
    out <- do.call(.C, c(list(monofit:::C_isogibbs), args, NAOK = TRUE))
  )
  out$console <- paste(text, collapse = "\n")
  out
}

# Fixtures of the sampler and progress tests.

SENTINEL <- -999

# A ramp basis on sorted x in (0, 1): column k is max(0, x - k / M), so every
# column rises in x, as the front end's bases do.
ramp_design <- function(n, M) {
  x <- sort(runif(n))
  outer(x, (seq_len(M) - 1) / M, function(x, knot) pmax(0, x - knot))
}

# The 28 arguments of one run, in the order of the .C call. Data come from
# `data_seed`; the output buffers hold room for two draws more than the run
# stores, and they and the write-only state start at SENTINEL, so that
# anything the run writes beyond its S draws, or reads from a state it should
# only write, shows.
sampler_args <- function(n = 15L, M = 4L, n_iter = 30L, thin = 1L,
                         burnin = 0L, design = "random", coef = 0.5,
                         zero_prob = 0.5, data_seed = 1) {
  set.seed(data_seed)
  X <- ramp_design(n, M)
  beta <- switch(design,
    random = , zero_col = rexp(M, 0.5) * rbinom(M, 1, 0.5),
    dense = rep(4, M),
    sparse = rep(0, M))
  y <- 1 + drop(X %*% beta) + rnorm(n, 0, if (design == "dense") 0.1 else 1)
  if (design == "zero_col") X[, 2] <- 0
  if (design == "sparse") y <- y - 3 * X[, 1]
  args <- list(
    n_iter = as.integer(n_iter), thin = as.integer(thin),
    burnin = as.integer(burnin), n_obs = as.integer(n), n_coef = as.integer(M),
    y = as.double(y), design = as.double(t(X)),
    coef = rep_len(as.double(coef), M), slab_var = 1.5, slab_shape = 2,
    slab_rate = 1, zero_prob = as.double(zero_prob), zero_prob_a = 1,
    zero_prob_b = 1, noise_var = SENTINEL, noise_shape = 2, noise_rate = 1,
    intercept = 0.3, intercept_mean = 0, intercept_var = 100,
    zero_flags = rep(as.integer(SENTINEL), M))
  with_buffers(args, expected_draws(n_iter, thin, burnin))
}

# Output buffers, all SENTINEL, with room for S + 2 draws, in their places
# among the 28 arguments.
with_buffers <- function(args, S) {
  pad <- S + 2L
  M <- args$n_coef
  args[c("coef_draws", "slab_var_draws", "zero_prob_draws", "noise_var_draws",
         "intercept_draws", "zero_flag_draws", "deviance_draws")] <- list(
    rep(SENTINEL, pad * M), rep(SENTINEL, pad), rep(SENTINEL, pad),
    rep(SENTINEL, pad), rep(SENTINEL, pad), rep(as.integer(SENTINEL), pad * M),
    rep(SENTINEL, pad))
  args
}

# S in closed form: floor(n_iter / thin) - floor(b / thin), b the burn-in held
# to 0..n_iter; no draw without a sweep.
expected_draws <- function(n_iter, thin, burnin) {
  if (n_iter < 1) return(0L)
  b <- min(max(burnin, 0L), n_iter)
  as.integer(n_iter %/% thin - b %/% thin)
}
