# monofit(): y = alpha + f(x) + noise with f monotone, fitted by the native
# spike-and-slab Gibbs sampler on a monotone basis. Everything the user gives
# is checked here, before the native code sees it: the sampler trusts its
# caller and would turn bad input into NaN, a hang or a crash.

monofit <- function(x, ...) UseMethod("monofit")

# The options both methods hand to monofit_fit(), by name.
fit_options <- c("direction", "basis", "M", "knots", "boundary", "prior",
                 "iter", "burnin", "thin", "chains", "init", "seed", "cores",
                 "progress", "method")

no_extra_args <- function(..., fun = "monofit()") {
  if (...length()) {
    nm <- names(list(...))
    nm <- if (is.null(nm) || any(nm == "")) "an unnamed value" else
      paste(nm, collapse = ", ")
    stop(sprintf("...: %s is not an argument of %s", nm, fun), call. = FALSE)
  }
}

monofit.formula <- function(formula, data = NULL, subset, na.action,
                            direction = c("increasing", "decreasing"),
                            basis = c("ispline", "bernstein", "step"),
                            M = NULL, knots = NULL, boundary = NULL,
                            prior = monofit_prior(), iter = 4000L,
                            burnin = NULL, thin = 1L, chains = 2L,
                            init = NULL, seed = NULL,
                            cores = getOption("monofit.cores", 1L),
                            progress = interactive(),
                            method = c("exact", "fast"), ...) {
  no_extra_args(...)
  cl <- generic_call(match.call())
  mf <- match.call(expand.dots = FALSE)
  mf <- mf[c(1L, match(c("formula", "data", "subset", "na.action"),
                       names(mf), 0L))]
  mf[[1L]] <- quote(stats::model.frame)
  mf <- tryCatch(eval(mf, parent.frame()), error = function(e) {
    if (grepl("missing values", conditionMessage(e)))
      stop("na.action: ", conditionMessage(e), " (x or y has NA values)",
           call. = FALSE)
    stop(e)
  })
  tt <- attr(mf, "terms")
  if (attr(tt, "response") != 1L || ncol(mf) != 2L)
    stop("formula: must be of the form y ~ x, with one response and one predictor",
         call. = FALSE)
  if (attr(tt, "intercept") != 1L)
    stop("formula: the intercept cannot be removed; the curve always has one",
         call. = FALSE)
  x <- mf[[2L]]
  y <- mf[[1L]]
  tc <- time_class(x)
  x <- as_predictor(x, sprintf("formula: the predictor %s", names(mf)[2L]))
  check_variable(y, sprintf("formula: the response %s", names(mf)[1L]))
  fit <- do.call(monofit_fit, c(list(as.double(x), as.double(y)),
                                mget(fit_options, environment()),
                                list(na_action = attr(mf, "na.action"),
                                     names = c(x = names(mf)[2L],
                                               y = names(mf)[1L]),
                                     rows = rownames(mf))))
  fit$call <- cl
  fit$terms <- tt
  fit$time_class <- tc
  fit
}

# data |> monofit(y ~ x): the data frame arrives first. The fit is made, and
# its call kept, as monofit(formula, data = <the data>, ...).
monofit.data.frame <- function(x, formula, ...) {
  if (missing(formula) || !inherits(formula, "formula"))
    stop("formula: a data frame comes first only with a formula after it, as in data |> monofit(y ~ x)",
         call. = FALSE)
  cl <- as.list(match.call())[-1L]
  rest <- cl[setdiff(names(cl), c("x", "formula"))]
  eval(as.call(c(list(quote(monofit), formula = cl$formula, data = cl$x), rest)),
       parent.frame())
}

monofit.default <- function(x, y, direction = c("increasing", "decreasing"),
                            basis = c("ispline", "bernstein", "step"),
                            M = NULL, knots = NULL, boundary = NULL,
                            prior = monofit_prior(), iter = 4000L,
                            burnin = NULL, thin = 1L, chains = 2L,
                            init = NULL, seed = NULL,
                            cores = getOption("monofit.cores", 1L),
                            progress = interactive(),
                            method = c("exact", "fast"), na.action, ...) {
  no_extra_args(...)
  cl <- generic_call(match.call())
  if (missing(y)) stop("y: is missing; call monofit(x, y) or monofit(y ~ x, data)",
                       call. = FALSE)
  tc <- time_class(x)
  x <- as_predictor(x, "x:")
  check_variable(y, "y:")
  if (length(x) != length(y))
    stop(sprintf("x, y: lengths differ (%d and %d)", length(x), length(y)),
         call. = FALSE)
  if (missing(na.action)) na.action <- getOption("na.action", "na.omit")
  na.action <- match.fun(na.action)
  df <- tryCatch(na.action(data.frame(x = as.double(x), y = as.double(y))),
                 error = function(e)
                   stop("na.action: ", conditionMessage(e),
                        " (x or y has NA values)", call. = FALSE))
  fit <- do.call(monofit_fit, c(list(df$x, df$y),
                                mget(fit_options, environment()),
                                list(na_action = attr(df, "na.action"),
                                     names = c(x = "x", y = "y"),
                                     rows = rownames(df))))
  fit$call <- cl
  fit$time_class <- tc
  fit
}

