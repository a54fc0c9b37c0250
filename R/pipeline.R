# The fit as a pipeline of stages, each a function of what the stages before
# it made:
#
#   check      the options (check_options), the family among them
#   family     the response as the family takes it (family_input)
#   terms      response, weights, offset, mono() terms, covariates (model_terms)
#   design     each term's basis and columns, the covariates' columns, and the
#              checks that they can be fitted (model_design)
#   method     which sampler (choose_method)
#   scaling    the map to the sampler's scale and back (new_scaling)
#   run        the chains (run_model)
#   collect    the draws, moved back to the scale of y (collect_draws)
#   fit        the fitted object (new_fit)
#
# A model the exact sampler was made for (one monotone curve, no covariates,
# weights or offset) goes the way it always has, so its fits repeat bit for
# bit; every other model is sampled by the engine (R/engine.R).

# The worker. `input` holds the data after missing values are handled
# (frame_input() or xy_input()); `standardise = FALSE` leaves y and the
# covariates on their own scale, for checks whose prior is stated there.
monofit_fit <- function(input, standardise = TRUE) {
  opts <- check_options(mget(names(fit_defaults), environment()))
  input <- family_input(input, opts$family)
  model <- model_terms(input, opts)
  model$family <- opts$family
  model$trials <- input$trials
  design <- model_design(model, opts)
  method <- choose_method(model, design, opts$method)
  S <- stored_draws(opts$iter, opts$thin, opts$burnin)
  if (S < 1)
    arg_error("iter, burnin, thin", "iter = %d, burnin = %d, thin = %d store no draw; store at least one",
              opts$iter, opts$burnin, opts$thin)
  scaling <- new_scaling(model, design, method, standardise)
  init_fun <- chain_init(opts$init, design, scaling, method)
  # Drawn only now, so that a call stopped by a check leaves R's generator
  # where it was; with it, set.seed() before the call makes the fit repeat.
  if (is.null(opts$seed)) opts$seed <- sample.int(.Machine$integer.max, 1L)
  runs <- run_model(model, design, scaling, method, opts, init_fun)
  draws <- family_draws(collect_draws(runs, scaling, sum(model$keep), design),
                        runs, model)
  family_fit(new_fit(model, design, scaling, method, opts, S, draws, runs),
             model)
}
formals(monofit_fit) <- c(alist(input = ), fit_defaults, alist(standardise = TRUE))

# check: the options, in the order a call has always been checked.
check_options <- function(o) {
  o$direction <- check_choice(o$direction, "direction", c("increasing", "decreasing"))
  o$basis <- check_choice(o$basis, "basis", basis_types)
  # The method is left open when not given: choose_method() picks it.
  if (!identical(o$method, eval(fit_defaults$method)))
    o$method <- check_choice(o$method, "method", c("exact", "fast"))
  check_flag(o$progress, "progress")
  o[c("iter", "burnin", "thin", "chains")] <-
    check_schedule(o$iter, o$burnin, o$thin, o$chains)
  chain_backend(o$cores)  # a count, a cluster or "future" (see R/chains.R)
  check_seed(o$seed)
  o$prior <- as_prior(o$prior)
  o$family <- resolve_family(o$family)
  o
}

# method: the fast engine by default, which gives the most effective samples
# per second; "exact" (isogibbs, the same bits on every build) on request,
# for the one monotone curve it was made for. Asked for anything more, it
# says what it cannot fit. "engine" is the fast engine of the general model,
# "fast" the same engine on the exact sampler's model.
choose_method <- function(model, design, method) {
  why <- exact_obstacle(model)
  if (identical(method, "exact") && !is.null(why))
    arg_error("method", "the exact sampler cannot fit %s; use method = \"fast\"", why)
  if (is.null(why)) {
    if (identical(method, "exact")) "exact" else "fast"
  } else "engine"
}

