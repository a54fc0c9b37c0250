# The fast engine (engine_run, native/sampler/engine.cpp): its layout and
# deviance, its two sweeps against each other, a long run where the sums of
# squares cancel, its errors, interrupts, and the shared object around it.

# An additive model: two constrained terms (I-spline columns, centred), two
# unconstrained columns and prior weights, rows in random order.
engine_fixture <- function(n = 200, M = c(6, 4), U = 2, weights = TRUE,
                           sd = 0.3, seed = 21) {
  set.seed(seed)
  x1 <- runif(n)
  x2 <- runif(n)
  basis <- function(x, m) {
    B <- matrix(as.double(splines2::iSpline(x, df = m, intercept = TRUE)), n)
    sweep(B, 2, colMeans(B))
  }
  Z <- matrix(rnorm(n * U), n, U)
  X <- cbind(basis(x1, M[1]), if (length(M) > 1) basis(x2, M[2]), Z)
  w <- if (weights) runif(n, 0.5, 2)
  f <- 2 * plogis((x1 - 0.5) / 0.05) + drop(Z %*% seq_len(U) / 4)
  if (length(M) > 1) f <- f + x2^2
  y <- f + rnorm(n, 0, sd / sqrt(if (weights) w else 1))
  term <- c(rep(seq_along(M), M), rep(0L, U))
  P <- ncol(X)
  list(model = list(y = y - mean(y), X = X, weights = w, term = term,
                    K = length(M),
                    prior = utils::modifyList(unclass(monofit::monofit_prior()),
                                              list(coef_var = 10))),
       init = list(intercept = 0, coef = ifelse(term > 0, 0.1, 0),
                   slab_var = rep(1, length(M)),
                   zero_prob = rep(0.5, length(M))))
}

engine_quiet <- function(model, n_iter, thin, burnin, init) {
  invisible(utils::capture.output(
    r <- monofit:::engine_run(model, n_iter, thin, burnin, init)))
  r
}

test_that("engine_run stores the schedule's draws, each with its deviance", {
  d <- engine_fixture(60)
  drop_term2 <- function(d) {
    keep <- d$model$term != 2L
    d$model$X <- d$model$X[, keep, drop = FALSE]
    d$model$term <- d$model$term[keep]
    d$model$K <- 1L
    d$init$coef <- d$init$coef[keep]
    d$init$slab_var <- 1
    d$init$zero_prob <- 0.5
    d
  }
  only_unconstrained <- local({
    e <- d
    keep <- e$model$term == 0L
    e$model$X <- e$model$X[, keep, drop = FALSE]
    e$model$term <- e$model$term[keep]
    e$model$K <- 0L
    e$init$coef <- e$init$coef[keep]
    e$init$slab_var <- e$init$zero_prob <- numeric(0)
    e
  })
  no_column <- local({
    e <- drop_term2(d)
    e$model$X <- e$model$X[, 0, drop = FALSE]
    e$model$term <- integer(0)
    e$init$coef <- numeric(0)
    e
  })
  residual <- d
  residual$model$sweep <- "residual"
  no_pair <- d
  no_pair$model$moves <- list(pair = FALSE)
  no_shift <- d
  no_shift$model$moves <- list(shift = 0)
  # the shift move asked for on the residual sweep, on windows wider than a
  # term (the whole term), every other sweep
  residual_shift <- residual
  residual_shift$model$moves <- list(shift = 50, shift_every = 2)
  unweighted <- d
  unweighted$model$weights <- NULL
  cases <- list(
    two_terms = list(d = d, n_iter = 50, thin = 3, burnin = 5),
    residual_sweep = list(d = residual, n_iter = 30, thin = 2, burnin = 0),
    no_pair_move = list(d = no_pair, n_iter = 20, thin = 1, burnin = 0),
    no_shift_move = list(d = no_shift, n_iter = 20, thin = 1, burnin = 0),
    residual_shift = list(d = residual_shift, n_iter = 20, thin = 1,
                          burnin = 0),
    unweighted = list(d = unweighted, n_iter = 20, thin = 1, burnin = 0),
    one_term = list(d = drop_term2(d), n_iter = 20, thin = 4, burnin = 0),
    only_unconstrained = list(d = only_unconstrained, n_iter = 10, thin = 1,
                              burnin = 0),
    no_column = list(d = no_column, n_iter = 10, thin = 1, burnin = 0),
    burnin_past_end = list(d = d, n_iter = 10, thin = 1, burnin = 30))
  for (name in names(cases)) {
    k <- cases[[name]]
    m <- k$d$model
    P <- ncol(m$X)
    S <- monofit:::stored_draws(k$n_iter, k$thin, k$burnin)
    set.seed(3)
    r <- engine_quiet(m, k$n_iter, k$thin, k$burnin, k$d$init)
    expect_equal(dim(r$coef), c(S, P), label = name)
    expect_equal(dim(r$slab_var), c(S, m$K), label = name)
    expect_length(r$deviance, S)
    con <- m$term > 0L
    expect_true(all(r$coef[, con] >= 0), label = name)
    expect_identical(r$zero_flags[, con] == 1L, r$coef[, con] == 0,
                     label = name)
    expect_true(all(r$zero_flags[, !con] == 0L), label = name)
    w <- if (is.null(m$weights)) rep(1, nrow(m$X)) else m$weights
    for (s in seq_len(S)) {
      e <- m$y - r$intercept[s] - drop(m$X %*% r$coef[s, ])
      dev <- sum(log(2 * pi * r$noise_var[s] / w) + w * e^2 / r$noise_var[s])
      expect_equal(r$deviance[s], dev, tolerance = 1e-10, label = name)
    }
    if (S > 0 && k$n_iter %% k$thin == 0) {
      expect_identical(r$state$coef, r$coef[S, ], label = name)
      expect_identical(r$state$intercept, r$intercept[S], label = name)
      expect_identical(r$state$noise_var, r$noise_var[S], label = name)
    }
  }
})

