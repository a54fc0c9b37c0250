# Methods for fitted "monofit" objects. Everything is computed from the stored
# draws, already on the scale of y (see collect_draws()); nothing here draws a
# random number, so calling a method never moves the user's RNG.

# The curve alpha + f(x) of every stored draw at the rows of X (draws x points).
curve_draws <- function(object, X) {
  d <- object$draws
  d$alpha + d$coef %*% t(X)
}

# Its posterior mean, from the posterior means of the coefficients (the curve
# is linear in them). fitted() and predict() both come from here, so the two
# agree exactly on the training x.
curve_mean <- function(object, X) {
  d <- object$draws
  drop(mean(d$alpha) + X %*% colMeans(d$coef))
}

# The x of `newdata`, or the training x.
new_x <- function(object, newdata) {
  if (missing(newdata) || is.null(newdata)) return(object$x)
  if (!is.null(object$terms)) {
    if (!is.data.frame(newdata) && !is.list(newdata))
      stop("newdata: must be a data frame holding ", object$names[["x"]],
           call. = FALSE)
    tt <- stats::delete.response(object$terms)
    x <- tryCatch(
      stats::model.frame(tt, newdata, na.action = stats::na.pass)[[1L]],
      error = function(e) stop("newdata: ", conditionMessage(e), call. = FALSE))
  } else if (is.data.frame(newdata)) {
    if (is.null(newdata$x))
      stop("newdata: must hold a column x", call. = FALSE)
    x <- newdata$x
  } else {
    x <- newdata
  }
  if (!is.numeric(x)) stop("newdata: x must be numeric", call. = FALSE)
  as.double(x)
}

# Basis rows at x, NA rows where x is missing.
design_at <- function(object, x) {
  X <- matrix(NA_real_, length(x), object$basis$M)
  ok <- is.finite(x)
  if (any(ok)) X[ok, ] <- basis_matrix(object$basis, x[ok])
  X
}

check_level <- function(level) {
  if (!is.numeric(level) || length(level) != 1 || !is.finite(level) ||
      level <= 0 || level >= 1)
    stop("level: must be a single number strictly between 0 and 1", call. = FALSE)
  level
}

print.monofit <- function(x, ...) {
  s <- x$schedule
  cat("Monotone regression:", x$names[["y"]], "~", x$names[["x"]],
      sprintf("(%s, %s basis, M = %d)\n", x$direction, x$basis$type, x$basis$M))
  cat(sprintf("%d observations; %d chain(s) x %d draws\n", nobs(x), s$chains,
              s$draws))
  est <- c(mean(x$draws$alpha), mean(x$draws$sigma),
           mean(rowSums(x$draws$zero) == ncol(x$draws$zero)))
  cat(sprintf("intercept %s, sigma %s, P(f constant) %s\n",
              format(est[1], digits = 4), format(est[2], digits = 4),
              format(est[3], digits = 3)))
  invisible(x)
}

summary.monofit <- function(object, at = NULL, level = 0.95, ...) {
  level <- check_level(level)
  if (is.null(at)) {
    at <- unique(stats::quantile(object$x, c(0, 0.25, 0.5, 0.75, 1),
                                 names = FALSE, type = 1))
  } else if (!is.numeric(at) || !length(at) || any(!is.finite(at))) {
    stop("at: must be one or more finite numbers", call. = FALSE)
  }
  d <- object$draws
  probs <- c((1 - level) / 2, (1 + level) / 2)
  chain <- d$chain
  describe <- function(v) {
    q <- stats::quantile(v, probs, names = FALSE)
    c(mean = mean(v), sd = stats::sd(v), lower = q[1], upper = q[2],
      rhat = chain_rhat(v, chain), ess = chain_ess(v, chain))
  }
  par <- rbind("(Intercept)" = describe(d$alpha), sigma = describe(d$sigma))
  mu <- curve_draws(object, basis_matrix(object$basis, at))
  curve <- t(apply(mu, 2, describe))
  rownames(curve) <- paste(object$names[["x"]], "=", format(at, digits = 4))
  coefs <- cbind(mean = colMeans(d$coef), p_zero = colMeans(d$zero))
  rownames(coefs) <- colnames(d$coef)
  out <- list(call = object$call, names = object$names,
              direction = object$direction, basis = object$basis,
              schedule = object$schedule, n = nobs(object), level = level,
              parameters = par, at = at, curve = curve, coefficients = coefs,
              p_constant = mean(rowSums(d$zero) == ncol(d$zero)),
              flat = flat_gaps(object), dic = DIC(object))
  class(out) <- "summary.monofit"
  out
}

