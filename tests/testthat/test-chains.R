backends <- local_backends(testthat::teardown_env())

chain_data <- local({
  x <- seq(0, 1, length.out = 40)
  data.frame(x = x, y = 2 * pmin(x, 0.6) + 0.2 * sin(17 * x))
})

test_that("every backend draws the same streams and the same fit, and leaves the user's RNG as it was", {
  local_user_rng()
  # Two more plans: in this process, and a cluster plan (as over several
  # machines) whose workers see only their own libraries.
  backends <- c(backends, list(future_sequential = "future",
                               future_cluster = "future"))
  # R CMD check hides the site library from every process it starts
  # (R_LIBS_SITE=NULL), so there a worker with only its own libraries has no
  # future package and the cluster plan cannot start.
  bare_future <- without_r_libs(system2(
    file.path(R.home("bin"), "Rscript"),
    c("-e", shQuote("cat(requireNamespace('future', quietly = TRUE))")),
    stdout = TRUE))
  if (!identical(bare_future, "TRUE")) backends$future_cluster <- NULL
  # The streams by hand: chain i starts at the i-th consecutive L'Ecuyer-CMRG
  # stream from the seed.
  RNGkind("L'Ecuyer-CMRG")
  set.seed(42)
  s <- .Random.seed
  oracle <- vector("list", 3)
  for (i in 1:3) {
    assign(".Random.seed", s, envir = globalenv())
    oracle[[i]] <- c(i, runif(3))
    s <- parallel::nextRNGStream(s)
  }
  draw <- local(function(i) c(i, stats::runif(3)), new.env(parent = baseenv()))
  ref <- monofit(y ~ x, chain_data, iter = 200, chains = 3, seed = 9,
                 progress = FALSE)
  users <- list(
    wichmann_hill = function() { RNGkind("Wichmann-Hill"); set.seed(99) },
    no_seed_yet = function() {
      RNGkind("Mersenne-Twister")
      rm(".Random.seed", envir = globalenv())
    })
  for (name in names(backends)) {
    if (name == "future_sequential") {
      old_plan <- future::plan(future::sequential)
      withr::defer(future::plan(old_plan))
    }
    if (name == "future_cluster")
      without_r_libs(future::plan(future::cluster,
                                  workers = c("localhost", "localhost")))
    for (user in names(users)) {
      info <- paste(name, user)
      users[[user]]()
      kind <- RNGkind()
      had <- exists(".Random.seed", envir = globalenv())
      if (had) before <- .Random.seed
      got <- monofit:::run_chains(draw, 3, 42, backends[[name]])
      expect_identical(got, oracle, info = info)
      expect_identical(RNGkind(), kind, info = info)
      expect_identical(exists(".Random.seed", envir = globalenv()), had, info = info)
      if (had) expect_identical(.Random.seed, before, info = info)
    }
    fit <- monofit(y ~ x, chain_data, iter = 200, chains = 3, seed = 9,
                   cores = backends[[name]], progress = FALSE)
    expect_identical(bare_fit(fit), bare_fit(ref), info = name)
  }
  withr::local_options(monofit.cores = 2L)
  fit <- monofit(y ~ x, chain_data, iter = 200, chains = 3, seed = 9,
                 progress = FALSE)
  expect_identical(bare_fit(fit), bare_fit(ref), info = "option monofit.cores")
})

test_that("workers keep their consoles to themselves and the master reports each chain done", {
  for (name in c("forked", "psock", "multisession")) {
    out <- capture.output(
      fit <- monofit(y ~ x, chain_data, iter = 300, chains = 2, seed = 1,
                     cores = backends[[name]], progress = TRUE))
    # One line of reports and nothing else (a report may be skipped when
    # both chains end within one poll).
    expect_length(out, 1)
    expect_match(out, "^\rchains done: 0/2(\rchains done: [12]/2)*\rchains done: 2/2$",
                 info = name)
  }
  # One after another, each chain draws its own native bar.
  out <- capture.output(fit <- monofit(y ~ x, chain_data, iter = 300,
                                       chains = 2, seed = 1, progress = TRUE))
  expect_length(grep("\\| 100%\r$", out), 2)
})