exact_obstacle <- function(model) {
  if (!is.null(model$family) && model$family$kind != "gaussian")
    return(sprintf("the %s family (it fits Gaussian responses only)",
                   model$family$name))
  mono <- model$mono
  ordinary <- model$covariates$names
  shaped <- vapply(mono, function(t) t$opts$shape != "monotone", NA)
  if (length(mono) > 1L) sprintf("more than one mono() term (%s)", mono[[2L]]$name)
  else if (length(ordinary)) sprintf("the covariate %s", ordinary[1L])
  else if (any(shaped)) sprintf("the %s shape of %s", mono[[1L]]$opts$shape,
                                mono[[1L]]$name)
  else if (!is.null(model$weights)) "weights"
  else if (!is.null(model$offset)) "an offset"
}

# scaling: one object for both directions. To the sampler: y less its
# offset and centre, divided by its scale (and for the exact sampler's
# decreasing curve multiplied by -1, so the curve it fits rises); each column
# less its mean over the data, times its sign (-1 for a decreasing term in the
# engine) and divided by its scale (a covariate's standard deviation; 1 for a
# term's columns, which rise by at most 1 already). Centred columns keep a
# term monotone but stop the intercept trading off against it, so both mix
# far better. Back (collect_draws, scale_init's inverse): the same map undone.
new_scaling <- function(model, design, method, standardise) {
  # Binomial and count responses reach the sampler as they are: the scale it
  # sees is the link's, where there is nothing to standardise.
  located <- location_family(model)
  standardise <- standardise && located
  y <- model$y[model$keep]
  if (located && !is.null(model$offset)) y <- y - model$offset[model$keep]
  X <- design$X
  r <- if (standardise) response_scaling(y) else list(center = 0, scale = 1)
  center <- r$center
  scale <- r$scale
  exact <- method != "engine"
  sign <- if (exact && model$mono[[1L]]$opts$direction == "decreasing") -1 else 1
  col_means <- colMeans(X)
  col_sign <- rep(1, ncol(X))
  col_scale <- rep(1, ncol(X))
  if (!exact) {
    for (t in model$mono)
      if (t$opts$direction == "decreasing") col_sign[design$term == t$index] <- -1
    z <- design$term == 0L
    if (standardise && any(z))
      col_scale[z] <- apply(X[, z, drop = FALSE], 2L, stats::sd)
  }
  structure(list(center = center, scale = scale, sign = sign,
                 col_means = col_means, col_sign = col_sign,
                 col_scale = col_scale,
                 shift = col_sign * col_means / col_scale),
            class = "monofit_scaling")
}

# The data on the sampler's scale.
scale_data <- function(s, model, design) {
  y <- model$y[model$keep]
  # the offset of a family on a link scale joins eta (engine_family())
  if (location_family(model) && !is.null(model$offset))
    y <- y - model$offset[model$keep]
  Xs <- centre_columns(design$X, s$col_means)
  f <- s$col_sign / s$col_scale
  if (any(f != 1)) Xs <- sweep(Xs, 2L, f, "*")
  list(y = s$sign * ((y - s$center) / s$scale), X = Xs)
}

# A chain's starting state given on the scale of y, on the sampler's scale.
scale_init <- function(s, user, st) {
  if (!is.null(user$coef))
    st$coef <- s$sign * s$col_sign * user$coef * s$col_scale / s$scale
  if (!is.null(user$intercept))
    st$intercept <- s$sign * (user$intercept - s$center) / s$scale +
      sum(st$coef * s$shift)
  if (!is.null(user$slab_var)) st$slab_var <- user$slab_var / s$scale^2
  if (!is.null(user$zero_prob)) st$zero_prob <- user$zero_prob
  st
}

# collect: the chains' draws stacked (chain 1 first) and moved to the scale
# of y. The reported intercept is the fit with every term at its lower
# boundary and every covariate at 0.
collect_draws <- function(runs, s, n, design) {
  stack <- function(name) do.call(rbind, lapply(runs, function(r) r[[name]]))
  cat_vec <- function(name) unlist(lapply(runs, `[[`, name), use.names = FALSE)
  # the engine returns one column per term, the exact sampler one value
  per_term <- function(name)
    if (is.matrix(runs[[1L]][[name]])) stack(name) else cat_vec(name)
  coef_std <- stack("coef")
  alpha_std <- cat_vec("intercept") - drop(coef_std %*% s$shift)
  f <- s$col_sign / s$col_scale
  coef <- s$sign * s$scale * (if (any(f != 1)) sweep(coef_std, 2L, f, "*") else coef_std)
  colnames(coef) <- colnames(design$X)
  zero <- stack("zero_flags") == 1L
  colnames(zero) <- colnames(coef)
  slab_var <- s$scale^2 * per_term("slab_var")
  zero_prob <- per_term("zero_prob")
  if (is.matrix(slab_var))
    colnames(slab_var) <- colnames(zero_prob) <- design$term_names
  list(
    alpha = s$center + s$sign * s$scale * alpha_std,
    coef = coef, zero = zero,
    sigma = s$scale * sqrt(cat_vec("noise_var")),
    slab_var = slab_var, zero_prob = zero_prob,
    # The sampler's deviance is on the standardised scale; the density of y
    # is that of the standardised value divided by `scale`.
    deviance = cat_vec("deviance") + 2 * n * log(s$scale),
    chain = rep(seq_along(runs), vapply(runs, function(r) length(r$intercept), 1L)))
}

