# Methods of a fit of the general model (class "monofit_model": several
# mono() terms, covariates, weights, offset, shapes). What the single-curve
# methods (R/methods.R) already do for any linear predictor, such as coef(),
# fitted() and the DIC, they do here too; what is per term lives here.
#
# A term's partial effect is f_k(x) less its mean over the data the fit
# kept: the part of the curve the data identify apart from the intercept.

# Draws x points of term k's partial effect at x.
partial_draws <- function(object, k, x) {
  t <- object$mono[[k]]
  B <- sweep(basis_matrix(t$spec, x), 2L, object$scaling$col_means[t$cols])
  object$draws$coef[, t$cols, drop = FALSE] %*% t(B)
}

# The n x P design of the model at `newdata` (every variable of the formula
# but the response), and the offset there; rows with a missing value are NA.
model_design_at <- function(object, newdata) {
  if (missing(newdata) || is.null(newdata))
    return(list(X = object$design, offset = object$offset %||% 0))
  if (is.null(object$terms)) {
    # monofit(x, y, weights = ): newdata is x, or a data frame holding it
    x <- if (is.data.frame(newdata)) newdata$x else newdata
    if (!is.numeric(x) || !is.null(dim(x)))
      arg_error("newdata", "must be numbers of x or a data frame holding x")
    t <- object$mono[[1L]]
    X <- matrix(NA_real_, length(x), ncol(object$design))
    ok <- is.finite(x)
    if (any(ok)) X[ok, ] <- basis_matrix(t$spec, as.double(x[ok]))
    return(list(X = X, offset = 0))
  }
  tt <- stats::delete.response(object$terms)
  if (!is.data.frame(newdata) && !is.list(newdata))
    arg_error("newdata", "must be a data frame holding %s",
              paste(all.vars(tt), collapse = ", "))
  cov <- object$covariates
  mf <- tryCatch(
    stats::model.frame(tt, newdata, na.action = stats::na.pass,
                       xlev = cov$xlevels),
    error = function(e) arg_error("newdata", conditionMessage(e)))
  ok <- stats::complete.cases(mf)
  for (t in object$mono) ok <- ok & is.finite(as.double(mf[[t$column]]))
  X <- matrix(NA_real_, nrow(mf), ncol(object$design))
  if (any(ok)) {
    rows <- mf[ok, , drop = FALSE]
    X[ok, ] <- do.call(cbind, c(
      lapply(object$mono, function(t) basis_matrix(t$spec, as.double(rows[[t$column]]))),
      if (length(cov$names))
        list(plain_model_matrix(tt, rows, cov$contrasts)[, cov$names, drop = FALSE])))
  }
  offset <- stats::model.offset(mf)
  list(X = X, offset = if (is.null(offset)) 0 else offset)
}

# The heading of a fit of mono() terms: additive when it has more than one
# part (terms and covariates).
model_heading <- function(x)
  if (length(x$mono) + length(x$covariates$names) > 1L)
    "Additive shape-constrained regression:" else "Shape-constrained regression:"

print.monofit_model <- function(x, ...) {
  s <- x$schedule
  print_call(x$call)
  cat(model_heading(x), deparse_formula(x), "\n")
  cat(sprintf("%d observations; %d chain(s) x %d draws\n", nobs(x), s$chains,
              s$draws))
  if (!is.null(x$family)) cat(family_label(x$family), "\n")
  cat(sprintf("intercept %s%s\n", format(mean(x$draws$alpha), digits = 4),
              family_estimates(x$draws)))
  for (k in seq_along(x$mono))
    cat(sprintf("%s: %s; P(constant) %s\n", names(x$mono)[k],
                term_kind(x$mono[[k]]),
                format(term_constant(x, k), digits = 3)))
  invisible(x)
}

deparse_formula <- function(x)
  paste(deparse(stats::formula(x$terms %||% (y ~ x)), width.cutoff = 500L),
        collapse = " ")

term_kind <- function(t)
  sprintf("%s %s, %s basis, M = %d", t$direction, t$shape, t$spec$type, t$spec$M)

# P(term k is constant): every coefficient of the term is zero.
term_constant <- function(object, k) {
  z <- object$draws$zero[, object$mono[[k]]$cols, drop = FALSE]
  mean(rowSums(z) == ncol(z))
}

