# The fast engine (native/sampler/engine.cpp): one chain of the model with
# several shape-constrained terms, a block of unconstrained coefficients,
# prior weights and a family, on the sampler's scale. Random numbers come
# from R's current stream (the caller sets .Random.seed); the console shows
# the progress bar as isogibbs draws it.
#
# model: y, X (n x P), weights (NULL or n positive values), term (P integers:
#   k in 1..K for a column of constrained term k, 0 for an unconstrained one;
#   a term's columns consecutive, in the order of its basis), K, prior (the
#   eight hyper-parameters of monofit_prior(), the four of the terms' slab
#   variance and zero probability of length 1 or K, and coef_var, of length
#   1 or the number of unconstrained columns), family (NULL, list(name =
#   "gaussian"), list(name = "student", df, sample_df, df_prior = c(a, b)),
#   list(name = "probit" or "logit", trials), list(name = "negbin", size);
#   each may carry an offset, added to eta), moves (NULL or list(pair =
#   TRUE/FALSE, reach = 1): the pair move, on pairs of columns up to `reach`
#   apart; 1, neighbours only, is what pays on the benchmark's data;
#   shift = 4, shift_every = 1: the shift move on windows of `shift`
#   columns of a term (the whole term when it is shorter; 0 or 1: off) every
#   `shift_every` sweeps, by default on windows of 4 in every sweep where
#   the sweep runs on the sufficient statistics (the Gaussian with fixed
#   weights) and off where it runs on the residual, whose every inner
#   product of two columns is a pass over the observations;
#   marginal = TRUE/FALSE, marginal_every, marginal_reps: the probit, logit
#   and negbin fits' move on the family's own likelihood, latent variables
#   integrated out, `marginal_reps` times every `marginal_every` sweeps (by
#   default as marginal_schedule() chooses); broken_pair, broken_shift,
#   broken_marginal: wrong variants of the three, for scripts that show the
#   checks fail);
#   optional sweep = "sufficient" or "residual" (the per-observation sweep,
#   chosen by itself for the families that need it).
# init: intercept, coef (P, >= 0 on constrained columns), slab_var (K),
#   zero_prob (K); optional noise_var (the first family step's sigma^2).
# Returns intercept (S), coef and zero_flags (S x P), slab_var and zero_prob
# (S x K), noise_var and deviance (S), df (S, when sampled), for the
# Student-t latent_sum (n: each observation's latent precision summed over
# the stored draws) and the final state.
engine_run <- function(model, n_iter, thin, burnin, init) {
  args <- engine_args(model, init)
  schedule <- c(check_engine_count(n_iter, "n_iter", 0),
                check_engine_count(thin, "thin", 1),
                check_engine_count(burnin, "burnin", -.Machine$integer.max))
  with_memory_errors(.Call(C_monofit_engine, args$model, schedule, args$init),
                     "the fast sampler")
}

# A TRUE/FALSE field, `default` when it is absent.
engine_flag <- function(x, name, default) {
  if (is.null(x)) return(default)
  if (!is.logical(x) || length(x) != 1 || is.na(x))
    engine_stop("%s: must be TRUE or FALSE", name)
  x
}

check_engine_count <- function(x, name, min) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != round(x) ||
      x < min || x > .Machine$integer.max)
    stop(sprintf("%s: must be one whole number of at least %d", name, min),
         call. = FALSE)
  as.integer(x)
}

engine_stop <- function(...) stop(sprintf(...), call. = FALSE)

# A double vector of the given length (a single value recycled when
# `recycle`), finite, and above `lower` when given.
engine_reals <- function(x, name, len, recycle = FALSE, lower = NULL,
                         strict = TRUE) {
  if (!is.numeric(x) || !(length(x) == len || (recycle && length(x) == 1)))
    engine_stop("%s: must be a number vector of length %s", name,
                if (recycle && len != 1) paste("1 or", len) else len)
  x <- rep_len(as.double(x), len)
  if (any(!is.finite(x))) engine_stop("%s: must be finite", name)
  if (!is.null(lower) && any(if (strict) x <= lower else x < lower))
    engine_stop("%s: must be %s %g", name, if (strict) "above" else "at least",
                lower)
  x
}

engine_families <- c(gaussian = 0L, student = 1L, probit = 2L, logit = 3L,
                     negbin = 4L)