# Posterior means of two long runs within `z` Monte Carlo errors (coda's
# effective sizes; fixed seeds, so the outcome is the same on every run).
expect_same_posterior <- function(a, b, label, z = 4) {
  for (q in colnames(a)) {
    se <- sqrt(var(a[, q]) / coda::effectiveSize(a[, q]) +
               var(b[, q]) / coda::effectiveSize(b[, q]))
    expect_lt(abs(mean(a[, q]) - mean(b[, q])), z * se,
              label = paste(label, q))
  }
}

engine_summary <- function(r, X) {
  f <- r$intercept + r$coef %*% t(X[c(20, 100, 180), , drop = FALSE])
  out <- cbind(r$intercept, r$noise_var, r$slab_var, r$zero_prob,
               r$coef[, ncol(r$coef) - 1:0], f)
  K <- ncol(r$slab_var)
  colnames(out) <- c("alpha", "sigma2", paste0("slab_var", seq_len(K)),
                     paste0("zero_prob", seq_len(K)), "u1", "u2", "f1", "f2",
                     "f3")
  out
}

test_that("the residual sweep agrees in distribution with the sufficient one", {
  d <- engine_fixture()
  set.seed(1)
  a <- engine_quiet(d$model, 30000, 1, 1000, d$init)
  d$model$sweep <- "residual"
  set.seed(2)
  b <- engine_quiet(d$model, 30000, 1, 1000, d$init)
  expect_same_posterior(engine_summary(a, d$model$X),
                        engine_summary(b, d$model$X), "residual against sufficient:")
})

# With a noise sd of 1e-7 against a response of sd 1, the residual sum of
# squares is 1e-14 of the sums it is the difference of: formed from the
# sufficient statistics alone it would keep no correct digit, and a sigma^2
# drawn from it would leave the posterior. The exact sampler forms it from
# the data.
test_that("a long run stays on the posterior where the sums of squares cancel", {
  d <- engine_fixture(200, M = 6, U = 0, weights = FALSE)
  X <- d$model$X
  y <- drop(X %*% c(0, 1, 0, 2, 0.5, 0)) + rnorm(200, 0, 1e-7)
  prior <- d$model$prior
  prior$noise_rate <- 1e-16
  set.seed(5)
  invisible(utils::capture.output(a <- monofit:::isogibbs_run(
    y, X, 20000, 1, 2000, d$init, prior, method = "exact")))
  d$model$y <- y
  d$model$prior <- prior
  set.seed(6)
  b <- engine_quiet(d$model, 20000, 1, 2000, d$init)
  expect_same_posterior(cbind(log_sigma2 = log(a$noise_var)),
                        cbind(log_sigma2 = log(b$noise_var)), "tiny noise:")
  e <- y - b$intercept[18000] - drop(X %*% b$coef[18000, ])
  expect_equal(b$deviance[18000],
               sum(log(2 * pi * b$noise_var[18000]) + e^2 / b$noise_var[18000]),
               tolerance = 1e-6)
})