# Term k seen as a single curve by the flat-stretch code (R/flat.R): its
# variable over the rows the fit kept, its basis and its zero flags.
term_view <- function(object, k) {
  t <- object$mono[[k]]
  list(x = t$x[object$keep], basis = t$spec,
       draws = list(zero = object$draws$zero[, t$cols, drop = FALSE]))
}

# Per stretch between the term's change points, the posterior probability
# that the term is flat there (monotone) or straight there (convex,
# concave): see flat_table().
term_stretches <- function(object, k) {
  out <- flat_table(term_view(object, k))
  if (object$mono[[k]]$shape != "monotone") names(out)[3] <- "p_linear"
  out
}

# The points at which summary() reports term k: `at` is NULL (the quartiles
# and ends of the term's variable), a numeric vector (for a model of one
# term), or a list naming terms or their variables.
term_points <- function(object, k, at) {
  t <- object$mono[[k]]
  if (is.list(at)) at <- at[[names(object$mono)[k]]] %||% at[[t$var]]
  else if (!is.null(at) && length(object$mono) > 1L)
    arg_error("at", "give a list naming the terms (%s) when there are several",
              paste(names(object$mono), collapse = ", "))
  if (is.null(at))
    return(unique(stats::quantile(t$x[object$keep], c(0, 0.25, 0.5, 0.75, 1),
                                  names = FALSE, type = 1)))
  if (!is.numeric(at) || !length(at) || any(!is.finite(at)))
    arg_error("at", "must be one or more finite numbers")
  as.double(at)
}

summary.monofit_model <- function(object, at = NULL, level = 0.95, ...) {
  level <- check_level(level)
  if (!is.null(at) && !is.list(at) && !is.numeric(at))
    arg_error("at", "must be NULL, numbers or a list of numbers per term")
  d <- object$draws
  probs <- c((1 - level) / 2, (1 + level) / 2)
  describe <- function(v) draw_summary(v, d$chain, probs)
  free <- object$term == 0L
  par <- rbind("(Intercept)" = describe(d$alpha),
               sigma = if (!is.null(d$sigma)) describe(d$sigma),
               df = if (!is.null(d$df)) describe(d$df))
  if (any(free)) {
    cf <- t(apply(d$coef[, free, drop = FALSE], 2L, describe))
    rownames(cf) <- colnames(d$coef)[free]
    par <- rbind(par, cf)
  }
  terms <- lapply(seq_along(object$mono), function(k) {
    t <- object$mono[[k]]
    pts <- term_points(object, k, at)
    curve <- t(apply(partial_draws(object, k, pts), 2L, describe))
    rownames(curve) <- paste(t$var, "=", format(pts, digits = 4))
    hyper <- rbind(slab_var = describe(d$slab_var[, k]),
                   zero_prob = describe(d$zero_prob[, k]))
    list(kind = term_kind(t), shape = t$shape, var = t$var, at = pts,
         curve = curve, hyper = hyper, stretches = term_stretches(object, k),
         p_constant = term_constant(object, k))
  })
  names(terms) <- names(object$mono)
  out <- list(call = object$call, heading = model_heading(object),
              formula = deparse_formula(object),
              family = family_label(fit_family(object)),
              schedule = object$schedule, n = nobs(object), level = level,
              parameters = par, terms = terms, dic = DIC(object))
  converge <- convergence_note(do.call(rbind, c(list(par), lapply(terms, function(t)
    rbind(t$curve, t$hyper)))), object$schedule$method)
  for (note in converge) warning(note, call. = FALSE)
  out$notes <- converge
  class(out) <- "summary.monofit_model"
  out
}

