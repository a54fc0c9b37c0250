# The native sampler against its plain R transcription (helper-transcription.R):
# every output buffer, the final state, R's random state and the console text
# must agree to the last bit.

draw_buffers <- c("slab_var_draws", "zero_prob_draws", "noise_var_draws",
                  "intercept_draws", "deviance_draws")
block_buffers <- c("coef_draws", "zero_flag_draws")

# Names of the elements in which two .C results differ in any bit.
differing <- function(a, b) {
  stopifnot(identical(names(a), names(b)))
  same <- mapply(identical, a, b, MoreArgs = list(num.eq = FALSE))
  names(a)[!same]
}

# Runs the native sampler and the transcription from one seed.
run_both <- function(args, seed) {
  set.seed(seed)
  native <- isogibbs_c(args)
  native_seed <- .Random.seed
  set.seed(seed)
  oracle <- do.call(isogibbs_r, args)
  list(native = native, oracle = oracle, native_seed = native_seed,
       oracle_seed = .Random.seed)
}

cases <- list(
  list(name = "every sweep stored", args = list(n_iter = 40L)),
  list(name = "thin 3, burn-in 6 (a stored index)",
       args = list(thin = 3L, burnin = 6L)),
  list(name = "thin 4, burn-in 7", args = list(thin = 4L, burnin = 7L)),
  list(name = "negative burn-in", args = list(thin = 2L, burnin = -5L)),
  list(name = "burn-in past the end", args = list(burnin = 35L)),
  list(name = "burn-in equal to n_iter", args = list(burnin = 30L)),
  list(name = "thin above n_iter", args = list(thin = 31L)),
  list(name = "one coefficient", args = list(M = 1L, n = 10L)),
  list(name = "no coefficients", args = list(M = 0L, n = 10L)),
  list(name = "n_iter < 0", args = list(n_iter = -3L)),
  list(name = "every coefficient starts at zero", args = list(coef = 0)),
  list(name = "a design column of zeros",
       args = list(design = "zero_col", n_iter = 8L),
       check = function(out, info) {
         expect_true(all(is.nan(out$coef)), info = info)
         expect_true(is.nan(out$intercept) && is.nan(out$noise_var),
                     info = info)
         expect_true(all(is.nan(out$deviance_draws[3:8])), info = info)
       }),
  list(name = "dense design", args = list(design = "dense", n = 30L, M = 6L,
                                          n_iter = 60L, thin = 2L),
       check = function(out, info) {
         S <- expected_draws(60L, 2L, 0L)
         expect_true(mean(out$zero_flag_draws[seq_len(S * 6L)]) < 0.2,
                     info = info)
       }),
  list(name = "sparse design", args = list(design = "sparse", n = 30L, M = 6L,
                                           n_iter = 60L),
       check = function(out, info) {
         expect_true(mean(out$zero_flag_draws[seq_len(60L * 6L)]) > 0.8,
                     info = info)
       }),
  list(name = "pi = 1 sets every coefficient to zero",
       args = list(zero_prob = 1, n_iter = 5L),
       check = function(out, info) {
         expect_identical(out$zero_flag_draws[1:4], rep(1L, 4), info = info)
         expect_identical(out$coef_draws[1:4], rep(0, 4), info = info)
       }),
  list(name = "pi = 0 draws every coefficient",
       args = list(zero_prob = 0, n_iter = 5L),
       check = function(out, info) {
         expect_identical(out$zero_flag_draws[1:4], rep(0L, 4), info = info)
         expect_true(all(out$coef_draws[1:4] > 0), info = info)
       }),
  list(name = "no observations (n = 0)", args = list(n = 0L, n_iter = 6L),
       check = function(out, info) {
         # -2 times an empty sum: a negative zero
         expect_identical(1 / out$deviance_draws[1:6], rep(-Inf, 6),
                          info = info)
         expect_true(all(is.nan(out$intercept_draws[1:6])), info = info)
       })
)

