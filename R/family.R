# Response families. The sampler fits every family on the scale of its
# linear predictor eta = alpha + sum of the terms:
#   gaussian  y ~ N(eta, sigma^2 / w)
#   student   y ~ eta + sigma t_df / sqrt(w), df fixed or sampled
#   binomial  successes ~ Bin(trials, linkinv(eta)), probit or logit link
#   negbin    counts ~ negative binomial with mean exp(eta) and size r
# Gaussian and Student-t responses are standardised like today's y; the
# others reach the sampler as they are (eta is then on the link scale).
#
# A fitted family (fit$family) is the list fit_family() returns: name,
# link, linkinv, log_lik(y, eta, object, ids), rng(eta, object, ids), plus
# what residuals() needs (variance, unit deviance).

student <- function(df = NULL, df_prior = c(2, 0.1)) {
  if (!is.null(df) && (!is.numeric(df) || length(df) != 1 || !is.finite(df) ||
                       df <= 0))
    stop("df: must be NULL (sampled) or a single positive number", call. = FALSE)
  if (!is.numeric(df_prior) || length(df_prior) != 2 ||
      any(!is.finite(df_prior)) || any(df_prior <= 0))
    stop("df_prior: must be two positive numbers, the shape and rate of the gamma prior of df",
         call. = FALSE)
  structure(list(family = "student", link = "identity",
                 df = if (!is.null(df)) as.double(df),
                 df_prior = as.double(df_prior)),
            class = c("monofit_family", "family"))
}

negbin <- function(size) {
  if (missing(size) || !is.numeric(size) || length(size) != 1 ||
      !is.finite(size) || size < 1 || size != round(size))
    stop("size: must be a single whole number >= 1 (the negative binomial's size; its variance is mu + mu^2 / size)",
         call. = FALSE)
  structure(list(family = "negbin", link = "log", size = as.double(size)),
            class = c("monofit_family", "family"))
}

print.monofit_family <- function(x, ...) {
  extra <- switch(x$family,
    student = if (is.null(x$df))
      sprintf("df sampled, prior gamma(%g, rate %g)", x$df_prior[1], x$df_prior[2])
      else sprintf("df = %g", x$df),
    negbin = sprintf("size = %g", x$size))
  cat(sprintf("Family: %s (%s link; %s)\n", x$family, x$link, extra))
  invisible(x)
}

family_names <- c("gaussian", "student", "binomial", "negbin")

# What the fit needs of `family`: its name, its link and the sampler's kind.
# Takes a family object (gaussian(), binomial(link = ), student(), negbin()),
# a function that makes one, or a name.
resolve_family <- function(family) {
  if (is.function(family)) family <- tryCatch(family(), error = function(e)
    stop("family: ", conditionMessage(e), call. = FALSE))
  if (is.character(family) && length(family) == 1 && !is.na(family)) {
    if (family == "negbin")
      stop("family: negbin needs its size; use negbin(size = )", call. = FALSE)
    if (family %in% family_names)
      family <- get(family, mode = "function",
                    envir = asNamespace("monofit"))()
  }
  if (!inherits(family, "family"))
    stop(sprintf("family: must be one of %s, a family object such as binomial(link = \"logit\"), or its name",
                 paste0(family_names, "()", collapse = ", ")), call. = FALSE)
  name <- family$family
  link <- family$link
  if (name == "poisson")
    stop("family: poisson is not supported; fit counts with negbin(size = ), whose large sizes come close to it",
         call. = FALSE)
  if (!name %in% family_names)
    stop(sprintf("family: %s is not supported; use one of %s", name,
                 paste(family_names, collapse = ", ")), call. = FALSE)
  links <- switch(name, gaussian = "identity", student = "identity",
                  binomial = c("probit", "logit"), negbin = "log")
  if (!link %in% links)
    stop(sprintf("family: the %s family takes the %s link, not %s", name,
                 paste0("\"", links, "\"", collapse = " or "), link),
         call. = FALSE)
  kind <- if (name == "binomial") link else name
  list(name = name, link = link, kind = kind,
       df = family$df, df_prior = family$df_prior, size = family$size)
}

# family: the response as the family takes it, before the terms stage
# checks it. A binomial response becomes its successes (input$y) and trials
# (input$trials), so that the weights given with proportions are trials, not
# prior weights. Its errors name the response as the user gave it: y of
# monofit(x, y), else the formula's response.
family_input <- function(input, fam) {
  what <- if (is.null(input$frame)) "y: the response"
          else sprintf("formula: the response %s", input$names[["y"]])
  resp <- family_response(fam, input$y, input$weights, what)
  input$y <- as.double(resp$y)
  # kept as NULL entries: `$` would otherwise match weights_given
  input["trials"] <- list(resp$trials)
  input["weights"] <- list(resp$weights)
  input$weights_given <- !is.null(resp$weights)
  input
}