print.summary.monofit_model <- function(x, digits = 4, ...) {
  s <- x$schedule
  print_call(x$call)
  cat(x$heading, x$formula, "\n")
  cat(sprintf("%d observations; %d chain(s) x %d draws (iter %d, burnin %d, thin %d), seed %d, method %s\n",
              x$n, s$chains, s$draws, s$iter, s$burnin, s$thin, s$seed, s$method))
  cat(x$family, "\n")
  show <- function(m) print_draw_table(m, x$level, s$chains, digits)
  cat("\nParameters:\n")
  show(x$parameters)
  for (nm in names(x$terms)) {
    t <- x$terms[[nm]]
    cat(sprintf("\n%s (%s)\n", nm, t$kind))
    cat("Partial effect (less its mean over the data) at:\n")
    show(t$curve)
    show(t$hyper)
    st <- t$stretches
    col <- names(st)[3]
    what <- if (col == "p_flat") "flat" else "straight"
    filtered <- nrow(st) > 15
    if (filtered) st <- st[st[[col]] >= 0.5, , drop = FALSE]
    if (nrow(st)) {
      cat(sprintf("P(%s) between the change points of %s%s:\n", what, t$var,
                  if (filtered) " (those with P >= 0.5)" else ""))
      print(st, digits = digits, row.names = FALSE)
    }
    cat(sprintf("P(term constant) = %s\n", format(t$p_constant, digits = 3)))
  }
  cat(sprintf("\nDIC = %s (pD = %s)\n", format(x$dic[["DIC"]], digits = 5),
              format(x$dic[["pD"]], digits = 3)))
  if (length(x$notes)) cat("\n", paste(x$notes, collapse = "\n"), "\n", sep = "")
  invisible(x)
}

nobs.monofit_model <- function(object, ...) sum(object$keep)

# "response" (and "working"): y less the fit; "pearson" and "deviance": the
# same times the square root of the weight, as for lm. A family other than
# the Gaussian has its own (family_residuals()).
residuals.monofit_model <- function(object,
                                    type = c("response", "working", "pearson",
                                             "deviance"), ...) {
  type <- check_choice(type, "type", c("response", "working", "pearson", "deviance"))
  if (!is.null(object$family))
    return(stats::naresid(object$na.action, family_residuals(object, type)))
  r <- object$residuals
  if (type %in% c("pearson", "deviance") && !is.null(object$weights))
    r <- r * sqrt(object$weights)
  stats::naresid(object$na.action, r)
}

# type: "link" (the linear predictor, as predict.glm's default) or
# "response" (its inverse link); the two are the same for gaussian() and
# student(). Prediction intervals are those of Gaussian noise.
predict.monofit_model <- function(object, newdata,
                                  interval = c("none", "credible", "prediction"),
                                  level = 0.95, se.fit = FALSE,
                                  type = c("link", "response"), ...) {
  no_extra_args(..., fun = "predict()")
  interval <- check_choice(interval, "interval", c("none", "credible", "prediction"),
                           aliases = c(confidence = "credible"))
  check_flag(se.fit, "se.fit")
  type <- check_choice(type, "type", c("link", "response"))
  level <- check_level(level)
  fam <- fit_family(object)
  if (interval == "prediction" && fam$name != "gaussian")
    arg_error("interval", "\"prediction\" intervals are for gaussian() fits; for the %s family draw new observations with posterior_predict()",
              fam$name)
  given <- !missing(newdata) && !is.null(newdata)
  at <- model_design_at(object, if (given) newdata)
  out <- predict_rows(object, at$X, interval, level, offset = at$offset,
                      se.fit = se.fit,
                      scale = if (fam$link == "identity") "link" else type)
  # As lm: named by the rows; the fit's own rows padded where na.exclude
  # dropped some.
  rows <- if (given) rownames(as.data.frame(newdata)) else names(object$fitted.values)
  pad <- if (given) identity else function(v) stats::napredict(object$na.action, v)
  if (se.fit) {
    out$fit <- pad(name_rows(out$fit, rows))
    out$se.fit <- pad(name_rows(out$se.fit, rows))
    return(out)
  }
  pad(name_rows(out, rows))
}

# plot(): with one term and nothing else, the fitted curve against x with the
# data (as for a single curve); otherwise one panel per mono() term (or per
# term named in `terms`): its partial effect with its band, the partial
# residuals, and the stretches where it is flat (or straight) shaded by
# their probability.
plot.monofit_model <- function(x, terms = NULL, level = 0.95, flat_level = 0.5,
                               grid = 200, residuals = TRUE, ...) {
  level <- check_level(level)
  flat_level <- check_flat_level(flat_level)
  grid <- check_count(grid, "grid", min = 2)
  check_flag(residuals, "residuals")
  k_all <- seq_along(x$mono)
  if (!is.null(terms)) {
    if (is.numeric(terms)) k_all <- intersect(k_all, terms)
    else if (is.character(terms))
      k_all <- which(names(x$mono) %in% terms |
                       vapply(x$mono, `[[`, "", "var") %in% terms)
    if (!length(k_all) || length(k_all) != length(terms))
      arg_error("terms", "must name or number mono() terms of the fit: %s",
                paste(names(x$mono), collapse = ", "))
  }
  alone <- length(x$mono) == 1L && !any(x$term == 0L) && is.null(x$offset)
  if (length(k_all) > 1L) {
    cols <- ceiling(sqrt(length(k_all)))
    old <- graphics::par(mfrow = c(ceiling(length(k_all) / cols), cols))
    on.exit(graphics::par(old))
  }
  out <- lapply(k_all, function(k) term_panel(x, k, level, flat_level, grid,
                                              residuals, alone, ...))
  names(out) <- names(x$mono)[k_all]
  invisible(out)
}

