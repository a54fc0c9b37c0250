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

# The x of `newdata`, or the training x, named by the rows of a data frame.
# For a formula fit the predictor is computed from the variable the user named
# (log(conc) from conc), so newdata and `at` are read on that variable's scale.
new_x <- function(object, newdata, arg = "newdata") {
  if (missing(newdata) || is.null(newdata)) return(object$x)
  if (!is.null(object$terms)) {
    if (!is.data.frame(newdata) && !is.list(newdata))
      stop(sprintf("%s: must be a data frame holding %s", arg,
                   object$names[["x"]]), call. = FALSE)
    tt <- stats::delete.response(object$terms)
    x <- tryCatch(
      stats::model.frame(tt, newdata, na.action = stats::na.pass)[[1L]],
      error = function(e) stop(arg, ": ", conditionMessage(e), call. = FALSE))
  } else if (is.data.frame(newdata)) {
    if (is.null(newdata$x))
      stop(sprintf("%s: must hold a column x", arg), call. = FALSE)
    x <- newdata$x
  } else {
    x <- newdata
  }
  rows <- if (is.data.frame(newdata)) rownames(newdata) else names(x)
  x <- match_predictor(object, x, sprintf("%s: %s", arg, object$names[["x"]]))
  stats::setNames(as.double(x), rows)
}

# Values of the variable the user named (a number vector, or a data frame as
# newdata) moved to the scale the curve is fitted on.
at_x <- function(object, at, arg = "at") {
  if (is.data.frame(at) || is.null(object$terms)) return(new_x(object, at, arg))
  vars <- all.vars(stats::delete.response(object$terms))
  if (length(vars) > 1L)
    vars <- if (!is.null(object$data_vars)) intersect(vars, object$data_vars)
            else vars[!vapply(vars, exists, NA, envir = environment(object$terms))]
  if (length(vars) != 1L)
    stop(sprintf("%s: the predictor %s is not a function of one variable; give %s as a data frame",
                 arg, object$names[["x"]], arg), call. = FALSE)
  new_x(object, stats::setNames(data.frame(at), vars), arg)
}

# `at` as summary() takes it (numbers, dates, or a data frame as newdata),
# checked, on the fitted scale.
finite_at_x <- function(object, at) {
  if (!is.data.frame(at) && (!predictor_like(at) || !length(at) ||
                             any(!is.finite(at))))
    stop("at: must be one or more finite numbers (or a data frame, as newdata)",
         call. = FALSE)
  x_at <- at_x(object, at)
  if (any(!is.finite(x_at)))
    stop(sprintf("at: %d value(s) give no finite value of %s",
                 sum(!is.finite(x_at)), object$names[["x"]]), call. = FALSE)
  x_at
}

# The rule beyond the data: the basis is clamped at the range of the training
# x, so the curve is held at its end value there; that is an assumption, not
# an estimate, and is never applied silently. With `outside = "na"` such
# points get NA instead.
outside_data <- function(object, x, outside, arg) {
  rng <- range(object$x)
  out <- which(!is.na(x) & (x < rng[1] | x > rng[2]))
  if (!length(out)) return(x)
  if (outside == "na") {
    x[out] <- NA_real_
    return(x)
  }
  warning(sprintf("%s: %d value(s) of %s lie outside the data [%s, %s]; the curve is held at its end value there, which the data do not show (outside = \"na\" gives NA)",
                  arg, length(out), object$names[["x"]],
                  format(rng[1], digits = 4), format(rng[2], digits = 4)),
          call. = FALSE)
  x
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
  print_call(x$call)
  cat("Monotone regression:", x$names[["y"]], "~", x$names[["x"]],
      sprintf("(%s, %s basis, M = %d)\n", x$direction, x$basis$type, x$basis$M))
  cat(sprintf("%d observations; %d chain(s) x %d draws\n", nobs(x), s$chains,
              s$draws))
  est <- c(mean(x$draws$alpha), mean(x$draws$sigma), p_constant(x))
  cat(sprintf("(Intercept) %s, sigma %s, P(f constant) %s\n",
              format(est[1], digits = 4), format(est[2], digits = 4),
              format(est[3], digits = 3)))
  note <- direction_note(x)
  if (!is.null(note)) cat(note, "\n", sep = "")
  invisible(x)
}