# The response of `fam` after na.action: `y` the values (successes for
# binomial), `trials` (binomial) and `weights` the prior weights left for
# the Gaussian sweep. `y` arrives as a vector (logical or a factor, as glm
# takes it, for 0/1 outcomes) or,
# for binomial, a two-column matrix of successes and failures. `what` leads
# each error ("y: the response" or "formula: the response <name>").
family_response <- function(fam, y, weights = NULL, what = "y: the response") {
  whole <- function(v) all(abs(v - round(v)) <= 1e-7 * pmax(1, abs(v)))
  fail <- function(fmt, ...) stop(paste(what, sprintf(fmt, ...)), call. = FALSE)
  first <- function(v) format(v[1], digits = 4)
  if (fam$name != "binomial") {
    if (is.matrix(y))
      fail("must be a numeric vector (a two-column response is binomial's, not %s's)",
           fam$name)
    check_variable(y, what)
    if (fam$name == "negbin") {
      neg <- which(y < 0)
      if (length(neg))
        fail("must be counts 0, 1, 2, ... for the negbin family; %d value(s) are negative, the first %s",
             length(neg), first(y[neg]))
      ok <- is.finite(y)
      if (!whole(y[ok]))
        fail("must be counts 0, 1, 2, ... for the negbin family, not %s",
             first(y[ok][abs(y[ok] - round(y[ok])) > 1e-7 * pmax(1, abs(y[ok]))]))
      if (!is.null(weights))
        stop("weights: not supported with the negbin family", call. = FALSE)
      return(list(y = round(y), trials = NULL, weights = NULL))
    }
    return(list(y = y, trials = NULL, weights = weights))
  }
  if (is.matrix(y)) {
    if (ncol(y) != 2 || !is.numeric(y))
      fail("of the binomial family as a matrix must have two numeric columns, successes and failures")
    if (!is.null(weights))
      stop("weights: cbind(successes, failures) already gives the trials; drop weights",
           call. = FALSE)
    ok <- is.finite(y)
    bad <- ok & (y < 0 | abs(y - round(y)) > 1e-7 * pmax(1, abs(y)))
    if (any(bad))
      fail("must hold whole numbers >= 0 of successes and failures, not %s",
           first(y[bad]))
    trials <- round(y[, 1] + y[, 2])
    if (any(trials == 0, na.rm = TRUE))
      fail("has %d row(s) with no trials (successes + failures = 0)",
           sum(trials == 0, na.rm = TRUE))
    return(list(y = round(y[, 1]), trials = trials, weights = NULL))
  }
  if (is.logical(y)) y <- as.double(y)
  # as glm(): the first level is a failure, every other a success
  if (is.factor(y)) y <- as.double(as.integer(y) != 1L)
  if (!is.numeric(y) || !is.null(dim(y)))
    fail("of the binomial family must be 0/1, proportions with weights = trials, or cbind(successes, failures)")
  ok <- is.finite(y)
  if (is.null(weights)) {
    bad <- ok & y != 0 & y != 1
    if (any(bad))
      fail("of the binomial family without weights must be 0 or 1, not %s (give proportions with weights = trials, or cbind(successes, failures))",
           first(y[bad]))
    return(list(y = y, trials = rep(1, length(y)), weights = NULL))
  }
  if (any(y[ok] < 0 | y[ok] > 1))
    fail("of the binomial family with weights = trials must be proportions in [0, 1], not %s",
         first(y[ok][y[ok] < 0 | y[ok] > 1]))
  if (any(weights == 0) || !whole(weights))
    stop("weights: with proportions, weights are the trials: positive whole numbers",
         call. = FALSE)
  s <- (y * weights)[ok]
  if (!whole(s)) {
    lead <- if (identical(what, "y: the response")) "y, weights: y" else what
    stop(sprintf("%s times weights (the successes) must be whole numbers, not %s",
                 lead, first(s[abs(s - round(s)) > 1e-7 * pmax(1, abs(s))])),
         call. = FALSE)
  }
  list(y = round(y * weights), trials = round(weights), weights = NULL)
}

# Whether the family is a location family on the scale of y (gaussian,
# student): its y is standardised and its offset subtracted from y.
location_family <- function(model)
  is.null(model$family) || model$family$kind %in% c("gaussian", "student")