print.summary.monofit <- function(x, digits = 4, ...) {
  s <- x$schedule
  cat("Monotone regression:", x$names[["y"]], "~", x$names[["x"]],
      sprintf("(%s, %s basis, M = %d)\n", x$direction, x$basis$type, x$basis$M))
  cat(sprintf("%d observations; %d chain(s) x %d draws (iter %d, burnin %d, thin %d), seed %d\n",
              x$n, s$chains, s$draws, s$iter, s$burnin, s$thin, s$seed))
  pct <- paste0(format(100 * c((1 - x$level) / 2, (1 + x$level) / 2)), "%")
  show <- function(m) {
    m <- as.data.frame(m)
    names(m) <- c("mean", "sd", pct, "R-hat", "ESS")
    m$ESS <- round(m$ESS)
    if (s$chains < 2) m[["R-hat"]] <- NULL
    print(m, digits = digits)
  }
  cat("\nParameters:\n")
  show(x$parameters)
  cat("\nCurve alpha + f(x) at:\n")
  show(x$curve)
  cat("\nBasis coefficients:\n")
  print(as.data.frame(x$coefficients), digits = digits)
  flat <- x$flat
  if (nrow(flat) > 15) flat <- flat[flat$p_flat >= 0.5, , drop = FALSE]
  if (nrow(flat)) {
    cat(sprintf("\nP(flat) between neighbouring %s%s:\n", x$names[["x"]],
                if (nrow(flat) < nrow(x$flat)) " (gaps with P >= 0.5)" else ""))
    print(flat, digits = digits, row.names = FALSE)
  }
  cat(sprintf("\nP(f constant) = %s   DIC = %s (pD = %s)\n",
              format(x$p_constant, digits = 3),
              format(x$dic[["DIC"]], digits = 5),
              format(x$dic[["pD"]], digits = 3)))
  rhat <- c(x$parameters[, "rhat"], x$curve[, "rhat"])
  if (any(rhat > 1.05, na.rm = TRUE))
    cat("\nR-hat above 1.05: the chains disagree; run more iterations.\n")
  invisible(x)
}

coef.monofit <- function(object, ...) {
  d <- object$draws
  c("(Intercept)" = mean(d$alpha), colMeans(d$coef))
}

fitted.monofit <- function(object, ...)
  stats::napredict(object$na.action, object$fitted.values)

residuals.monofit <- function(object, ...)
  stats::naresid(object$na.action, object$residuals)

nobs.monofit <- function(object, ...) length(object$y)

predict.monofit <- function(object, newdata,
                            interval = c("none", "credible", "prediction"),
                            level = 0.95, ...) {
  interval <- check_choice(interval, "interval",
                           c("none", "credible", "prediction"))
  level <- check_level(level)
  predict_at(object, new_x(object, newdata), interval, level)
}

# predict() at values of the predictor as it enters the model (after any
# transformation in the formula).
predict_at <- function(object, x, interval, level)
  predict_rows(object, design_at(object, x), interval, level)