test_that("isogibbs agrees bit for bit with its transcription", {
  for (case in cases) {
    args <- do.call(sampler_args, case$args)
    runs <- run_both(args, seed = 42)
    out <- runs$native
    expect_identical(differing(out, runs$oracle), character(0),
                     info = case$name)
    expect_identical(runs$native_seed, runs$oracle_seed, info = case$name)

    # Nothing beyond the S stored draws is touched, and all S are written
    # (each buffer has room for S + 2).
    S <- expected_draws(args$n_iter, args$thin, args$burnin)
    M <- args$n_coef
    for (b in draw_buffers) {
      expect_true(all(out[[b]][seq_along(out[[b]]) > S] == SENTINEL),
                  info = case$name)
      expect_true(!any(out[[b]][seq_len(S)] %in% SENTINEL), info = case$name)
    }
    for (b in block_buffers) {
      expect_true(all(out[[b]][seq_along(out[[b]]) > S * M] == SENTINEL),
                  info = case$name)
      expect_true(!any(out[[b]][seq_len(S * M)] %in% SENTINEL),
                  info = case$name)
    }

    # Storage draws nothing, so the stored draws are the sweeps b+1..n_iter
    # that are multiples of thin in the run that stores every sweep.
    if (args$n_iter >= 1) {
      full <- with_buffers(args, args$n_iter)
      full$thin <- 1L
      full$burnin <- 0L
      set.seed(42)
      every <- isogibbs_c(full)
      b <- min(max(args$burnin, 0L), args$n_iter)
      sweeps <- seq_len(args$n_iter)
      sweeps <- sweeps[sweeps > b & sweeps %% args$thin == 0]
      expect_identical(length(sweeps), S, info = case$name)
      for (buf in draw_buffers) {
        expect_identical(out[[buf]][seq_len(S)], every[[buf]][sweeps],
                         info = case$name)
      }
      cells <- as.vector(outer(seq_len(M), (sweeps - 1L) * M, "+"))
      for (buf in block_buffers) {
        expect_identical(out[[buf]][seq_len(S * M)], every[[buf]][cells],
                         info = case$name)
      }
      expect_identical(out[c("coef", "intercept", "noise_var")],
                       every[c("coef", "intercept", "noise_var")],
                       info = case$name)
    }

    # A run without sweeps leaves every state buffer as it came.
    if (args$n_iter < 1) {
      expect_identical(out[names(args)], args, info = case$name)
    }
    if (!is.null(case$check)) case$check(out, case$name)
  }
})

test_that("the same seed repeats a run bit for bit, another seed does not", {
  args <- sampler_args(n = 20L, M = 5L, n_iter = 25L)
  set.seed(7)
  a <- isogibbs_c(args)
  set.seed(7)
  b <- isogibbs_c(args)
  set.seed(8)
  c <- isogibbs_c(args)
  expect_identical(differing(a, b), character(0))
  expect_true(all(c("coef_draws", "deviance_draws", "intercept") %in%
                  differing(a, c)))
})

# Outside the caller's contract the native code stays safe: a run of zero
# sweeps shows the empty bar, and a thin below 1 stores nothing while the
# chain runs as usual. Oracles: a run of -1 sweeps, and a run whose thin is
# above n_iter (storage draws nothing, so the chain is the same).
test_that("n_iter = 0 and thin <= 0 are safe", {
  empty_bar <- paste0("\r|", strrep(" ", 50), "|   0%\r")

  args <- sampler_args(n_iter = 0L)
  set.seed(3)
  before <- .Random.seed
  out <- isogibbs_c(args)
  expect_identical(.Random.seed, before)
  expect_identical(out$console, empty_bar)
  expect_identical(out[names(args)], args)
  set.seed(3)
  ref <- do.call(isogibbs_r, modifyList(args, list(n_iter = -1L)))
  expect_identical(differing(out, modifyList(ref, list(n_iter = 0L))),
                   character(0))

  for (thin in c(0L, -2L)) {
    info <- paste("thin", thin)
    args <- sampler_args(n_iter = 20L, thin = 1L)
    args$thin <- thin
    set.seed(5)
    out <- isogibbs_c(args)
    seed <- .Random.seed
    set.seed(5)
    ref <- do.call(isogibbs_r, modifyList(args, list(thin = 21L)))
    expect_identical(differing(out, modifyList(ref, list(thin = thin))),
                     character(0), info = info)
    expect_identical(seed, .Random.seed, info = info)
    for (b in c(draw_buffers, block_buffers)) {
      expect_true(all(out[[b]] == SENTINEL), info = info)
    }
  }
})

