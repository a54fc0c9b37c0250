# Posterior draws of what users reason about: the linear predictor, the
# expected response, new observations and the pointwise log-likelihood. Every
# method (rstantools' generics, loo, bayesplot, the tidiers) goes through the
# accessors here, so a new kind of model only has to extend these:
#
#   linpred_draws(object, newdata, ids, rows)  draws x points, link scale
#   obs_data(object, newdata, rows)            the observations' x and response
#   fit_family(object)                         inverse link, log-density, rng
#
# (`ids` the stored draws, `rows` some of the fit's own observations.)
#
# A family is a list with `name`, `link`, `linkinv` (a function of the
# linear predictor), `log_lik(y, eta, object, ids)` (draws x points
# log-densities of the response y given the linear predictor draws `eta`,
# which are the fit's draws `ids`) and `rng(eta, object, ids)` (one new
# observation per entry of `eta`). What a density needs beyond the response
# (binomial trials) travels as attributes of y from obs_data(). A fit
# without `object$family` is Gaussian with the identity link and noise sd
# `draws$sigma`.

gaussian_family <- list(
  name = "gaussian", link = "identity", linkinv = function(eta) eta,
  # prior weights, when y carries them, divide the variance
  log_lik = function(y, eta, object, ids) {
    yy <- matrix(y, nrow(eta), ncol(eta), byrow = TRUE)
    sd <- matrix(object$draws$sigma[ids], nrow(eta), ncol(eta))
    w <- attr(y, "weights")
    if (!is.null(w)) sd <- sweep(sd, 2L, sqrt(w), "/")
    matrix(stats::dnorm(yy, eta, sd, log = TRUE), nrow(eta), ncol(eta))
  },
  rng = function(eta, object, ids)
    eta + object$draws$sigma[ids] * matrix(stats::rnorm(length(eta)),
                                           nrow(eta), ncol(eta)))

fit_family <- function(object)
  if (is.null(object$family)) gaussian_family else object$family

ndraws_total <- function(object) length(object$draws$alpha)

# The rows of the stored draws a method uses: all of them, `draw_ids`, or a
# random subset of `ndraws` (drawn from R's generator, under the caller's
# seed), in the order of the stored draws.
select_draws <- function(object, ndraws = NULL, draw_ids = NULL) {
  S <- ndraws_total(object)
  if (!is.null(draw_ids)) {
    if (!is.numeric(draw_ids) || !length(draw_ids) || anyNA(draw_ids) ||
        any(draw_ids != round(draw_ids)) || any(draw_ids < 1 | draw_ids > S))
      stop(sprintf("draw_ids: must be whole numbers between 1 and %d, the number of stored draws",
                   S), call. = FALSE)
    return(as.integer(draw_ids))
  }
  if (is.null(ndraws)) return(seq_len(S))
  ndraws <- check_count(ndraws, "ndraws", min = 1)
  if (ndraws > S)
    stop(sprintf("ndraws: at most %d, the number of stored draws, not %d",
                 S, ndraws), call. = FALSE)
  sort(sample.int(S, ndraws))
}

# Evaluates `expr` under set.seed(seed) and puts the caller's generator back
# afterwards, so a seeded call repeats and leaves the user's stream alone;
# with seed = NULL, `expr` draws from the user's stream as it stands.
with_seed <- function(seed, expr) {
  check_seed(seed)
  if (is.null(seed)) return(expr)
  with_user_rng({
    set.seed(seed)
    expr
  })
}

# The observations a method is about: the training data (those numbered
# `rows` among them, or all), or `newdata`, whose response is NULL when
# newdata does not hold it.
# A fit of mono() terms and covariates has no single x: its observations are
# the rows the fit kept (a positive weight), numbered among themselves, and
# their response carries the weights.
obs_data <- function(object, newdata = NULL, rows = NULL) {
  if (inherits(object, "monofit_model")) {
    if (!is.null(newdata))
      return(list(x = NULL, y = new_response(object, newdata)))
    kept <- which(object$keep)
    rows <- if (is.null(rows)) kept else kept[rows]
    y <- object$y[rows]
    if (!is.null(object$weights)) attr(y, "weights") <- object$weights[rows]
    if (!is.null(object$trials)) attr(y, "trials") <- object$trials[rows]
    return(list(x = NULL, y = y, rows = rows))
  }
  if (!is.null(newdata))
    return(list(x = new_x(object, newdata), y = new_response(object, newdata)))
  if (is.null(rows)) rows <- seq_along(object$y)
  list(x = object$x[rows], y = object$y[rows])
}

