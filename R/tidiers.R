# Tidiers: methods of the generics package's tidy(), glance() and augment(),
# registered when generics (or broom, which re-exports them) is loaded. They
# return plain data frames; tidy() and glance() read the figures summary()
# computes, so the tables and the printed summary never disagree.

tidy.monofit <- function(x, effects = "fixed", at = NULL, conf.int = TRUE,
                         conf.level = 0.95, ...) {
  kinds <- c("fixed", "curve")
  if (!is.character(effects) || !length(effects) || anyNA(effects) ||
      !all(effects %in% kinds))
    stop(sprintf("effects: must be one or more of %s",
                 paste0("\"", kinds, "\"", collapse = ", ")), call. = FALSE)
  check_flag(conf.int, "conf.int")
  s <- summary(x, at = at, level = check_prob(conf.level, "conf.level"))
  rows <- function(m, effect, term, at) {
    out <- data.frame(effect = effect, term = term, at = at,
                      estimate = m[, "mean"], std.error = m[, "sd"],
                      conf.low = m[, "lower"], conf.high = m[, "upper"],
                      rhat = m[, "rhat"], ess = bulk_ess(m),
                      stringsAsFactors = FALSE)
    if ("ess_tail" %in% colnames(m)) out$ess_tail <- m[, "ess_tail"]
    out
  }
  # a fit of mono() terms: each term's partial effect, named by the term
  curves <- function() if (inherits(x, "monofit_model"))
    lapply(names(s$terms), function(k)
      rows(s$terms[[k]]$curve, "curve", k, s$terms[[k]]$at))
  else list(rows(s$curve, "curve", x$names[["x"]], s$x_at))
  out <- do.call(rbind, c(
    list(if ("fixed" %in% effects)
      rows(s$parameters, "fixed", rownames(s$parameters), NA_real_)),
    if ("curve" %in% effects) curves()))
  if (!conf.int) out$conf.low <- out$conf.high <- NULL
  rownames(out) <- NULL
  out
}

glance.monofit <- function(x, ...) {
  s <- summary(x)
  elpd <- c(elpd_loo = NA_real_, p_loo = NA_real_)
  if (requireNamespace("loo", quietly = TRUE))
    elpd <- loo.monofit(x)$estimates[c("elpd_loo", "p_loo"), "Estimate"]
  figures <- rbind(s$parameters, s$curve,
                   do.call(rbind, lapply(s$terms, `[[`, "curve")))
  data.frame(nobs = s$n,
             sigma = if (is.null(x$draws$sigma)) NA_real_ else mean(x$draws$sigma),
             elpd_loo = elpd[[1]], p_loo = elpd[[2]],
             DIC = s$dic[["DIC"]], pD = s$dic[["pD"]],
             ndraws = ndraws_total(x), chains = x$schedule$chains,
             ess_min = min(bulk_ess(figures), na.rm = TRUE),
             rhat_max = if (all(is.na(figures[, "rhat"]))) NA_real_
                        else max(figures[, "rhat"], na.rm = TRUE))
}

# The bulk effective sample sizes of a table of summary().
bulk_ess <- function(m) m[, intersect(c("ess_bulk", "ess"), colnames(m))[1]]

# The observations (the fit's own, or `newdata`) with the posterior mean of
# the curve (on the response scale, or the link scale), the limits of a
# credible or prediction interval and, where the response is known, the
# residual y - E(y). Prediction limits are exact for a Gaussian fit and
# quantiles of posterior_predict()'s draws (under `seed`) otherwise.
augment.monofit <- function(x, newdata = NULL,
                            interval = c("credible", "prediction"),
                            conf.level = 0.95,
                            type.predict = c("response", "link"),
                            seed = NULL, ...) {
  interval <- check_choice(interval, "interval", c("credible", "prediction"))
  type <- check_choice(type.predict, "type.predict", c("response", "link"))
  level <- check_prob(conf.level, "conf.level")
  check_seed(seed)
  fam <- fit_family(x)
  if (interval == "prediction" && type == "link" && fam$link != "identity")
    stop(sprintf("type.predict: prediction intervals are of new observations, on the response scale, not the %s link's",
                 fam$link), call. = FALSE)
  obs <- obs_data(x, newdata)
  out <- if (!is.null(newdata)) as.data.frame(newdata)
         else if (inherits(x, "monofit_model"))
           stats::setNames(data.frame(obs$y), x$names[["y"]])
         else stats::setNames(data.frame(obs$y, obs$x), x$names[c("y", "x")])
  # Gaussian prediction limits are exact for new observations of weight 1;
  # others (and a weighted fit's own observations) are simulated.
  simulate <- interval == "prediction" &&
    (fam$name != "gaussian" || !is.null(attr(obs$y, "weights")))
  p <- if (inherits(x, "monofit_model")) {
    at <- model_design_at(x, newdata)
    if (is.null(newdata)) at <- list(X = at$X[obs$rows, , drop = FALSE],
                                     offset = rep_len(at$offset, length(x$y))[obs$rows])
    predict_rows(x, at$X, if (simulate) "credible" else interval, level,
                 offset = at$offset, scale = type)
  } else predict_at(x, obs$x, interval, level)
  if (simulate) p[, c("lwr", "upr")] <- with_seed(seed, central_intervals(
    predict_draws(x, newdata), level))
  out$.fitted <- unname(p[, "fit"])
  out$.lower <- unname(p[, "lwr"])
  out$.upper <- unname(p[, "upr"])
  if (!is.null(obs$y)) {
    mean_y <- if (type == "response" || fam$link == "identity") out$.fitted
      else predict_rows(x, at$X, "none", level, offset = at$offset,
                        scale = "response")
    out$.resid <- as.double(obs$y) - mean_y
  }
  out
}

# Per group: the rows of each fitted group, led by the group's key. The curve
# is reported at the points the groups' table uses unless `at` says otherwise,
# so that the groups' rows line up.
tidy.monofit_groups <- function(x, effects = "fixed", at = NULL, ...) {
  if (is.null(at)) at <- .subset2(x, "at")
  per_group(x, function(fit) tidy.monofit(fit, effects = effects, at = at, ...))
}

# One row per group; a group whose fit failed has NA figures.
glance.monofit_groups <- function(x, ...) {
  tab <- .subset2(x, "table")
  rows <- per_group(x, function(fit) glance.monofit(fit, ...))
  out <- data.frame(group = tab$group, status = tab$status,
                    stringsAsFactors = FALSE)
  if (!nrow(rows)) return(out)
  figures <- rows[match(out$group, rows$group), -1L, drop = FALSE]
  out <- cbind(out, figures)
  rownames(out) <- NULL
  out
}

# Each group's warnings (summary()'s notes on convergence) say which group.
per_group <- function(x, fun) {
  fits <- .subset2(x, "fits")
  ok <- !vapply(fits, inherits, logical(1), what = "monofit_error")
  rows <- lapply(names(fits)[ok], function(key)
    withCallingHandlers(
      cbind(group = key, fun(fits[[key]]), stringsAsFactors = FALSE),
      warning = function(w) {
        warning(sprintf("group %s: %s", key, conditionMessage(w)), call. = FALSE)
        invokeRestart("muffleWarning")
      }))
  if (!length(rows)) return(data.frame(group = character(0)))
  out <- do.call(rbind, rows)
  rownames(out) <- NULL
  out
}