# The C functions that the transcription's R-level draws stand for, called
# directly, one per .C call between GetRNGstate and PutRNGstate.
host_calls_src <- '
#include <R.h>
#include <Rmath.h>
void c_runif(double *a, double *b, double *out) {
  GetRNGstate(); *out = Rf_runif(*a, *b); PutRNGstate();
}
void c_rnorm(double *m, double *s, double *out) {
  GetRNGstate(); *out = Rf_rnorm(*m, *s); PutRNGstate();
}
void c_rexp_rate(double *rate, double *out) {
  GetRNGstate(); *out = Rf_rexp(1 / *rate); PutRNGstate();
}
void c_rgamma(double *shape, double *scale, double *out) {
  GetRNGstate(); *out = Rf_rgamma(*shape, *scale); PutRNGstate();
}
void c_rbeta(double *a, double *b, double *out) {
  GetRNGstate(); *out = Rf_rbeta(*a, *b); PutRNGstate();
}
void c_pnorm_upper(double *x, double *m, double *s, double *out) {
  *out = Rf_pnorm5(*x, *m, *s, 0, 0);
}
void c_dnorm_log(double *x, double *m, double *s, double *out) {
  *out = Rf_dnorm4(*x, *m, *s, 1);
}
'

test_that("the transcription's R-level draws are the C host calls", {
  dir <- tempfile("hostcalls")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeLines(host_calls_src, file.path(dir, "hostcalls.c"))
  so <- file.path(dir, paste0("hostcalls", .Platform$dynlib.ext))
  log <- system2(file.path(R.home("bin"), "R"),
                 c("CMD", "SHLIB", "-o", shQuote(so),
                   shQuote(file.path(dir, "hostcalls.c"))),
                 stdout = TRUE, stderr = TRUE)
  skip_if_not(file.exists(so), paste(log, collapse = "\n"))
  dll <- dyn.load(so)
  on.exit(dyn.unload(so), add = TRUE, after = FALSE)

  lambda <- (sqrt(1.3 * 1.3 + 4) + 1.3) * 0.5
  calls <- list(
    list("runif", 0, 1), list("runif", -2.5, 3), list("runif", 1.5, 1.5),
    list("runif", 3, 1), list("runif", 0, Inf),
    list("rnorm", 0, 1), list("rnorm", 2, 0.3), list("rnorm", NaN, 1),
    list("rnorm", 1, 0),
    list("rexp_rate", 1), list("rexp_rate", 0.7), list("rexp_rate", lambda),
    list("rgamma", 2.5, 0.4), list("rgamma", 0.3, 2), list("rgamma", NaN, 1),
    list("rbeta", 0.5, 3), list("rbeta", 2, 2), list("rbeta", 4, 0.2),
    list("pnorm_upper", 0, 1.3, 0.7), list("pnorm_upper", 0, -40, 1),
    list("pnorm_upper", 0, NaN, NaN),
    list("dnorm_log", 1, 0.2, 1.5), list("dnorm_log", -3, 2, 0.1))
  for (call in calls) {
    fun <- call[[1]]
    x <- unlist(call[-1])
    info <- paste0(fun, "(", paste(x, collapse = ", "), ")")
    set.seed(11)
    native <- do.call(.C, c(list(paste0("c_", fun)), as.list(x),
                            list(out = 0, NAOK = TRUE, PACKAGE = "hostcalls")))
    native_seed <- .Random.seed
    set.seed(11)
    r <- do.call(get(paste0("h_", fun)), as.list(x))
    expect_true(identical(native$out, r, num.eq = FALSE), info = info)
    expect_identical(native_seed, .Random.seed, info = info)
  }
})