new_response <- function(object, newdata) {
  if (!is.null(object$terms)) {
    if (!is.list(newdata)) return(NULL)
    resp <- attr(object$terms, "variables")[[attr(object$terms, "response") + 1L]]
    if (!all(all.vars(resp) %in% names(newdata))) return(NULL)
    y <- tryCatch(eval(resp, as.list(newdata), environment(object$terms)),
                  error = function(e) stop("newdata: ", conditionMessage(e),
                                           call. = FALSE))
  } else {
    if (!is.data.frame(newdata) || is.null(newdata$y)) return(NULL)
    y <- newdata$y
  }
  if (!is.null(object$trials)) return(binomial_new_response(y))
  if (!is.numeric(y)) stop("newdata: the response must be numeric", call. = FALSE)
  as.double(y)
}

# The linear predictor of draws `ids` at the observations of `newdata`
# (draws x points): the intercept plus every term plus any offset. A point
# whose x is missing gives a column of NA.
linpred_draws <- function(object, newdata = NULL, ids = NULL, rows = NULL) {
  if (is.null(ids)) ids <- seq_len(ndraws_total(object))
  d <- object$draws
  at <- linear_design(object, newdata, rows)
  eta <- d$alpha[ids] + d$coef[ids, , drop = FALSE] %*% t(at$X)
  if (any(at$offset != 0)) eta <- sweep(eta, 2L, at$offset, "+")
  dimnames(eta) <- NULL
  eta
}

# The design of the observations (see obs_data()) and their offset.
linear_design <- function(object, newdata, rows) {
  if (!inherits(object, "monofit_model"))
    return(list(X = design_at(object, obs_data(object, newdata, rows)$x),
                offset = 0))
  at <- model_design_at(object, newdata)
  if (!is.null(newdata)) return(at)
  rows <- obs_data(object, NULL, rows)$rows
  list(X = at$X[rows, , drop = FALSE],
       offset = if (length(at$offset) > 1L) at$offset[rows] else at$offset)
}

epred_draws <- function(object, newdata = NULL, ids = NULL)
  fit_family(object)$linkinv(linpred_draws(object, newdata, ids))

# New observations on the scale of the fit's y. A binomial y is the
# proportion of successes (as glm keeps it), so its new observations are
# successes drawn from each observation's own trials (the fit's, those of a
# cbind() response in newdata, else one) over those trials. The fit's own
# observations keep their prior weights (which divide a Gaussian or
# Student-t variance), new ones have weight 1.
predict_draws <- function(object, newdata = NULL, ids = NULL) {
  eta <- linpred_draws(object, newdata, ids)
  if (is.null(ids)) ids <- seq_len(nrow(eta))
  fam <- fit_family(object)
  miss <- colSums(is.na(eta)) > 0
  eta[, miss] <- 0  # drawn and then blanked, so the draws stay in step
  y <- obs_data(object, newdata)$y
  if (fam$name == "binomial") {
    n <- attr(y, "trials")
    if (is.null(n)) n <- rep(1, ncol(eta))
    object$trials <- n  # the trials rng() draws from, one per column
    yrep <- sweep(fam$rng(eta, object, ids), 2L, n, "/")
  } else {
    yrep <- fam$rng(eta, object, ids)
    w <- attr(y, "weights")
    if (!is.null(w)) yrep <- eta + sweep(yrep - eta, 2L, sqrt(w), "/")
  }
  yrep[, miss] <- NA
  yrep
}

log_lik_draws <- function(object, newdata = NULL, ids = NULL, rows = NULL) {
  obs <- obs_data(object, newdata, rows)
  if (is.null(obs$y))
    stop("newdata: must hold the response for the log-likelihood", call. = FALSE)
  eta <- linpred_draws(object, newdata, ids, rows)
  if (is.null(ids)) ids <- seq_len(nrow(eta))
  fit_family(object)$log_lik(obs$y, eta, object, ids)
}