# predict() at the rows of a design X (NA rows give NA), plus an offset, on
# the link scale or (scale = "response") through the family's inverse link:
# there the fit is the posterior mean of the mapped draws, and the credible
# bounds are the link's quantiles mapped, which the monotone inverse link
# keeps. The draws of the curve are formed a block of points at a time, so
# that a long newdata never needs draws x points values at once.
predict_rows <- function(object, X, interval, level, offset = 0,
                         scale = "link") {
  link <- scale == "link"
  if (link && interval == "none") return(curve_mean(object, X) + offset)
  inv <- if (link) identity else fit_family(object)$linkinv
  fit <- if (link) curve_mean(object, X) + offset else rep(NA_real_, nrow(X))
  lwr <- upr <- rep(NA_real_, nrow(X))
  probs <- c((1 - level) / 2, (1 + level) / 2)
  ok <- which(rowSums(!is.finite(X)) == 0)
  offset <- rep_len(offset, nrow(X))
  block <- max(1L, floor(2e6 / length(object$draws$alpha)))
  for (b in seq_len(ceiling(length(ok) / block))) {
    i <- ok[((b - 1) * block + 1):min(b * block, length(ok))]
    mu <- sweep(curve_draws(object, X[i, , drop = FALSE]), 2L, offset[i], "+")
    if (!link) fit[i] <- colMeans(inv(mu))
    if (interval == "none") next
    q <- if (interval == "credible")
      inv(apply(mu, 2, stats::quantile, probs = probs, names = FALSE))
    else rbind(mixture_quantile(mu, object$draws$sigma, probs[1]),
               mixture_quantile(mu, object$draws$sigma, probs[2]))
    lwr[i] <- q[1, ]
    upr[i] <- q[2, ]
  }
  if (interval == "none") return(fit)
  cbind(fit = fit, lwr = lwr, upr = upr)
}

# Quantiles of the posterior predictive distribution: at each point (column
# of mu, draws x points) an equal mixture of N(mu_s, sigma_s^2) over the
# draws. Its distribution function is inverted at all points at once by
# Newton steps kept inside a shrinking bracket (bisection when a step would
# leave it), so that no random number is needed.
mixture_quantile <- function(mu, sigma, p) {
  lo <- apply(mu - 10 * sigma, 2, min)
  hi <- apply(mu + 10 * sigma, 2, max)
  tol <- 1e-10 * (hi - lo)
  m <- colMeans(mu)
  spread <- sqrt(colMeans(sweep(mu, 2L, m)^2) + mean(sigma^2))
  q <- pmin(pmax(m + stats::qnorm(p) * spread, lo), hi)
  for (it in 1:200) {
    z <- (rep(q, each = nrow(mu)) - mu) / sigma
    gap <- colMeans(matrix(stats::pnorm(z), nrow(mu))) - p
    dens <- colMeans(matrix(stats::dnorm(z), nrow(mu)) / sigma)
    lo <- ifelse(gap < 0, q, lo)
    hi <- ifelse(gap > 0, q, hi)
    step <- q - gap / dens
    bisect <- !is.finite(step) | step < lo | step > hi
    step[bisect] <- (lo[bisect] + hi[bisect]) / 2
    done <- abs(step - q) <= tol | gap == 0
    q <- ifelse(gap == 0, q, step)
    if (all(done)) break
  }
  q
}

# Deviance at the posterior mean of alpha, beta and sigma^2, over the rows
# the fit used (observation i has variance sigma^2 / w_i).
deviance_at_mean <- function(object) {
  if (!is.null(object$family)) return(family_deviance_at_mean(object))
  sigma2 <- mean(object$draws$sigma^2)
  keep <- object$keep %||% TRUE
  w <- if (is.null(object$weights)) 1 else object$weights[keep]
  -2 * sum(stats::dnorm(object$y[keep], object$fitted.values[keep],
                        sqrt(sigma2 / w), log = TRUE))
}

DIC <- function(object, ...) UseMethod("DIC")

DIC.monofit <- function(object, ...) {
  Dbar <- mean(object$draws$deviance)
  Dhat <- deviance_at_mean(object)
  pD <- Dbar - Dhat
  c(DIC = Dbar + pD, pD = pD, Dbar = Dbar, Dhat = Dhat)
}