# model$family of the engine (ENGINE_CONTRACT.md). The negative binomial's
# sampler has mean size * exp(eta + offset), so its offset carries -log(size)
# and eta stays the log mean.
engine_family <- function(model) {
  fam <- model$family
  keep <- model$keep
  off <- if (!is.null(model$offset)) model$offset[keep]
  switch(fam$kind,
    gaussian = NULL,
    student = list(name = "student",
                   df = if (is.null(fam$df)) 4 else fam$df,
                   sample_df = is.null(fam$df), df_prior = fam$df_prior),
    probit = , logit = list(name = fam$kind, trials = model$trials[keep],
                            offset = off),
    negbin = list(name = "negbin", size = fam$size,
                  offset = (if (is.null(off)) 0 else off) - log(fam$size) +
                    numeric(sum(keep))))
}

# collect, for a family: the sampled df (student) and each observation's
# posterior mean latent precision (student: far below 1 marks an outlier);
# no sigma where the family has none.
family_draws <- function(draws, runs, model) {
  fam <- model$family
  if (fam$kind == "student" && is.null(fam$df))
    draws$df <- unlist(lapply(runs, `[[`, "df"), use.names = FALSE)
  if (fam$kind == "student") {
    precision <- rep(NA_real_, length(model$keep))
    precision[model$keep] <- Reduce(`+`, lapply(runs, `[[`, "latent_sum")) /
      length(draws$alpha)
    draws$precision <- precision
  }
  if (!fam$kind %in% c("gaussian", "student")) draws$sigma <- NULL
  draws
}

# fit, for a family: the fitted family; the Student-t latent precisions
# (fit$precision, one per observation); a binomial fit's y as observed
# proportions with their trials, as glm keeps them; fitted values as the
# posterior mean of the response's mean.
family_fit <- function(fit, model) {
  fam <- model$family
  if (fam$kind == "gaussian") return(fit)
  fit$family <- fitted_family(fam)
  fit$precision <- fit$draws$precision
  fit$draws$precision <- NULL
  if (fam$name == "binomial") {
    fit$trials <- model$trials
    fit$y <- model$y / model$trials
  }
  off <- if (is.null(model$offset)) 0 else model$offset
  fit$linear.predictors <- curve_mean(fit, fit$design) + off
  fit$fitted.values <- predict_rows(fit, fit$design, "none", 0.95, off,
                                    scale = "response")
  fit$residuals <- fit$y - fit$fitted.values
  fit
}

# -2 log-likelihood at the posterior mean of the linear predictor (and of
# sigma^2 and df), for DIC and logLik().
family_deviance_at_mean <- function(object) {
  keep <- object$keep %||% TRUE
  eta <- matrix(object$linear.predictors[keep], 1L)
  d <- object$draws
  point <- list(draws = list(sigma = sqrt(mean(d$sigma^2)),
                             df = if (!is.null(d$df)) mean(d$df)),
                trials = object$trials[keep])
  y <- obs_data(object)$y
  -2 * sum(object$family$log_lik(y, eta, point, 1L))
}

# "Family: binomial (logit link)", with df or size where the family has one.
family_label <- function(fam) {
  extra <- switch(fam$name,
    student = if (is.null(fam$df)) "; df sampled" else sprintf("; df = %g", fam$df),
    negbin = sprintf("; size = %g", fam$size), "")
  sprintf("Family: %s (%s link%s)", fam$name, fam$link, extra)
}

# ", sigma 0.31, df 4.2": the posterior means of the family's parameters.
family_estimates <- function(d) {
  f <- function(nm, v) if (is.null(v)) "" else
    sprintf(", %s %s", nm, format(mean(v), digits = 4))
  paste0(f("sigma", d$sigma), f("df", d$df))
}

# Residuals of a family's fit, as glm defines them, at the posterior mean
# of the response's mean mu (and of the linear predictor for "working"):
# response y - mu; working (y - mu) / (dmu/deta); pearson (y - mu) /
# sqrt(V(mu) / m); deviance sign(y - mu) sqrt(m d(y, mu)), with m the
# trials of a binomial proportion (else the prior weight) and d the
# family's unit deviance.
family_residuals <- function(object, type) {
  fam <- object$family
  y <- object$y
  mu <- object$fitted.values
  m <- object$trials %||% object$weights %||% rep(1, length(y))
  eta <- object$linear.predictors
  switch(type,
    response = y - mu,
    working = (y - mu) / switch(fam$link, identity = 1,
                                probit = stats::dnorm(eta),
                                logit = stats::dlogis(eta), log = exp(eta)),
    pearson = (y - mu) / sqrt(fam$variance(mu, object) / m),
    deviance = sign(y - mu) * sqrt(pmax(m * fam$unit_dev(y, mu, object), 0)))
}