# The worker behind both methods: x and y are plain doubles of equal length
# with missing values already handled.
monofit_fit <- function(x, y, direction = c("increasing", "decreasing"),
                        basis = c("ispline", "bernstein", "step"),
                        M = NULL, knots = NULL, boundary = NULL,
                        prior = monofit_prior(), iter = 4000L,
                        burnin = NULL, thin = 1L, chains = 2L,
                        init = NULL, seed = NULL,
                        cores = getOption("monofit.cores", 1L),
                        progress = interactive(), method = c("exact", "fast"),
                        na_action = NULL, names = c(x = "x", y = "y"),
                        rows = NULL) {
  direction <- check_choice(direction, "direction",
                            c("increasing", "decreasing"))
  basis <- check_choice(basis, "basis", basis_types)
  method <- check_choice(method, "method", c("exact", "fast"))
  check_flag(progress, "progress")
  iter <- check_count(iter, "iter", min = 1)
  if (iter > 21474836L)
    stop(sprintf("iter: at most 21474836 sweeps per chain (the progress bar counts in 32-bit integers), not %d",
                 iter), call. = FALSE)
  burnin <- if (is.null(burnin)) iter %/% 2L else check_count(burnin, "burnin", min = 0)
  thin <- check_count(thin, "thin", min = 1)
  chains <- check_count(chains, "chains", min = 1)
  chain_backend(cores)  # a count, a cluster or "future" (see R/chains.R)
  check_seed(seed)
  prior <- as_prior(prior)

  if (any(is.infinite(x)))
    stop(sprintf("x: %d infinite value(s); remove them or make them NA",
                 sum(is.infinite(x))), call. = FALSE)
  if (any(is.infinite(y)))
    stop(sprintf("y: %d infinite value(s); remove them or make them NA",
                 sum(is.infinite(y))), call. = FALSE)
  if (anyNA(x) || anyNA(y))
    stop("na.action: left missing values in x or y; use na.omit or na.exclude",
         call. = FALSE)
  n <- length(y)
  if (n < 3)
    stop(sprintf("y: %d observation(s)%s; at least 3 are needed", n,
                 if (length(na_action))
                   sprintf(" after removing %d with missing values", length(na_action))
                 else ""), call. = FALSE)
  if (all(x == x[1]))
    stop("x: is constant, so no curve in x can be fitted", call. = FALSE)

  spec <- basis_spec(x, basis, M, knots, boundary)
  X <- basis_matrix(spec, x)
  check_design(X, if (!is.null(knots)) "knots"
                  else if (!is.null(boundary)) "boundary" else "M")
  M <- spec$M

  S <- stored_draws(iter, thin, burnin)
  if (S < 1)
    stop(sprintf("burnin, thin: iter = %d, burnin = %d, thin = %d store no draw; store at least one",
                 iter, burnin, thin), call. = FALSE)
  check_memory(S, M, chains)

  # Standardise y; a decreasing fit is an increasing fit of -y.
  center <- mean(y)
  scale <- stats::sd(y)
  if (!is.finite(center) || !is.finite(scale))
    stop("y: too large to standardise (its mean or standard deviation overflows double precision); rescale y",
         call. = FALSE)
  if (!(scale > 0)) scale <- 1
  sign <- if (direction == "increasing") 1 else -1
  ys <- sign * ((y - center) / scale)
  # The sampler sees each column less its mean over the data: the columns
  # still rise with x, so non-negative coefficients still give a monotone
  # curve, but the intercept becomes the mean level and no longer trades off
  # against the coefficients, which lets both mix far better. The reported
  # intercept is moved back to the curve's value at the lower boundary.
  col_means <- colMeans(X)
  Xc <- sweep(X, 2L, col_means)
  to_std <- list(center = center, scale = scale, sign = sign,
                 col_means = col_means)

  init_fun <- chain_init(init, M, to_std)
  # Drawn only now, so that a call stopped by a check leaves R's generator
  # where it was; with it, set.seed() before the call makes the fit repeat.
  if (is.null(seed)) seed <- sample.int(.Machine$integer.max, 1L)
  call_native <- function(st)
    isogibbs_run(ys, Xc, iter, thin, burnin, st, prior, method = method)
  runs <- run_chains(function(i) {
    st <- init_fun(i)
    if (progress) {
      out <- call_native(st)
      cat("\n")
    } else {
      utils::capture.output(out <- call_native(st))
    }
    out
  }, chains, seed, cores, progress = progress)

  draws <- collect_draws(runs, to_std, n)
  # The sampler passes overflow on silently (an infinite noise variance
  # turns the coefficients into NaN); a fit must not carry it.
  nonfinite <- sum(!is.finite(c(draws$alpha, draws$coef, draws$sigma,
                                draws$slab_var, draws$zero_prob, draws$deviance)))
  if (nonfinite > 0)
    stop(sprintf("prior, init: %d stored values are not finite (the chain overflowed double precision); use less extreme prior or init values, or rescale y",
                 nonfinite), call. = FALSE)
  fit <- list(
    x = x, y = y, names = names, direction = direction, basis = spec,
    scaling = to_std, prior = prior, design = X,
    schedule = list(iter = iter, burnin = burnin, thin = thin,
                    chains = chains, draws = S, seed = seed, method = method),
    draws = draws, state = lapply(runs, `[[`, "state"),
    na.action = na_action)
  class(fit) <- "monofit"
  fit$fitted.values <- curve_mean(fit, X)
  fit$residuals <- y - fit$fitted.values
  names(fit$fitted.values) <- names(fit$residuals) <- rows
  fit
}