# model$family's fields for the .Call. The family step trusts the response
# to lie in its family's support (successes 0..trials, whole counts) and
# its trials and size to be whole numbers, so that is checked here.
engine_family_args <- function(fam, y, n) {
  whole <- function(v) all(v == round(v))
  name <- fam$name
  out <- list(kind = engine_families[[name]], trials = NULL, df = 0,
              sample_df = FALSE, df_a = 0, df_b = 0, size = 0, offset = NULL)
  if (!is.null(fam$offset))
    out$offset <- engine_reals(fam$offset, "model$family$offset", n,
                               recycle = TRUE)
  if (name == "student") {
    out$df <- engine_reals(fam$df, "model$family$df", 1, lower = 0)
    out$sample_df <- isTRUE(fam$sample_df)
    if (out$sample_df) {
      ab <- engine_reals(fam$df_prior, "model$family$df_prior", 2, lower = 0)
      out$df_a <- ab[1]
      out$df_b <- ab[2]
    }
  }
  if (name %in% c("probit", "logit")) {
    trials <- if (is.null(fam$trials)) rep(1, n)
              else engine_reals(fam$trials, "model$family$trials", n, lower = 0)
    if (!whole(trials) || any(trials > .Machine$integer.max))
      engine_stop("model$family$trials: must be whole numbers of at least 1")
    if (!whole(y) || any(y < 0 | y > trials))
      engine_stop("model$y: must be whole numbers of successes in 0..trials")
    out$trials <- trials
  }
  if (name == "negbin") {
    out$size <- engine_reals(fam$size, "model$family$size", 1, lower = 0)
    if (!whole(out$size) || out$size > 1e6)
      engine_stop("model$family$size: must be a whole number from 1 to 1e6")
    if (!whole(y) || any(y < 0) || any(y + out$size > .Machine$integer.max))
      engine_stop("model$y: must be whole counts of at least 0")
  }
  out
}

# How often the marginal move runs: `reps` times in a row every `every`
# sweeps (every = 0: never). It pays where the latent variables pin the
# linear predictor much more tightly than the data do, which grows with the
# latent draws per observation (the trials of a binomial observation, y +
# size for a count), and one run costs about P + 1 evaluations of the
# likelihood per observation. By default, with r = (latent draws) / (4 (P +
# 1) n), it runs floor(r) times (at most 10) in every sweep when r >= 1,
# once every ceiling(1 / r) sweeps otherwise: its cost stays about a quarter
# of the latent draws' or below. Fixed before the run, from the data alone,
# so the sweep stays exact.
marginal_schedule <- function(moves, name, fam, y, P) {
  on <- engine_flag(moves[["marginal", exact = TRUE]], "model$moves$marginal",
                    TRUE)
  every <- moves$marginal_every
  if (!is.null(every))
    every <- check_engine_count(every, "model$moves$marginal_every", 1)
  reps <- moves$marginal_reps
  if (!is.null(reps))
    reps <- check_engine_count(reps, "model$moves$marginal_reps", 1)
  if (!on || !name %in% c("probit", "logit", "negbin"))
    return(c(every = 0L, reps = 1L))
  draws <- if (name == "negbin") sum(y + fam$size) else sum(fam$trials)
  r <- draws / (4 * (P + 1) * length(y))
  if (is.null(every)) every <- as.integer(if (r >= 1) 1 else min(1e6, ceiling(1 / r)))
  if (is.null(reps)) reps <- as.integer(if (r >= 1) min(10, floor(r)) else 1)
  c(every = every, reps = reps)
}