# The fitted family: inverse link, log density, random draws, variance and
# unit deviance. A binomial fit keeps y as the observed proportions and
# object$trials as their trials, as glm does; a binomial response of newdata
# carries its trials as attr(y, "trials") (see obs_trials()). New
# observations drawn at the training points have the training trials, at
# other points one trial each.
fitted_family <- function(fam) {
  linkinv <- switch(fam$link, identity = function(eta) eta,
                    probit = stats::pnorm, logit = stats::plogis, log = exp)
  sigma_of <- function(object, ids) object$draws$sigma[ids]
  df_of <- function(object, ids) {
    if (!is.null(object$draws$df)) object$draws$df[ids]
    else rep(fam$df, length(ids))
  }
  # y, eta: draws x points (y repeated down the rows); a per-draw parameter
  # runs down the rows too, which is how R recycles a vector of length S.
  rowwise <- function(y, eta) matrix(y, nrow(eta), ncol(eta), byrow = TRUE)
  fam_fun <- switch(fam$kind,
    student = list(
      # prior weights, when y carries them, divide the scale's square
      log_lik = function(y, eta, object, ids) {
        s <- matrix(sigma_of(object, ids), nrow(eta), ncol(eta))
        w <- attr(y, "weights")
        if (!is.null(w)) s <- sweep(s, 2L, sqrt(w), "/")
        stats::dt((rowwise(y, eta) - eta) / s, df_of(object, ids), log = TRUE) - log(s)
      },
      rng = function(eta, object, ids)
        eta + sigma_of(object, ids) *
          matrix(stats::rt(length(eta), rep_len(df_of(object, ids), length(eta))),
                 nrow(eta)),
      variance = function(mu, object) rep(1, length(mu)),
      unit_dev = function(y, mu, object) {
        s <- mean(object$draws$sigma)
        nu <- mean(df_of(object, seq_along(object$draws$sigma)))
        s^2 * (nu + 1) * log1p((y - mu)^2 / (nu * s^2))
      }),
    probit = , logit = list(
      log_lik = function(y, eta, object, ids) {
        n <- obs_trials(y, object)
        stats::dbinom(rowwise(round(y * n), eta), rowwise(n, eta), linkinv(eta),
                      log = TRUE)
      },
      rng = function(eta, object, ids) {
        n <- if (ncol(eta) == length(object$trials)) object$trials else 1
        matrix(stats::rbinom(length(eta), rowwise(n, eta), linkinv(eta)),
               nrow(eta))
      },
      variance = function(mu, object) mu * (1 - mu),
      unit_dev = function(y, mu, object)
        2 * (ylogy(y, mu) + ylogy(1 - y, 1 - mu))),
    negbin = list(
      log_lik = function(y, eta, object, ids)
        stats::dnbinom(rowwise(y, eta), size = fam$size, mu = exp(eta), log = TRUE),
      rng = function(eta, object, ids)
        matrix(stats::rnbinom(length(eta), size = fam$size, mu = exp(eta)), nrow(eta)),
      variance = function(mu, object) mu + mu^2 / fam$size,
      unit_dev = function(y, mu, object) {
        r <- fam$size
        2 * (ylogy(y, mu) - (y + r) * log((y + r) / (mu + r)))
      }))
  c(list(name = fam$name, link = fam$link, kind = fam$kind, linkinv = linkinv,
         df = fam$df, df_prior = fam$df_prior, size = fam$size),
    fam_fun)
}

# The trials of binomial proportions y: their own, those of the fit's data
# when y is the fit's response, else one each.
obs_trials <- function(y, object) {
  n <- attr(y, "trials")
  if (!is.null(n)) return(n)
  if (length(y) == length(object$trials)) object$trials else rep(1, length(y))
}


# The binomial response of newdata as the fit's y: proportions carrying
# their trials, from 0/1 values (logical too) or cbind(successes, failures).
binomial_new_response <- function(y) {
  if (is.logical(y)) y <- as.double(y)
  if (!is.numeric(y))
    stop("newdata: the response must be 0/1 or cbind(successes, failures)",
         call. = FALSE)
  if (is.matrix(y) && ncol(y) == 2L) {
    n <- y[, 1] + y[, 2]
    return(structure(y[, 1] / n, trials = n))
  }
  structure(as.double(y), trials = rep(1, length(y)))
}

# y log(y / mu), 0 at y = 0
ylogy <- function(y, mu) ifelse(y > 0, y * log(y / mu), 0)