# Stacks the chains' draws (chain 1 first) and moves them to the scale of y.
collect_draws <- function(runs, s, n) {
  stack <- function(name) do.call(rbind, lapply(runs, function(r) r[[name]]))
  cat_vec <- function(name) unlist(lapply(runs, `[[`, name), use.names = FALSE)
  coef_std <- stack("coef")
  alpha_std <- cat_vec("intercept") - drop(coef_std %*% s$col_means)
  coef <- s$sign * s$scale * coef_std
  colnames(coef) <- paste0("b", seq_len(ncol(coef)))
  zero <- stack("zero_flags") == 1L
  colnames(zero) <- colnames(coef)
  list(
    alpha = s$center + s$sign * s$scale * alpha_std,
    coef = coef, zero = zero,
    sigma = s$scale * sqrt(cat_vec("noise_var")),
    slab_var = s$scale^2 * cat_vec("slab_var"),
    zero_prob = cat_vec("zero_prob"),
    # The sampler's deviance is on the standardised scale; the density of y
    # is that of the standardised value divided by `scale`.
    deviance = cat_vec("deviance") + 2 * n * log(s$scale),
    chain = rep(seq_along(runs), vapply(runs, function(r) length(r$intercept), 1L)))
}

# The starting state of chain i on the standardised scale. `init` is NULL, a
# list (the same start for every chain) or a function of the chain number
# returning such a list; its values are on the scale of y (coef carries the
# sign of the direction). Missing entries are drawn from the chain's stream.
chain_init <- function(init, M, s) {
  if (!is.null(init) && !is.list(init) && !is.function(init))
    stop("init: must be NULL, a list or a function(chain) returning a list",
         call. = FALSE)
  if (is.list(init)) check_init(init, M, s)
  if (is.function(init) && length(formals(args(init))) == 0)
    stop("init: the function must take the chain number as its argument",
         call. = FALSE)
  function(i) {
    user <- if (is.function(init)) check_init(init(i), M, s) else init
    st <- list(intercept = stats::rnorm(1), coef = stats::rexp(M, rate = M),
               slab_var = 1, zero_prob = 0.5)
    if (!is.null(user$coef)) st$coef <- s$sign * user$coef / s$scale
    if (!is.null(user$intercept))
      st$intercept <- s$sign * (user$intercept - s$center) / s$scale +
        sum(st$coef * s$col_means)
    if (!is.null(user$slab_var)) st$slab_var <- user$slab_var / s$scale^2
    if (!is.null(user$zero_prob)) st$zero_prob <- user$zero_prob
    st
  }
}