logLik.monofit <- function(object, ...) {
  d <- DIC(object)
  structure(-d[["Dhat"]] / 2, df = d[["pD"]], nobs = nobs(object),
            class = "logLik")
}

# For each gap between consecutive distinct training x, the posterior
# probability that the curve does not rise across it: every coefficient whose
# column changes over the gap is zero. Gaps are the finest stretches the data
# can speak about, and for the step basis each holds exactly one step.
flat_gaps <- function(object) {
  v <- sort(unique(object$x))
  X <- basis_matrix(object$basis, v)
  moves <- abs(X[-1, , drop = FALSE] - X[-nrow(X), , drop = FALSE]) > 1e-12
  active <- !object$draws$zero
  data.frame(from = v[-length(v)], to = v[-1],
             p_flat = colMeans((active %*% t(moves)) == 0))
}

flat_colour <- function(p)
  vapply(p, function(a) grDevices::adjustcolor("darkgreen", 0.6 * a), "")

plot.monofit <- function(x, level = 0.95, flat_level = 0.5, grid = 200,
                         xlab = x$names[["x"]], ylab = x$names[["y"]],
                         main = NULL, ...) {
  level <- check_level(level)
  flat_level <- check_flat_level(flat_level)
  grid <- check_count(grid, "grid", min = 2)
  # The data x join the grid so that steps and knots fall on grid points.
  g <- sort(unique(c(seq(min(x$x), max(x$x), length.out = grid), x$x)))
  band <- predict_at(x, g, "credible", level)
  gaps <- flat_gaps(x)
  ylim <- range(band[, 2:3], x$y)
  graphics::plot(x$x, x$y, type = "n", xlab = xlab, ylab = ylab, ylim = ylim,
                 main = main, ...)
  bottom <- graphics::par("usr")[3]
  # The deeper the shade, the surer the curve is flat over that gap.
  for (j in which(gaps$p_flat >= flat_level)) {
    i <- which(g >= gaps$from[j] & g <= gaps$to[j])
    graphics::polygon(c(g[i], rev(g[i])),
                      c(band[i, "fit"], rep(bottom, length(i))),
                      col = flat_colour(gaps$p_flat[j]), border = NA)
  }
  graphics::polygon(c(g, rev(g)), c(band[, "lwr"], rev(band[, "upr"])),
                    col = grDevices::adjustcolor("steelblue", 0.3), border = NA)
  graphics::points(x$x, x$y, pch = 19, cex = 0.7)
  graphics::lines(g, band[, "fit"], lwd = 2, col = "steelblue4")
  shaded <- any(gaps$p_flat >= flat_level)
  graphics::legend(if (x$direction == "increasing") "bottomright" else "topright",
                   legend = c("posterior mean", sprintf("%g%% band", 100 * level),
                              if (shaded) c("P(flat) = 0.5", "P(flat) = 1")),
                   lwd = c(2, NA, if (shaded) c(NA, NA)),
                   pch = c(NA, 15, if (shaded) c(15, 15)),
                   col = c("steelblue4", grDevices::adjustcolor("steelblue", 0.3),
                           if (shaded) flat_colour(c(0.5, 1))),
                   pt.cex = 2, bty = "n")
  invisible(list(curve = data.frame(x = g, fit = band[, "fit"],
                                    lwr = band[, "lwr"], upr = band[, "upr"]),
                 flat = gaps))
}

# The draws as parameters x iterations x chains, for coda and posterior.
draws_array <- function(x) {
  d <- x$draws
  # one column per mono() term, "slab_var[mono(x)]", when there are terms
  per_term <- function(v, name) {
    if (is.matrix(v)) colnames(v) <- paste0(name, "[", colnames(v), "]")
    v
  }
  vars <- cbind(alpha = d$alpha, sigma = d$sigma, df = d$df, d$coef,
                slab_var = per_term(d$slab_var, "slab_var"),
                zero_prob = per_term(d$zero_prob, "zero_prob"),
                deviance = d$deviance)
  S <- x$schedule$draws
  C <- x$schedule$chains
  a <- array(vars, c(S, C, ncol(vars)))
  dimnames(a) <- list(NULL, NULL, colnames(vars))
  a
}