# What a panel of term k shows: the curve on a grid (the term's variable over
# the data, its change points added) with its band, and the points: the
# data with a lone term (its curve alpha + f(x)), else the partial
# residuals against the centred partial effect.
term_panel_data <- function(x, k, level, grid, alone) {
  t <- x$mono[[k]]
  xs <- t$x[x$keep]
  r <- range(xs)
  inner <- t$spec$knots[t$spec$knots > r[1] & t$spec$knots < r[2]]
  g <- sort(unique(c(seq(r[1], r[2], length.out = grid), inner)))
  probs <- c((1 - level) / 2, (1 + level) / 2)
  # alone: the curve alpha + f(x) itself, on the response scale; else the
  # centred partial effect on the link scale, with partial residuals from
  # the working residuals
  f <- if (alone) fit_family(x)$linkinv(curve_draws(x, basis_matrix(t$spec, g)))
       else partial_draws(x, k, g)
  q <- apply(f, 2L, stats::quantile, probs = probs, names = FALSE)
  resid <- if (is.null(x$family)) x$residuals else family_residuals(x, "working")
  pts <- if (alone) x$y[x$keep] else
    resid[x$keep] + colMeans(partial_draws(x, k, xs))
  size <- 1
  if (alone && !is.null(x$trials)) {
    # binomial: the observed proportion at each x, sized by its trials
    n <- tapply(x$trials, xs, sum)
    pts <- tapply(x$y * x$trials, xs, sum) / n
    xs <- as.double(names(n))
    # with a floor, so that a dose of few trials stays visible
    size <- 0.6 + 2.4 * sqrt(n / max(n))
  }
  list(curve = data.frame(x = g, fit = colMeans(f), lwr = q[1, ], upr = q[2, ]),
       points = data.frame(x = xs, y = as.double(pts), size = as.double(size)),
       xlab = t$var,
       ylab = if (!alone) paste("partial effect of", t$var)
              else if (!is.null(x$trials)) "probability (points: observed proportions)"
              else x$names[["y"]])
}

term_panel <- function(x, k, level, flat_level, grid, residuals, alone,
                       xlab = NULL, ylab = NULL, main = NULL, ...) {
  p <- term_panel_data(x, k, level, grid, alone)
  curve <- p$curve
  show <- residuals || alone
  graphics::plot(range(curve$x), range(curve$lwr, curve$upr, if (show) p$points$y),
                 type = "n", xlab = xlab %||% p$xlab, ylab = ylab %||% p$ylab,
                 main = main %||% if (!alone) names(x$mono)[k], ...)
  # the stretches where the term is jointly flat (straight) with
  # probability at least flat_level, as plot.monofit() shades them
  shade <- flat_shading(term_view(x, k), flat_level)
  draw_band(curve, shade)
  if (show)
    graphics::points(p$points$x, p$points$y, pch = 16, cex = 0.5 * p$points$size,
                     col = grDevices::adjustcolor("black", if (alone) 1 else 0.4))
  graphics::lines(curve$x, curve$fit, lwd = 2, col = "steelblue4")
  list(curve = curve, stretches = term_stretches(x, k), shaded = shade)
}

# autoplot()'s panels of a fit of mono() terms (see curve_panels()): one per
# term, with the stretches plot() shades under its curve.
model_panels <- function(object, level, flat_level, grid) {
  alone <- length(object$mono) == 1L && !any(object$term == 0L) &&
    is.null(object$offset)
  lapply(seq_along(object$mono), function(k) {
    p <- term_panel_data(object, k, level, grid, alone)
    c(list(term = names(object$mono)[k]), p,
      list(flat = under_curve(p$curve, flat_shading(term_view(object, k), flat_level))))
  })
}