print_call <- function(call) {
  if (!is.null(call))
    cat("Call: ", paste(deparse(call, width.cutoff = 70L), collapse = "\n"),
        "\n", sep = "")
}

p_constant <- function(object)
  mean(rowSums(object$draws$zero) == ncol(object$draws$zero))

# When most of the posterior is on a constant curve, the data may run the
# other way: a fit of falling data as increasing finds no rise at all.
direction_note <- function(object) {
  p <- p_constant(object)
  if (p <= 0.5) return(NULL)
  r <- suppressWarnings(stats::cor(object$x, object$y, method = "spearman"))
  other <- if (object$direction == "increasing") "decreasing" else "increasing"
  against <- is.finite(r) && (if (object$direction == "increasing") r < 0 else r > 0)
  sprintf("Most of the posterior (P = %s) is on a constant curve: the data show no %s trend%s",
          format(p, digits = 2), object$direction,
          if (against) sprintf("; they run the other way (rank correlation %s), so try direction = \"%s\"",
                               format(r, digits = 2), other)
          else "")
}

summary.monofit <- function(object, at = NULL, level = 0.95,
                            outside = c("hold", "na"), ...) {
  level <- check_level(level)
  outside <- check_choice(outside, "outside", c("hold", "na"))
  if (is.null(at)) {
    x_at <- unique(stats::quantile(object$x, c(0, 0.25, 0.5, 0.75, 1),
                                   names = FALSE, type = 1))
    labels <- paste(object$names[["x"]], "=", format_each(x_at))
  } else {
    x_at <- outside_data(object, finite_at_x(object, at), outside, "at")
    labels <- if (is.data.frame(at))
      paste(object$names[["x"]], "=", format_each(x_at))
    else paste(at_name(object), "=", format_each(at))
  }
  d <- object$draws
  probs <- c((1 - level) / 2, (1 + level) / 2)
  chain <- d$chain
  describe <- function(v, lo = v, hi = v) draw_summary(v, chain, probs, lo, hi)
  par <- rbind("(Intercept)" = describe(d$alpha), sigma = describe(d$sigma))
  ends <- gap_ends(object, x_at)
  mu <- curve_draws(object, design_at(object, x_at))
  mu_lo <- curve_draws(object, design_at(object, ends$lo))
  mu_hi <- curve_draws(object, design_at(object, ends$hi))
  curve <- t(vapply(seq_along(x_at), function(j)
    describe(mu[, j], mu_lo[, j], mu_hi[, j]), numeric(7)))
  rownames(curve) <- make.unique(labels)
  coefs <- cbind(mean = colMeans(d$coef), p_zero = colMeans(d$zero))
  rownames(coefs) <- colnames(d$coef)
  out <- list(call = object$call, names = object$names,
              direction = object$direction, basis = object$basis,
              schedule = object$schedule, n = nobs(object), level = level,
              parameters = par, at = at, x_at = x_at, curve = curve,
              coefficients = coefs, p_constant = p_constant(object),
              flat = flat_table(object), dic = DIC(object))
  converge <- convergence_note(rbind(par, curve), object$schedule$method)
  for (note in converge) warning(note, call. = FALSE)
  out$notes <- c(direction_note(object), converge)
  class(out) <- "summary.monofit"
  out
}

# Values printed each to 4 significant digits of its own (format() of the
# whole vector would give every one the digits of the one that needs most).
format_each <- function(v)
  vapply(seq_along(v), function(i) format(v[i], digits = 4), "")