test_that("a chain's warnings reach the caller in order and its error names the chain", {
  warn <- local(function(i) {
    warning("careful ", i)
    i
  }, new.env(parent = baseenv()))
  fail <- local(function(i) if (i == 2) stop("no good") else i,
                new.env(parent = baseenv()))
  for (name in names(backends)) {
    seen <- character(0)
    got <- withCallingHandlers(
      monofit:::run_chains(warn, 3, 1, backends[[name]]),
      warning = function(w) {
        seen <<- c(seen, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    expect_identical(got, list(1L, 2L, 3L), info = name)
    expect_identical(seen, paste("careful", 1:3), info = name)
    expect_error(monofit:::run_chains(fail, 3, 1, backends[[name]]),
                 "chain 2: no good", info = name)
  }
  # A forked worker that dies is an error for its chain, not a hang or a loss
  # of the caller's session.
  die <- function(i) {
    if (i == 2) tools::pskill(Sys.getpid(), tools::SIGKILL)
    i
  }
  expect_error(monofit:::run_chains(die, 3, 1, 2L),
               "chain 2: the worker process ended without returning a result")
})

test_that("a bad cores value is refused before any chain runs", {
  cases <- list(zero = 0, fraction = 2.5, negative = -1, missing = NA_real_,
                two = c(2, 3), logical = TRUE, misspelt = "futur",
                list = list(2))
  for (name in names(cases)) {
    expect_error(monofit(y ~ x, chain_data, iter = 50, chains = 2, seed = 1,
                         cores = cases[[name]], progress = FALSE),
                 "^cores: must be", info = name)
  }
})

test_that("the cluster that cores > 1 starts on Windows, for one call, runs the jobs", {
  # The same path on any platform: a PSOCK cluster made and stopped inside,
  # its workers started without R_LIBS.
  withr::local_preserve_seed()
  draw <- local(function(job) {
    set.seed(job)
    c(job, stats::runif(2))
  }, new.env(parent = baseenv()))
  out <- without_r_libs(monofit:::run_jobs(
    as.list(1:3), draw, list(type = "cluster", cluster = NULL, workers = 2L)))
  ref <- lapply(1:3, function(job) {
    set.seed(job)
    c(job, runif(2))
  })
  expect_identical(lapply(out, `[[`, "value"), ref)
})

test_that("the fast engine gives the same fit from the same seed on every backend", {
  local_user_rng()
  ref <- bare_fit(monofit(y ~ x, chain_data, iter = 300, chains = 3, seed = 4,
                          method = "fast", progress = FALSE))
  for (name in names(backends)) {
    fit <- bare_fit(monofit(y ~ x, chain_data, iter = 300, chains = 3,
                            seed = 4, method = "fast", progress = FALSE,
                            cores = backends[[name]]))
    expect_identical(fit, ref, info = name)
  }
  # a model of two terms and weights, one chain per job
  x2 <- chain_data$x^2
  X <- cbind(chain_data$x, sqrt(chain_data$x), x2, x2^2)
  model <- list(y = chain_data$y, X = X, weights = seq(0.5, 2, length.out = 40),
                term = c(1L, 1L, 2L, 2L), K = 2L,
                prior = unclass(monofit_prior()))
  init <- list(intercept = 0, coef = rep(0.1, 4), slab_var = c(1, 1),
               zero_prob = c(0.5, 0.5))
  job <- function(i) {
    utils::capture.output(r <- monofit:::engine_run(model, 200, 1, 0, init))
    r
  }
  one <- monofit:::run_chains(job, 2, 5, 1L)
  for (name in names(backends))
    expect_identical(monofit:::run_chains(job, 2, 5, backends[[name]]), one,
                     info = name)
})