# Registered with coda when coda is loaded (see NAMESPACE).
as.mcmc.list.monofit <- function(x, ...) {
  a <- draws_array(x)
  s <- x$schedule
  start <- (max(s$burnin, 0) %/% s$thin + 1) * s$thin
  coda::mcmc.list(lapply(seq_len(s$chains), function(i)
    coda::mcmc(matrix(a[, i, ], dim(a)[1], dimnames = list(NULL, dimnames(a)[[3]])),
               start = start, thin = s$thin)))
}

# Registered with posterior when posterior is loaded (see NAMESPACE).
as_draws.monofit <- function(x, ...) posterior::as_draws_array(draws_array(x))
as_draws_array.monofit <- function(x, ...) posterior::as_draws_array(draws_array(x))

# R-hat and effective sample size of one quantity, from its draws and their
# chain numbers: the rank-normalised versions of posterior when it is
# installed, otherwise the classic split R-hat and Geyer's ESS.
chain_matrix <- function(v, chain) matrix(v, ncol = max(chain))

chain_rhat <- function(v, chain) {
  if (max(chain) < 2) return(NA_real_)
  m <- chain_matrix(v, chain)
  if (requireNamespace("posterior", quietly = TRUE)) return(posterior::rhat(m))
  split_rhat(m)
}

chain_ess <- function(v, chain) {
  m <- chain_matrix(v, chain)
  if (requireNamespace("posterior", quietly = TRUE)) return(posterior::ess_bulk(m))
  split_ess(m)
}

split_halves <- function(m) {
  S <- nrow(m)
  h <- S %/% 2
  cbind(m[seq_len(h), , drop = FALSE], m[S - h + seq_len(h), , drop = FALSE])
}

split_rhat <- function(m) {
  m <- split_halves(m)
  n <- nrow(m)
  if (n < 2) return(NA_real_)
  W <- mean(apply(m, 2, stats::var))
  B <- n * stats::var(colMeans(m))
  sqrt(((n - 1) / n * W + B / n) / W)
}

# Biased (divide by n) autocovariances at lags 0..n-1, by FFT.
autocovariance <- function(x) {
  n <- length(x)
  N <- 2^ceiling(log2(2 * n))
  f <- stats::fft(c(x - mean(x), numeric(N - n)))
  Re(stats::fft(Mod(f)^2, inverse = TRUE))[seq_len(n)] / N / n
}

# ESS over split chains with Geyer's initial monotone sequence estimator.
split_ess <- function(m) {
  m <- split_halves(m)
  n <- nrow(m)
  C <- ncol(m)
  if (n < 4 || any(!is.finite(m))) return(NA_real_)
  if (all(m == m[1])) return(NA_real_)
  acov <- vapply(seq_len(C), function(j) autocovariance(m[, j]), numeric(n))
  acov <- matrix(acov, n, C)
  W <- mean(acov[1, ]) * n / (n - 1)
  var_plus <- W * (n - 1) / n + if (C > 1) stats::var(colMeans(m)) else 0
  rho <- 1 - (W - rowMeans(acov)) / var_plus
  rho[1] <- 1
  # Sum pairs of lags while their sum stays positive, forcing the pair sums
  # to decrease.
  total <- 0
  prev <- Inf
  t <- 1
  while (t + 1 <= n) {
    p <- rho[t] + rho[t + 1]
    if (!(p > 0)) break
    p <- min(p, prev)
    total <- total + p
    prev <- p
    t <- t + 2
  }
  tau <- -1 + 2 * total
  n * C / max(tau, 1 / log10(n * C))
}
