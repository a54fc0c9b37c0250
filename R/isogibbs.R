# The one place that calls the native sampler. `X` is the n x M design with
# one row per observation; the sampler reads it row after row, which in R's
# column-major storage is t(X). Every argument is coerced here, so the native
# code receives exactly the types its registration declares.

stored_draws <- function(n_iter, thin, burnin) {
  b <- min(max(burnin, 0), n_iter)
  n_iter %/% thin - b %/% thin
}

# One chain. `init` holds coef, slab_var, zero_prob, intercept; `prior` the
# eight hyper-parameters (see monofit_prior()). Returns the stored draws and
# the final state. Callers validate; this checks only what would make the
# native call unsafe.
#
# `method`: "exact" (the default) runs isogibbs, whose every sum follows the
# sampler's stated order, so a seed gives the same bits on every build.
# "fast" runs the fast engine (engine_run(), R/engine.R) with one term: the
# same posterior from sums of squares and cross-products formed once, so a
# sweep costs O(M) per changed coefficient and nothing per observation, and
# with the pair move, which redraws how neighbouring coefficients share
# their sum, and the shift move, which moves a window of coefficients one
# column; its chains are its own, reproducible on the same build.
isogibbs_run <- function(y, X, n_iter, thin, burnin, init, prior,
                         method = c("exact", "fast")) {
  if (identical(method, c("exact", "fast"))) method <- "exact"
  if (!is.character(method) || length(method) != 1 || is.na(method) ||
      !method %in% c("exact", "fast"))
    stop("method: must be \"exact\" or \"fast\"", call. = FALSE)
  if (method == "fast") return(engine_one_term(y, X, n_iter, thin, burnin,
                                               init, check_prior(prior)))
  isogibbs_native(C_isogibbs, y, X, n_iter, thin, burnin, init, prior)
}

# The single-curve model on the fast engine, its result in isogibbs's shape.
engine_one_term <- function(y, X, n_iter, thin, burnin, init, prior) {
  stopifnot(is.matrix(X), nrow(X) == length(y), length(init$coef) == ncol(X),
            n_iter >= 1, thin >= 1)
  model <- list(y = y, X = X, term = rep(1L, ncol(X)), K = 1L,
                prior = prior, moves = list(pair = TRUE))
  r <- engine_run(model, n_iter, thin, burnin, init)
  r$slab_var <- r$slab_var[, 1]
  r$zero_prob <- r$zero_prob[, 1]
  r
}

# Each field of `x` named in `len` is that many numbers, none NA.
check_fields <- function(x, len, what) {
  for (f in names(len)) {
    v <- x[[f]]
    if (!is.numeric(v) || length(v) != len[[f]] || anyNA(v))
      arg_error(what, "%s must be %d number(s)", f, len[[f]])
  }
}

# The .C call itself, for any routine with isogibbs's 28 arguments (the
# benchmarks and tests pass a plain transcription here).
isogibbs_native <- function(routine, y, X, n_iter, thin, burnin, init, prior) {
  n <- length(y)
  M <- ncol(X)
  stopifnot(is.matrix(X), nrow(X) == n, n_iter >= 1, thin >= 1)
  # every value the sampler reads, so that none starts from an undefined one
  check_fields(init, c(coef = M, slab_var = 1, zero_prob = 1, intercept = 1),
               "init")
  prior <- check_prior(prior)
  S <- stored_draws(n_iter, thin, burnin)
  # .C copies every argument; t(X) is handed over as it is, for no further
  # copy of the design.
  if (!is.double(X)) storage.mode(X) <- "double"
  out <- with_memory_errors(.C(routine,
    n_iter = as.integer(n_iter), thin = as.integer(thin),
    burnin = as.integer(burnin), n_obs = as.integer(n), n_coef = as.integer(M),
    y = as.double(y), design = t(X),
    coef = as.double(init$coef), slab_var = as.double(init$slab_var),
    slab_shape = as.double(prior$slab_shape),
    slab_rate = as.double(prior$slab_rate),
    zero_prob = as.double(init$zero_prob),
    zero_prob_a = as.double(prior$zero_prob_a),
    zero_prob_b = as.double(prior$zero_prob_b),
    noise_var = double(1), noise_shape = as.double(prior$noise_shape),
    noise_rate = as.double(prior$noise_rate),
    intercept = as.double(init$intercept),
    intercept_mean = as.double(prior$intercept_mean),
    intercept_var = as.double(prior$intercept_var),
    zero_flags = integer(M),
    coef_draws = double(S * M), slab_var_draws = double(S),
    zero_prob_draws = double(S), noise_var_draws = double(S),
    intercept_draws = double(S), zero_flag_draws = integer(S * M),
    deviance_draws = double(S),
    NAOK = TRUE), "the sampler")
  list(
    coef = matrix(out$coef_draws, S, M, byrow = TRUE),
    zero_flags = matrix(out$zero_flag_draws, S, M, byrow = TRUE),
    intercept = out$intercept_draws, noise_var = out$noise_var_draws,
    slab_var = out$slab_var_draws, zero_prob = out$zero_prob_draws,
    deviance = out$deviance_draws,
    state = list(coef = out$coef, slab_var = out$slab_var,
                 zero_prob = out$zero_prob, intercept = out$intercept,
                 noise_var = out$noise_var, zero_flags = out$zero_flags))
}