test_that("the same seed repeats a run bit for bit, the pair and shift moves change it", {
  d <- engine_fixture(80)
  run <- function(seed, pair = TRUE, shift = 4) {
    d$model$moves <- list(pair = pair, shift = shift)
    set.seed(seed)
    engine_quiet(d$model, 40, 1, 0, d$init)
  }
  expect_identical(run(7), run(7))
  # the default is the shift on windows of 4
  d$model$moves <- NULL
  set.seed(7)
  expect_identical(engine_quiet(d$model, 40, 1, 0, d$init), run(7))
  expect_false(identical(run(7)$coef, run(8)$coef))
  expect_false(identical(run(7)$coef, run(7, pair = FALSE)$coef))
  expect_false(identical(run(7)$coef, run(7, shift = 0)$coef))
})

test_that("a malformed model is an error that names its field", {
  d <- engine_fixture(30)
  bad <- list(
    list(quote(m$X <- "a"), "^model\\$X: must be a numeric matrix$"),
    list(quote(m$X[2, 3] <- NaN), "^model\\$X: must be finite$"),
    list(quote(m$y <- m$y[-1]), "^model\\$y: must be a number vector of length 30$"),
    list(quote(m$weights[4] <- -1), "^model\\$weights: must be above 0$"),
    list(quote(m$weights <- 1), "^model\\$weights: must be a number vector"),
    list(quote(m$K <- -1), "^model\\$K: must be a whole number, 0 or more$"),
    list(quote(m$term[1] <- 3L), "^model\\$term: must be 12 whole numbers in 0..2$"),
    list(quote(m$term[3] <- 0L),
         "^model\\$term: the columns of term 1 must be consecutive$"),
    list(quote(m$prior$slab_shape <- c(1, 2, 3)),
         "^model\\$prior\\$slab_shape: must be a number vector of length 1 or 2$"),
    list(quote(m$prior$noise_rate <- 0), "^model\\$prior\\$noise_rate: must be above 0$"),
    list(quote(m$prior$coef_var <- NULL), "^model\\$prior\\$coef_var: must be a number"),
    list(quote(m$family <- list(name = "poisson")), "^model\\$family: name must be one of"),
    list(quote(m$moves <- list(pair = NA)), "^model\\$moves\\$pair: must be TRUE or FALSE$"),
    list(quote(m$moves <- list(reach = 0)),
         "^model\\$moves\\$reach: must be one whole number of at least 1$"),
    list(quote(m$moves <- list(shift = -1)),
         "^model\\$moves\\$shift: must be one whole number of at least 0$"),
    list(quote(m$moves <- list(shift_every = 0)),
         "^model\\$moves\\$shift_every: must be one whole number of at least 1$"),
    list(quote(m$moves <- list(broken_shift = 1)),
         "^model\\$moves\\$broken_shift: must be TRUE or FALSE$"),
    list(quote(m$moves <- list(marginal = "yes")),
         "^model\\$moves\\$marginal: must be TRUE or FALSE$"),
    list(quote(m$moves <- list(marginal_every = 0)),
         "^model\\$moves\\$marginal_every: must be one whole number of at least 1$"),
    list(quote(m$moves <- list(marginal_reps = 1.5)),
         "^model\\$moves\\$marginal_reps: must be one whole number of at least 1$"),
    list(quote(m$sweep <- "fast"), "^model\\$sweep: must be"),
    list(quote(i$coef[1] <- -1), "^init\\$coef: must be 0 or more on constrained columns$"),
    list(quote(i$zero_prob <- 2), "^init\\$zero_prob: must be in \\[0, 1\\]$"),
    list(quote(i$slab_var <- NULL), "^init\\$slab_var: must be a number vector"))
  for (case in bad) {
    m <- d$model
    i <- d$init
    eval(case[[1]])
    expect_error(engine_quiet(m, 5, 1, 0, i), case[[2]],
                 label = deparse(case[[1]]))
  }
  expect_error(engine_quiet(d$model, 5, 0, 0, d$init),
               "^thin: must be one whole number of at least 1$")
})

