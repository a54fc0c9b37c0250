# The optimised isogibbs against tests/oracles/plain.cpp, the sampler's loop
# nest written out plainly and built here with contraction off: the same
# output buffers (and nothing past the stored draws), final state, random
# stream and console text, bit for bit, at sizes and in corners beyond the
# reach of the R transcription of test-sampler.R.

plain_src <- test_path("..", "oracles", "plain.cpp")

# Builds plain.cpp into a temporary directory (tests/oracles/plain.R) and
# returns its entry point isogibbs_plain.
plain_build <- function() {
  env <- new.env()
  sys.source(test_path("..", "oracles", "plain.R"), env)
  env$plain_symbol(plain_src)
}

# A monotone piecewise-linear basis on sorted x: column k is 0 below its
# knot and exactly 1 above it, as an I-spline basis is.
clamp_basis <- function(x, M) {
  if (M == 0) return(matrix(0, length(x), 0))
  knots <- (seq_len(M) - 1) / M
  outer(x, knots, function(x, a) pmin(1, pmax(0, (x - a) * M / 2)))
}

# The 28 .C arguments of one run. Output buffers hold two draws more than
# the run stores and start at -999, so a write past them shows.
exact_args <- function(n, M, n_iter = 20, thin = 1, burnin = 0,
                       kind = "sparse", coef = 0.3, intercept = 1,
                       zero_prob = 0.5, edit = function(a) a) {
  set.seed(11)
  x <- sort(runif(n))
  X <- clamp_basis(x, M)
  y <- if (kind == "sparse") 2 * plogis((x - 0.5) / 0.03) + rnorm(n, 0, 0.3)
       else 3 * x + rnorm(n, 0, 0.05)
  if (kind == "holes") X[runif(length(X)) < 0.3] <- c(0, -0)
  S <- if (n_iter >= 1) monofit:::stored_draws(n_iter, thin, burnin) else 0
  S <- S + 2
  a <- list(
    n_iter = as.integer(n_iter), thin = as.integer(thin),
    burnin = as.integer(burnin), n_obs = as.integer(n), n_coef = as.integer(M),
    y = as.double(y), design = as.double(t(X)),
    coef = rep_len(as.double(coef), M), slab_var = 1, slab_shape = 1,
    slab_rate = 1, zero_prob = zero_prob, zero_prob_a = 1, zero_prob_b = 1,
    noise_var = -999, noise_shape = 1, noise_rate = 0.01,
    intercept = as.double(intercept), intercept_mean = 1, intercept_var = 100,
    zero_flags = rep(-999L, M),
    coef_draws = rep(-999, S * M), slab_var_draws = rep(-999, S),
    zero_prob_draws = rep(-999, S), noise_var_draws = rep(-999, S),
    intercept_draws = rep(-999, S), zero_flag_draws = rep(-999L, S * M),
    deviance_draws = rep(-999, S))
  edit(a)
}

run_c <- function(routine, args) {
  set.seed(5)
  text <- capture.output(
    out <- do.call(.C, c(list(routine), args, NAOK = TRUE)))
  list(out = out, seed = .Random.seed, console = text)
}

set_design <- function(i, k, value) function(a) {
  a$design[(i - 1) * a$n_coef + k] <- value
  a
}

test_that("isogibbs is bit for bit the plain loop nest", {
  plain <- plain_build()
  cases <- list(
    sparse = exact_args(300, 30, 40),
    dense = exact_args(300, 30, 40, kind = "dense"),
    large_thinned = exact_args(1000, 50, 15, thin = 2, burnin = 4),
    holes_and_negative_zeros = exact_args(300, 30, 30, kind = "holes"),
    thin_7_negative_burnin = exact_args(200, 20, 40, thin = 7, burnin = -3),
    burnin_past_end = exact_args(100, 10, 20, burnin = 50),
    thin_past_end = exact_args(100, 10, 20, thin = 25),
    no_sweep = exact_args(50, 5, -1),
    cadence_149 = exact_args(40, 6, 149, thin = 10, burnin = 20),
    no_coefficients = exact_args(100, 0, 30),
    one_coefficient = exact_args(100, 1, 30),
    all_zero_start = exact_args(300, 30, 30, coef = 0, zero_prob = 0.95),
    negative_zero_start = exact_args(300, 30, 30, coef = -0, intercept = -0),
    nan_start_coef = exact_args(100, 10, 10, coef = c(0, NaN, rep(0, 8))),
    zero_prob_one = exact_args(100, 10, 10, zero_prob = 1),
    zero_column = exact_args(100, 10, 10,
                             edit = function(a) {
                               a$design[seq(4, 1000, by = 10)] <- 0
                               a
                             }),
    nan_in_design = exact_args(200, 20, 20, edit = set_design(150, 3, NaN)),
    inf_in_design = exact_args(200, 20, 20, coef = 0,
                               edit = set_design(150, 3, Inf)),
    nan_in_y = exact_args(200, 20, 20, edit = function(a) {
      a$y[7] <- NaN
      a
    }))
  for (name in names(cases)) {
    a <- run_c(plain, cases[[name]])
    b <- run_c(monofit:::C_isogibbs, cases[[name]])
    expect_identical(b$out, a$out, label = name)
    expect_identical(b$seed, a$seed, label = name)
    expect_identical(b$console, a$console, label = name)
  }
})

test_that("a run's memory does not grow with its sweeps, in either mode", {
  # R_alloc takes its blocks from R's heap, so a block taken in every sweep
  # would raise the peak of R's vector cells with the number of sweeps
  set.seed(2)
  n <- 500
  M <- 20
  X <- clamp_basis(sort(runif(n)), M)
  y <- drop(X %*% rep(0.2, M)) + rnorm(n, 0, 0.3)
  init <- list(coef = rep(0.1, M), slab_var = 1, zero_prob = 0.5,
               intercept = 0)
  prior <- list(slab_shape = 1, slab_rate = 1, zero_prob_a = 1,
                zero_prob_b = 1, noise_shape = 1, noise_rate = 0.01,
                intercept_mean = 0, intercept_var = 100)
  peak <- function(n_iter, method) {
    invisible(gc(reset = TRUE))
    invisible(capture.output(monofit:::isogibbs_run(
      y, X, n_iter, n_iter, 0, init, prior, method = method)))
    gc()["Vcells", "max used"]
  }
  for (method in c("exact", "fast")) {
    few <- peak(10, method)
    many <- peak(2000, method)
    expect_lt(many - few, n, label = method) # less than one vector of n
  }
})