# The fields of the .Call, checked and coerced: nothing reaches the native
# code unchecked.
engine_args <- function(model, init) {
  if (!is.list(model)) engine_stop("model: must be a list")
  X <- model$X
  if (!is.matrix(X) || !is.numeric(X))
    engine_stop("model$X: must be a numeric matrix")
  n <- nrow(X)
  P <- ncol(X)
  if (n < 1) engine_stop("model$X: has no row")
  storage.mode(X) <- "double"
  # the sum first: it is finite for any finite design short of overflow, and
  # needs no logical copy of a large X
  if (!is.finite(sum(X)) && any(!is.finite(X)))
    engine_stop("model$X: must be finite")
  y <- engine_reals(model$y, "model$y", n)
  w <- model$weights
  if (!is.null(w)) w <- engine_reals(w, "model$weights", n, lower = 0)
  K <- model$K
  if (!is.numeric(K) || length(K) != 1 || is.na(K) || K < 0 || K != round(K))
    engine_stop("model$K: must be a whole number, 0 or more")
  K <- as.integer(K)
  term <- model$term
  if (!is.numeric(term) || length(term) != P || anyNA(term) ||
      any(term != round(term)) || any(term < 0 | term > K))
    engine_stop("model$term: must be %d whole numbers in 0..%d", P, K)
  term <- as.integer(term)
  for (k in seq_len(K)) {
    at <- which(term == k)
    if (length(at) > 1 && any(diff(at) != 1))
      engine_stop("model$term: the columns of term %d must be consecutive", k)
  }
  U <- sum(term == 0L)
  pr <- model$prior
  if (!is.list(pr)) engine_stop("model$prior: must be a list")
  one <- function(f, lower = NULL)
    engine_reals(pr[[f]], paste0("model$prior$", f), 1, lower = lower)
  perk <- function(f)
    engine_reals(pr[[f]], paste0("model$prior$", f), K, recycle = TRUE,
                 lower = 0)
  coef_var <- rep(1, P)
  if (U > 0)
    coef_var[term == 0L] <- engine_reals(pr$coef_var, "model$prior$coef_var",
                                         U, recycle = TRUE, lower = 0)
  fam <- model$family
  if (is.null(fam)) fam <- list(name = "gaussian")
  if (!is.list(fam) || !is.character(fam$name) || length(fam$name) != 1 ||
      !fam$name %in% names(engine_families))
    engine_stop("model$family: name must be one of %s",
                paste(names(engine_families), collapse = ", "))
  moves <- model$moves
  if (!is.null(moves) && !is.list(moves)) engine_stop("model$moves: must be a list")
  sweep <- model$sweep
  if (is.null(sweep)) sweep <- "sufficient"
  if (!is.character(sweep) || length(sweep) != 1 ||
      !sweep %in% c("sufficient", "residual"))
    engine_stop("model$sweep: must be \"sufficient\" or \"residual\"")
  if (!is.list(init)) engine_stop("init: must be a list")
  coef <- engine_reals(init$coef, "init$coef", P)
  if (any(coef[term > 0L] < 0))
    engine_stop("init$coef: must be 0 or more on constrained columns")
  args_model <- list(
    y = y, X = X, weights = w, term = term, K = K,
    intercept_mean = one("intercept_mean"),
    intercept_var = one("intercept_var", 0),
    noise_shape = one("noise_shape", 0), noise_rate = one("noise_rate", 0),
    slab_shape = perk("slab_shape"), slab_rate = perk("slab_rate"),
    zero_prob_a = perk("zero_prob_a"), zero_prob_b = perk("zero_prob_b"),
    coef_var = coef_var,
    pair = engine_flag(moves$pair, "model$moves$pair", TRUE),
    pair_reach = if (is.null(moves$reach)) 1L
                 else check_engine_count(moves$reach, "model$moves$reach", 1),
    broken_pair = engine_flag(moves$broken_pair, "model$moves$broken_pair",
                              FALSE),
    shift_width = if (!is.null(moves$shift))
                    check_engine_count(moves$shift, "model$moves$shift", 0)
                  else if (sweep == "sufficient" && fam$name == "gaussian") 4L
                  else 0L,
    shift_every = if (is.null(moves$shift_every)) 1L
                  else check_engine_count(moves$shift_every,
                                          "model$moves$shift_every", 1),
    broken_shift = engine_flag(moves$broken_shift, "model$moves$broken_shift",
                               FALSE),
    broken_marginal = engine_flag(moves$broken_marginal,
                                  "model$moves$broken_marginal", FALSE),
    residual = sweep == "residual",
    family = engine_family_args(fam, y, n))
  sched <- marginal_schedule(moves, fam$name, args_model$family, y, P)
  args_model$marginal_every <- sched[["every"]]
  args_model$marginal_reps <- sched[["reps"]]
  zp <- engine_reals(init$zero_prob, "init$zero_prob", K, recycle = TRUE)
  if (any(zp < 0 | zp > 1)) engine_stop("init$zero_prob: must be in [0, 1]")
  args_init <- list(
    intercept = engine_reals(init$intercept, "init$intercept", 1),
    noise_var = if (is.null(init$noise_var)) 1
                else engine_reals(init$noise_var, "init$noise_var", 1,
                                  lower = 0),
    coef = coef,
    slab_var = engine_reals(init$slab_var, "init$slab_var", K, recycle = TRUE,
                            lower = 0),
    zero_prob = zp)
  list(model = args_model, init = args_init)
}