# run: the chains, each from its start (chain_init()), on the sampler the
# method names, with its progress bar shown or diverted.
run_model <- function(model, design, scaling, method, opts, init_fun) {
  data <- scale_data(scaling, model, design)
  call_native <- if (method == "engine") {
    spec <- engine_model(data, design, opts$prior, model)
    function(st) engine_run(spec, opts$iter, opts$thin, opts$burnin, st)
  } else {
    function(st) isogibbs_run(data$y, data$X, opts$iter, opts$thin,
                              opts$burnin, st, opts$prior, method = method)
  }
  runs <- run_chains(function(i) {
    st <- init_fun(i)
    if (opts$progress) {
      out <- call_native(st)
      cat("\n")
    } else {
      utils::capture.output(out <- call_native(st))
    }
    out
  }, opts$chains, opts$seed, opts$cores, progress = opts$progress)
}

# The engine's view of the model (see R/engine.R).
engine_model <- function(data, design, prior, model) {
  K <- length(design$term_names)
  list(y = data$y, X = data$X,
       weights = if (!is.null(model$weights)) model$weights[model$keep],
       family = engine_family(model), term = design$term, K = K,
       prior = prior[c("intercept_mean", "intercept_var", "noise_shape",
                       "noise_rate", "slab_shape", "slab_rate", "zero_prob_a",
                       "zero_prob_b", "coef_var")])
}

# The starting state of chain i on the sampler's scale. `init` is NULL, a
# list (the same start for every chain) or a function of the chain number
# returning such a list; its values are on the scale of y (coef carries the
# sign of each term's direction). Missing entries are drawn from the chain's
# stream: the intercept, then each term's coefficients; covariates start at 0.
chain_init <- function(init, design, s, method) {
  if (!is.null(init) && !is.list(init) && !is.function(init))
    arg_error("init", "must be NULL, a list or a function(chain) returning a list")
  if (is.list(init)) check_init(init, design, s)
  if (is.function(init) && length(formals(args(init))) == 0)
    arg_error("init", "the function must take the chain number as its argument")
  M <- ncol(design$X)
  K <- length(design$term_names)
  engine <- method == "engine"
  function(i) {
    user <- if (is.function(init)) check_init(init(i), design, s) else init
    st <- if (engine) {
      coef <- numeric(M)
      a <- stats::rnorm(1)
      for (k in seq_len(K)) {
        j <- design$term == k
        coef[j] <- stats::rexp(sum(j), rate = sum(j))
      }
      list(intercept = a, coef = coef, slab_var = rep(1, K),
           zero_prob = rep(0.5, K))
    } else {
      list(intercept = stats::rnorm(1), coef = stats::rexp(M, rate = M),
           slab_var = 1, zero_prob = 0.5)
    }
    if (engine) {
      if (length(user$slab_var) == 1L) user$slab_var <- rep(user$slab_var, K)
      if (length(user$zero_prob) == 1L) user$zero_prob <- rep(user$zero_prob, K)
    }
    scale_init(s, user, st)
  }
}