test_that("an interrupt stops a run within a fraction of a second at n = 1e5", {
  skip_on_os("windows")
  dir <- tempfile("interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  child <- file.path(dir, "child.R")
  writeLines(c(
    "library(monofit)",
    "set.seed(1); n <- 1e5; M <- 50",
    "X <- matrix(runif(n * M), n, M); y <- rnorm(n)",
    "init <- list(coef = rep(0.1, M), slab_var = 1, zero_prob = 0.5, intercept = 0)",
    "prior <- unclass(monofit_prior())",
    "method <- commandArgs(TRUE)[2]",
    "writeLines(as.character(Sys.getpid()), file.path(commandArgs(TRUE)[1], 'pid'))",
    "r <- tryCatch({",
    "  utils::capture.output(monofit:::isogibbs_run(y, X, 1e6, 1e6, 0, init, prior, method = method))",
    "  'finished'",
    "}, interrupt = function(e) 'interrupted')",
    "writeLines(r, file.path(commandArgs(TRUE)[1], 'done'))"), child)
  for (method in c("exact", "fast")) {
    unlink(file.path(dir, c("pid", "done")))
    system2(file.path(R.home("bin"), "Rscript"), c(child, dir, method),
            wait = FALSE)
    while (!file.exists(file.path(dir, "pid"))) Sys.sleep(0.05)
    Sys.sleep(2) # well into the sweeps
    t0 <- Sys.time()
    tools::pskill(as.integer(readLines(file.path(dir, "pid"))), tools::SIGINT)
    while (!file.exists(file.path(dir, "done")) &&
           difftime(Sys.time(), t0, units = "secs") < 30) Sys.sleep(0.01)
    latency <- as.numeric(difftime(Sys.time(), t0, units = "secs"))
    expect_lt(latency, 2, label = paste(method, "latency"))
    Sys.sleep(0.1)
    expect_identical(readLines(file.path(dir, "done")), "interrupted",
                     label = method)
  }
})

test_that("the shared object exports only the library's names", {
  so <- file.path(system.file(package = "monofit"), "libs",
                  paste0("monofit", .Platform$dynlib.ext))
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm) || !file.exists(so), "no nm or no monofit.so")
  out <- system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
  fields <- strsplit(trimws(out), " +")
  # the linker's own markers of the image's ends are absolute symbols (A)
  names <- vapply(Filter(function(f) length(f) == 3 && f[2] != "A", fields),
                  `[`, "", 3)
  expect_setequal(names, c(
    "isogibbs", "monofit_engine", "R_init_monofit", "rtnorm", "rmvnorm",
    "rwish", "quform", "biform", "dmvnorm", "R_Vector", "R_VectorInit",
    "R_Matrix", "R_MatrixInit", "R_Data2Matrix", "R_Data2iMatrix",
    "ProgressBar", "Rprintvec", "RprintIvec", "Rprintmat", "RprintImat",
    "RprintVecAsMat"))
})

test_that("the native sources compile clean with -Wall -Wextra", {
  root <- test_path("..", "..")
  files <- c(Sys.glob(file.path(root, "native", "*", "*.cpp")),
             file.path(root, "src", "init.cpp"))
  skip_if(length(files) < 2, "the library's sources are not beside the tests")
  r <- file.path(R.home("bin"), "R")
  cxx <- system2(r, c("CMD", "config", "CXX"), stdout = TRUE)
  flags <- c("-fsyntax-only", "-Wall", "-Wextra", "-Werror",
             paste0("-I", R.home("include")),
             paste0("-I", file.path(root, "native")))
  for (f in files) {
    log <- suppressWarnings(system2(strsplit(cxx, " ")[[1]][1],
                                    c(strsplit(cxx, " ")[[1]][-1], flags,
                                      shQuote(f)),
                                    stdout = TRUE, stderr = TRUE))
    expect(is.null(attr(log, "status")),
           paste(basename(f), paste(log, collapse = "\n")))
  }
})