# Methods of rstantools' generics, registered when rstantools is loaded. Each
# selects its draws and draws its random numbers under `seed`.
posterior_linpred.monofit <- function(object, transform = FALSE, newdata = NULL,
                                      ndraws = NULL, draw_ids = NULL,
                                      seed = NULL, ...) {
  check_flag(transform, "transform")
  with_seed(seed, {
    ids <- select_draws(object, ndraws, draw_ids)
    if (transform) epred_draws(object, newdata, ids)
    else linpred_draws(object, newdata, ids)
  })
}

posterior_epred.monofit <- function(object, newdata = NULL, ndraws = NULL,
                                    draw_ids = NULL, seed = NULL, ...)
  posterior_linpred.monofit(object, transform = TRUE, newdata = newdata,
                            ndraws = ndraws, draw_ids = draw_ids, seed = seed)

posterior_predict.monofit <- function(object, newdata = NULL, ndraws = NULL,
                                      draw_ids = NULL, seed = NULL, ...)
  with_seed(seed, predict_draws(object, newdata,
                                select_draws(object, ndraws, draw_ids)))

log_lik.monofit <- function(object, newdata = NULL, ndraws = NULL,
                            draw_ids = NULL, seed = NULL, ...)
  with_seed(seed, log_lik_draws(object, newdata,
                                select_draws(object, ndraws, draw_ids)))

# Central intervals of new observations, from posterior_predict's draws.
predictive_interval.monofit <- function(object, prob = 0.9, newdata = NULL,
                                        ndraws = NULL, draw_ids = NULL,
                                        seed = NULL, ...) {
  prob <- check_prob(prob, "prob")
  yrep <- posterior_predict.monofit(object, newdata = newdata, ndraws = ndraws,
                                    draw_ids = draw_ids, seed = seed)
  central_intervals(yrep, prob)
}

central_intervals <- function(draws, prob) {
  p <- c((1 - prob) / 2, (1 + prob) / 2)
  q <- t(apply(draws, 2, stats::quantile, probs = p, names = FALSE, na.rm = TRUE))
  q[colSums(is.na(draws)) > 0, ] <- NA
  colnames(q) <- paste0(format(100 * p, trim = TRUE), "%")
  q
}

check_prob <- function(p, name) {
  if (!is.numeric(p) || length(p) != 1 || !is.finite(p) || p <= 0 || p >= 1)
    stop(sprintf("%s: must be a single number strictly between 0 and 1", name),
         call. = FALSE)
  p
}

# The draws as iterations x chains x variables, for bayesplot: the variables
# of as_draws(), and with `at` (as summary() reads it) the curve there as
# "f(at)", or for a fit of mono() terms each term's partial effect as
# "f_var(at)".
as.array.monofit <- function(x, at = NULL, ...) {
  a <- draws_array(x)
  if (!is.null(at)) {
    if (inherits(x, "monofit_model")) {
      if (!is.list(at) && !is.numeric(at))
        stop("at: must be numbers (with one mono() term) or a list of numbers per term",
             call. = FALSE)
      pts <- lapply(seq_along(x$mono), function(k) term_points(x, k, at))
      f <- do.call(cbind, lapply(seq_along(x$mono), function(k)
        partial_draws(x, k, pts[[k]])))
      new_vars <- unlist(lapply(seq_along(x$mono), function(k)
        sprintf("f_%s(%s)", x$mono[[k]]$var,
                vapply(pts[[k]], format, "", digits = 4))))
    } else {
      x_at <- finite_at_x(x, at)
      f <- curve_draws(x, design_at(x, x_at))
      new_vars <- curve_names(if (is.data.frame(at)) x_at else at)
    }
    # the stored draws run chain by chain, as the array's iterations do
    S <- dim(a)[1]
    C <- dim(a)[2]
    vars <- c(dimnames(a)[[3]], new_vars)
    a <- array(c(a, f), c(S, C, length(vars)))
    dimnames(a) <- list(NULL, NULL, vars)
  }
  dimnames(a) <- list(iteration = NULL, chain = NULL, variable = dimnames(a)[[3]])
  a
}

# "f(x)" labels of the curve at points.
curve_names <- function(at) sprintf("f(%s)", vapply(at, format, "", digits = 4))