# One quantity's draws: mean, sd, the interval at `probs` (its limits from
# the draws at `lo` and `hi`, see gap_ends()), R-hat and bulk and tail ESS.
draw_summary <- function(v, chain, probs, lo = v, hi = v) {
  if (anyNA(v)) return(c(mean = NA, sd = NA, lower = NA, upper = NA,
                         rhat = NA, ess_bulk = NA, ess_tail = NA))
  m <- chain_matrix(v, chain)
  c(mean = mean(v), sd = stats::sd(v),
    lower = stats::quantile(lo, probs[1], names = FALSE),
    upper = stats::quantile(hi, probs[2], names = FALSE),
    rhat = if (max(chain) > 1) rank_rhat(m) else NA_real_,
    ess_bulk = ess_bulk(m), ess_tail = ess_tail(m))
}

# Prints rows of draw_summary() under their printed names.
print_draw_table <- function(m, level, chains, digits) {
  pct <- paste0(format(100 * c((1 - level) / 2, (1 + level) / 2)), "%")
  m <- as.data.frame(m)
  names(m) <- c("mean", "sd", pct, "R-hat", "Bulk ESS", "Tail ESS")
  m[["Bulk ESS"]] <- round(m[["Bulk ESS"]])
  m[["Tail ESS"]] <- round(m[["Tail ESS"]])
  # Three decimals always: rounded with the other columns, values within
  # 5e-4 of 1 would print as a bare "1".
  m[["R-hat"]] <- formatC(m[["R-hat"]], format = "f", digits = 3)
  if (chains < 2) m[["R-hat"]] <- NULL
  print(m, digits = digits)
}

# The name of the variable `at` is read in: the one the predictor is made of.
at_name <- function(object) {
  if (is.null(object$terms)) return(object$names[["x"]])
  vars <- all.vars(stats::delete.response(object$terms))
  if (length(vars) == 1L) vars else object$names[["x"]]
}

# What summary() says about convergence: R-hat above 1.05 or a bulk or tail
# effective sample size below 400 (100 per chain for four chains), the
# thresholds under which means and 95% limits are not yet reliable.
convergence_note <- function(tab, method = "exact") {
  low <- function(col, bad) {
    v <- tab[, col]
    hit <- which(bad(v))
    if (length(hit)) paste(gsub(" +", " ", rownames(tab)[hit]), collapse = ", ")
  }
  notes <- character(0)
  rh <- low("rhat", function(v) !is.na(v) & v > 1.05)
  if (!is.null(rh))
    notes <- c(notes, sprintf("R-hat above 1.05 (%s): the chains disagree; run more iterations (iter =, burnin =) or more chains", rh))
  ess <- pmin(tab[, "ess_bulk"], tab[, "ess_tail"])
  es <- low("ess_bulk", function(v) !is.na(ess) & ess < 400)
  if (!is.null(es))
    notes <- c(notes, sprintf("effective sample size below 400 (%s; smallest %d): raise iter (or thin less)%s",
                              es, as.integer(floor(min(ess, na.rm = TRUE))),
                              if (method == "fast") "" else ", or use method = \"fast\" for cheaper sweeps"))
  notes
}