check_init <- function(init, design, s) {
  if (!is.list(init))
    arg_error("init", "the function must return a list")
  bad <- setdiff(names(init), c("intercept", "coef", "slab_var", "zero_prob"))
  if (length(bad) || (length(init) && is.null(names(init))))
    arg_error("init", "unknown entries %s; use intercept, coef, slab_var, zero_prob",
              paste(bad, collapse = ", "))
  K <- length(design$term_names)
  terms <- if (K > 1L) sprintf("%d finite numbers (one per mono() term) or one", K)
           else "a single finite number"
  each <- function(v, nm, ok, what) {
    if (!is.numeric(v) || !length(v) %in% c(1L, max(K, 1L)) || any(!is.finite(v)))
      arg_error("init", "%s must be %s", nm, terms)
    if (!all(ok(v))) arg_error("init", "%s must %s", nm, what)
  }
  if (!is.null(init$intercept)) {
    v <- init$intercept
    if (!is.numeric(v) || length(v) != 1 || !is.finite(v))
      arg_error("init", "intercept must be a single finite number")
  }
  if (!is.null(init$slab_var))
    each(init$slab_var, "slab_var", function(v) v > 0, "be positive")
  if (!is.null(init$zero_prob))
    each(init$zero_prob, "zero_prob", function(v) v >= 0 & v <= 1, "lie in [0, 1]")
  if (!is.null(init$coef)) {
    cf <- init$coef
    M <- ncol(design$X)
    if (!is.numeric(cf) || length(cf) != M || any(!is.finite(cf)))
      arg_error("init", "coef must be %d finite numbers", M)
    # a coefficient of a term carries the sign of the term's direction
    sign <- s$sign * s$col_sign
    bad <- design$term > 0L & sign * cf < 0
    if (any(bad)) {
      down <- sign[which(bad)[1]] < 0
      arg_error("init", "coef must be %s for a %s fit",
                if (down) "<= 0" else ">= 0",
                if (down) "decreasing" else "increasing")
    }
  }
  init
}

# fit: the one constructor of a fitted object. A fit of the exact sampler's
# model keeps the layout it has always had (class "monofit"); a fit of the
# engine's model adds its terms and covariates (class "monofit_model", which
# inherits from "monofit").
new_fit <- function(model, design, scaling, method, opts, S, draws, runs) {
  # The sampler passes overflow on silently (an infinite noise variance
  # turns the coefficients into NaN); a fit must not carry it.
  nonfinite <- sum(!is.finite(c(draws$alpha, draws$coef, draws$sigma,
                                draws$slab_var, draws$zero_prob, draws$deviance)))
  if (nonfinite > 0)
    arg_error("prior, init", "%d stored values are not finite (the chain overflowed double precision); use less extreme prior or init values, or rescale y",
              nonfinite)
  schedule <- list(iter = opts$iter, burnin = opts$burnin, thin = opts$thin,
                   chains = opts$chains, draws = S, seed = opts$seed,
                   method = if (method == "engine") "fast" else method)
  state <- lapply(runs, `[[`, "state")
  if (method != "engine") {
    t <- model$mono[[1L]]
    fit <- list(
      x = t$x, y = model$y, names = model$names, direction = t$opts$direction,
      basis = design$specs[[1L]], scaling = scaling, prior = opts$prior,
      design = design$X, schedule = schedule, draws = draws, state = state,
      na.action = model$na_action)
    class(fit) <- "monofit"
    fit$fitted.values <- curve_mean(fit, design$X)
  } else {
    mono <- lapply(model$mono, function(t)
      list(label = t$label, var = t$var, column = t$column %||% t$var, plain = t$plain,
           direction = t$opts$direction, shape = t$opts$shape,
           spec = design$specs[[t$index]], cols = which(design$term == t$index),
           x = t$x))
    names(mono) <- design$term_names
    fit <- list(
      y = model$y, weights = model$weights, offset = model$offset,
      keep = model$keep, names = model$names, mono = mono,
      covariates = model$covariates[c("names", "contrasts", "xlevels")],
      scaling = scaling, prior = opts$prior, design = design$X_all,
      term = design$term, schedule = schedule, draws = draws, state = state,
      na.action = model$na_action)
    class(fit) <- c("monofit_model", "monofit")
    fit$fitted.values <- curve_mean(fit, design$X_all) +
      (if (is.null(model$offset)) 0 else model$offset)
  }
  fit$residuals <- model$y - fit$fitted.values
  names(fit$fitted.values) <- names(fit$residuals) <- model$rows
  fit
}