check_init <- function(init, M, s) {
  if (!is.list(init))
    stop("init: the function must return a list", call. = FALSE)
  bad <- setdiff(names(init), c("intercept", "coef", "slab_var", "zero_prob"))
  if (length(bad) || (length(init) && is.null(names(init))))
    stop(sprintf("init: unknown entries %s; use intercept, coef, slab_var, zero_prob",
                 paste(bad, collapse = ", ")), call. = FALSE)
  one <- function(v, nm) {
    if (!is.numeric(v) || length(v) != 1 || !is.finite(v))
      stop(sprintf("init: %s must be a single finite number", nm), call. = FALSE)
  }
  if (!is.null(init$intercept)) one(init$intercept, "intercept")
  if (!is.null(init$slab_var)) {
    one(init$slab_var, "slab_var")
    if (init$slab_var <= 0) stop("init: slab_var must be positive", call. = FALSE)
  }
  if (!is.null(init$zero_prob)) {
    one(init$zero_prob, "zero_prob")
    if (init$zero_prob < 0 || init$zero_prob > 1)
      stop("init: zero_prob must lie in [0, 1]", call. = FALSE)
  }
  if (!is.null(init$coef)) {
    cf <- init$coef
    if (!is.numeric(cf) || length(cf) != M || any(!is.finite(cf)))
      stop(sprintf("init: coef must be %d finite numbers", M), call. = FALSE)
    if (any(s$sign * cf < 0))
      stop(sprintf("init: coef must be %s for a %s fit",
                   if (s$sign > 0) ">= 0" else "<= 0",
                   if (s$sign > 0) "increasing" else "decreasing"), call. = FALSE)
  }
  init
}

# The stored draws of one chain are handed over as R vectors of S * M values,
# which .C cannot pass beyond 2^31 - 1 elements; the whole fit holds about
# three copies while it is assembled.
check_memory <- function(S, M, chains) {
  if (S * M > .Machine$integer.max)
    stop(sprintf("iter, thin: %.0f stored draws of %d coefficients exceed the 2^31 - 1 values one chain can return; raise thin or lower iter",
                 S, M), call. = FALSE)
  need <- 3 * chains * S * (12 * M + 48)
  avail <- available_memory()
  if (!is.na(avail) && need > avail)
    stop(sprintf("iter, thin: the stored draws need about %.1f GB, more than the %.1f GB of memory available; raise thin or lower iter",
                 need / 2^30, avail / 2^30), call. = FALSE)
}

available_memory <- function() {
  info <- tryCatch(readLines("/proc/meminfo", warn = FALSE),
                   error = function(e) character(0), warning = function(w) character(0))
  line <- grep("^MemAvailable:", info, value = TRUE)
  if (!length(line)) return(NA_real_)
  as.numeric(gsub("[^0-9]", "", line)) * 1024
}

check_count <- function(v, name, min) {
  if (!is.numeric(v) || length(v) != 1 || !is.finite(v) || v != round(v))
    stop(sprintf("%s: must be a single whole number", name), call. = FALSE)
  if (v < min)
    stop(sprintf("%s: must be at least %d, not %g", name, min, v), call. = FALSE)
  if (v > .Machine$integer.max)
    stop(sprintf("%s: must be at most %d", name, .Machine$integer.max), call. = FALSE)
  as.integer(v)
}

check_flag <- function(v, name) {
  if (!is.logical(v) || length(v) != 1 || is.na(v))
    stop(sprintf("%s: must be TRUE or FALSE", name), call. = FALSE)
}

check_seed <- function(seed) {
  if (!is.null(seed) && (!is.numeric(seed) || length(seed) != 1 ||
                          !is.finite(seed) || seed != round(seed) ||
                          abs(seed) > .Machine$integer.max))
    stop("seed: must be NULL or a single whole number", call. = FALSE)
}

# match.arg() without its anonymous message: the error names the argument.
# A unique abbreviation is taken, as match.arg() takes it; `aliases` maps
# further accepted names onto choices.
check_choice <- function(v, name, choices, aliases = NULL) {
  if (identical(v, choices)) return(choices[1])
  known <- c(choices, names(aliases))
  i <- if (is.character(v) && length(v) == 1 && !is.na(v)) pmatch(v, known) else NA
  if (is.na(i))
    stop(sprintf("%s: must be one of %s", name,
                 paste0("\"", known, "\"", collapse = ", ")), call. = FALSE)
  if (i > length(choices)) aliases[[known[i]]] else choices[i]
}

# The call as the user would write it, monofit(...) rather than the method,
# so that update() and eval() dispatch again.
generic_call <- function(cl) {
  cl[[1L]] <- quote(monofit)
  cl
}