print.summary.monofit <- function(x, digits = 4, rows = 10L, ...) {
  s <- x$schedule
  print_call(x$call)
  cat("Monotone regression:", x$names[["y"]], "~", x$names[["x"]],
      sprintf("(%s, %s basis, M = %d)\n", x$direction, x$basis$type, x$basis$M))
  cat(sprintf("%d observations; %d chain(s) x %d draws (iter %d, burnin %d, thin %d), seed %d\n",
              x$n, s$chains, s$draws, s$iter, s$burnin, s$thin, s$seed))
  show <- function(m) print_draw_table(m, x$level, s$chains, digits)
  # Long tables are cut to their first rows, with a pointer to the rest.
  cut <- function(m, what) {
    if (nrow(m) <= rows) return(m)
    cat(sprintf("(%d of %d %s shown; summary(fit)$%s has them all)\n", rows,
                nrow(m), what, what))
    m[seq_len(rows), , drop = FALSE]
  }
  cat("\nParameters:\n")
  show(x$parameters)
  cat("\nCurve alpha + f(x) at:\n")
  show(x$curve)
  cat("\nBasis coefficients:\n")
  print(as.data.frame(cut(x$coefficients, "coefficients")), digits = digits)
  flat <- x$flat
  if (nrow(flat) > 1L) {
    long <- nrow(flat) > rows
    cat(sprintf("\nP(flat) between the basis's change points of %s (P(f(from) = f(to)))%s:\n",
                x$names[["x"]], if (long) ", surest first" else ""))
    if (long) flat <- flat[order(-flat$p_flat), , drop = FALSE]
    print(cut(flat, "flat"), digits = digits, row.names = FALSE)
    cat("(each row on its own: stretches each likely flat need not be flat together;\n",
        " p_flat(fit, a, b) is the probability that f is flat over all of [a, b])\n", sep = "")
  }
  cat(sprintf("\nP(f constant) = %s   DIC = %s (pD = %s)\n",
              format(x$p_constant, digits = 3),
              format(x$dic[["DIC"]], digits = 5),
              format(x$dic[["pD"]], digits = 3)))
  if (length(x$notes)) cat("\n", paste(x$notes, collapse = "\n"), "\n", sep = "")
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

# The posterior mean of sigma, the noise standard deviation.
# NA for a family without a sigma (binomial, negbin).
sigma.monofit <- function(object, ...)
  if (is.null(object$draws$sigma)) NA_real_ else mean(object$draws$sigma)

# The deviance at the posterior means of alpha, beta and sigma^2 (Dhat of
# DIC()), as -2 log-likelihood: not a residual sum of squares.
deviance.monofit <- function(object, ...) deviance_at_mean(object)

predict.monofit <- function(object, newdata,
                            interval = c("none", "credible", "prediction"),
                            level = 0.95, outside = c("hold", "na"),
                            se.fit = FALSE, type = "response", ...) {
  no_extra_args(..., fun = "predict()")
  interval <- check_choice(interval, "interval",
                           c("none", "credible", "prediction"),
                           aliases = c(confidence = "credible"))
  outside <- check_choice(outside, "outside", c("hold", "na"))
  check_flag(se.fit, "se.fit")
  if (!identical(type, "response"))
    stop("type: only \"response\", the curve alpha + f(x), is predicted",
         call. = FALSE)
  level <- check_level(level)
  if (missing(newdata) || is.null(newdata)) {
    # As lm: the training x, padded where na.exclude dropped rows.
    out <- predict_at(object, object$x, interval, level, se.fit)
    names_of <- names(object$fitted.values)
    pad <- function(v) stats::napredict(object$na.action, v)
  } else {
    x <- outside_data(object, new_x(object, newdata), outside, "newdata")
    out <- predict_at(object, x, interval, level, se.fit)
    names_of <- names(x)
    pad <- identity
  }
  if (se.fit) {
    out$fit <- pad(name_rows(out$fit, names_of))
    out$se.fit <- pad(name_rows(out$se.fit, names_of))
    return(out)
  }
  pad(name_rows(out, names_of))
}

name_rows <- function(v, nm) {
  if (is.matrix(v)) rownames(v) <- nm else names(v) <- nm
  v
}

# Where the limits of an interval at x are read: x itself, except on the
# step basis at an x strictly between two neighbouring training x, where the
# curve may have risen anywhere in between: the lower limit is read at the
# left neighbour and the upper one at the right.
gap_ends <- function(object, x) {
  lo <- hi <- x
  if (object$basis$type == "step") {
    v <- sort(unique(object$x))
    i <- findInterval(x, v)
    gap <- which(!is.na(x) & i >= 1L & i < length(v) & !(x %in% v))
    lo[gap] <- v[i[gap]]
    hi[gap] <- v[i[gap] + 1L]
  }
  list(lo = lo, hi = hi)
}

# predict() at values of the predictor as it enters the model (after any
# transformation in the formula). Interval limits are read where gap_ends()
# says.
predict_at <- function(object, x, interval, level, se.fit = FALSE) {
  X <- design_at(object, x)
  if (interval == "none" && !se.fit) return(curve_mean(object, X))
  ends <- gap_ends(object, x)
  at <- function(v) if (!identical(v, x)) design_at(object, v)
  predict_rows(object, X, interval, level, se.fit = se.fit,
               X_lo = at(ends$lo), X_hi = at(ends$hi))
}

# predict() at the rows of a design X (NA rows give NA), plus an offset; the
# lower and upper limits at the rows of X_lo and X_hi when they are given.
# On the link scale, or (scale = "response") through the family's inverse
# link: there the fit is the posterior mean of the mapped draws, and the
# credible limits are the link's quantiles mapped, which the monotone
# inverse link keeps. The draws of the curve are formed a block of points
# at a time, so that a long newdata never needs draws x points values at
# once.
predict_rows <- function(object, X, interval, level, offset = 0,
                         se.fit = FALSE, X_lo = NULL, X_hi = NULL,
                         scale = "link") {
  link <- scale == "link"
  inv <- if (link) identity else fit_family(object)$linkinv
  fit <- if (link) curve_mean(object, X) + offset else rep(NA_real_, nrow(X))
  if (link && interval == "none" && !se.fit) return(fit)
  lwr <- upr <- se <- rep(NA_real_, nrow(X))
  probs <- c((1 - level) / 2, (1 + level) / 2)
  ok <- which(rowSums(!is.finite(X)) == 0)
  offset <- rep_len(offset, nrow(X))
  draws <- function(D, i) {
    mu <- curve_draws(object, D[i, , drop = FALSE])
    if (any(offset[i] != 0)) mu <- sweep(mu, 2L, offset[i], "+")
    mu
  }
  block <- max(1L, floor(2e6 / length(object$draws$alpha)))
  for (b in seq_len(ceiling(length(ok) / block))) {
    i <- ok[((b - 1) * block + 1):min(b * block, length(ok))]
    mu <- draws(X, i)
    if (!link) fit[i] <- colMeans(inv(mu))
    if (se.fit) se[i] <- apply(inv(mu), 2, stats::sd)
    if (interval == "none") next
    mu_lo <- if (is.null(X_lo)) mu else draws(X_lo, i)
    mu_hi <- if (is.null(X_hi)) mu else draws(X_hi, i)
    if (interval == "credible") {
      lwr[i] <- inv(apply(mu_lo, 2, stats::quantile, probs = probs[1], names = FALSE))
      upr[i] <- inv(apply(mu_hi, 2, stats::quantile, probs = probs[2], names = FALSE))
    } else {
      lwr[i] <- mixture_quantile(mu_lo, object$draws$sigma, probs[1])
      upr[i] <- mixture_quantile(mu_hi, object$draws$sigma, probs[2])
    }
  }
  out <- if (interval == "none") fit else cbind(fit = fit, lwr = lwr, upr = upr)
  if (!se.fit) return(out)
  list(fit = out, se.fit = se, df = NA_real_,
       residual.scale = sigma.monofit(object))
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

# The log-likelihood at the posterior means. Its df is NA: a fit with spikes
# at zero has no fixed count of parameters, so AIC() and BIC() of it would not
# be comparable with those of lm() or glm(); they stop and point to DIC() and
# loo instead, and an AIC() table mixing it with other models shows NA.
logLik.monofit <- function(object, ...) {
  structure(-deviance_at_mean(object) / 2, df = NA_real_, nobs = nobs(object),
            class = c("logLik_monofit", "logLik"))
}

no_information_criterion <- function(what)
  stop(sprintf("%s: not defined for a monofit fit (a posterior with exact zeros has no maximum-likelihood fit and no parameter count); use DIC(fit), or loo on the pointwise log-likelihood",
               what), call. = FALSE)

AIC.monofit <- function(object, ..., k = 2) no_information_criterion("AIC")
BIC.monofit <- function(object, ...) no_information_criterion("BIC")
AIC.logLik_monofit <- AIC.monofit
BIC.logLik_monofit <- BIC.monofit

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
