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
  seen <- record_progress()
  for (name in c("forked", "psock", "multisession", "future_sequential")) {
    if (name == "future_sequential") {
      old_plan <- future::plan(future::sequential)
      withr::defer(future::plan(old_plan))
    }
    seen$steps <- numeric(0)
    seen$messages <- character(0)
    out <- capture.output(
      fit <- monofit(y ~ x, chain_data, iter = 300, chains = 3, seed = 1,
                     cores = if (name == "future_sequential") "future"
                             else backends[[name]], progress = TRUE))
    # Nothing on the console; through progressr, each chain done (two may
    # end within one poll) up to all three.
    expect_identical(out, character(0), info = name)
    expect_true(all(diff(seen$steps) > 0) && max(seen$steps) == 3, info = name)
    expect_identical(seen$messages[length(seen$messages)], "chains done: 3/3",
                     info = name)
  }
  # Without progressr, one line redrawn in place.
  line <- monofit:::progress_line(function(done, failed) sprintf("chains done: %d/2", done))
  out <- capture.output({
    line(0, 0)
    line(1, 0)
    line(1, 0)
    line(2, 0)
  })
  expect_identical(out, "\rchains done: 0/2\rchains done: 1/2\rchains done: 2/2")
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

test_that("a fit leaves every part of the user's generator as it found it, and warns of nothing", {
  local_user_rng()
  # Box-Muller keeps the second value of each pair for the next draw; the
  # user's draws after a fit must be those without it.
  users <- list(
    box_muller = function() RNGkind("Mersenne-Twister", "Box-Muller", "Rejection"),
    rounding = function() suppressWarnings(RNGkind("Mersenne-Twister", "Inversion",
                                                   "Rounding")),
    multicarry = function() suppressWarnings(RNGkind("Marsaglia-Multicarry",
                                                     "Kinderman-Ramage", "Rejection")))
  for (user in names(users)) {
    for (cores in list(1L, 2L)) {
      info <- paste(user, cores)
      start <- function() {
        users[[user]]()
        suppressWarnings(set.seed(3))
        rnorm(1)
      }
      start()
      want <- suppressWarnings(c(rnorm(3), sample(10)))
      start()
      warned <- character(0)
      withCallingHandlers(
        fit <- monofit(y ~ x, chain_data, iter = 50, chains = 2, seed = 9,
                       cores = cores, progress = FALSE),
        warning = function(w) {
          warned <<- c(warned, conditionMessage(w))
          invokeRestart("muffleWarning")
        })
      expect_identical(warned, character(0), info = info)
      expect_identical(suppressWarnings(c(rnorm(3), sample(10))), want, info = info)
    }
  }
  # The streams' first seed is the one set.seed() makes, for any seed.
  RNGkind("L'Ecuyer-CMRG", "Inversion", "Rejection")
  for (seed in c(0, 1, -1, 42, 123456789, .Machine$integer.max,
                 -.Machine$integer.max)) {
    set.seed(seed)
    expect_identical(monofit:::lecuyer_seed(seed), .Random.seed, info = seed)
  }
})

test_that("forked workers exit within seconds when the R that started them is killed", {
  skip_on_os(c("windows", "mac", "solaris"))
  for (signal in c("KILL", "TERM")) {
    dir <- tempfile("orphans")
    dir.create(dir)
    pidfile <- file.path(dir, "pid")
    script <- file.path(dir, "run.R")
    writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
                 sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pidfile)),
                 "x <- seq(0, 1, length.out = 50)",
                 "monofit::monofit(x, sqrt(x), iter = 2e7, chains = 2, cores = 2, progress = FALSE)"),
               script)
    system2("setsid", c(file.path(R.home("bin"), "Rscript"), shQuote(script)),
            stdout = FALSE, stderr = FALSE, wait = FALSE)
    workers <- integer(0)
    for (i in 1:100) {
      if (file.exists(pidfile)) {
        parent <- as.integer(readLines(pidfile))
        workers <- child_processes(parent)
        if (length(workers) == 2L) break
      }
      Sys.sleep(0.1)
    }
    expect_length(workers, 2L)
    Sys.sleep(0.3)
    tools::pskill(parent, if (signal == "KILL") tools::SIGKILL else tools::SIGTERM)
    start <- proc.time()[[3]]
    while (any(vapply(workers, process_alive, TRUE)) && proc.time()[[3]] - start < 5)
      Sys.sleep(0.05)
    expect_false(any(vapply(workers, process_alive, TRUE)), info = signal)
    tools::pskill(workers, tools::SIGKILL)
    unlink(dir, recursive = TRUE)
  }
})

test_that("a cluster node that dies fails its chain alone, and what it leaves behind is never taken for a later fit's", {
  # R CMD check --as-cran allows two processes at a time; this needs three.
  limit <- tolower(Sys.getenv("_R_CHECK_LIMIT_CORES_"))
  skip_if(nzchar(limit) && limit != "false", "the check limits the test to 2 cores")
  cl <- without_r_libs(parallel::makePSOCKcluster(3L))
  withr::defer({
    try(parallel::stopCluster(cl[2:3]), silent = TRUE)
    close(cl[[1]]$con)
  })
  die <- local(function(i) {
    if (i == 1) tools::pskill(Sys.getpid(), tools::SIGKILL)
    Sys.sleep(0.2)
    c(i, stats::runif(1))
  }, new.env(parent = baseenv()))
  draw <- local(function(i) c(i, stats::runif(1)), new.env(parent = baseenv()))
  expect_error(monofit:::run_chains(die, 3, 1, cl),
               "^chain 1: node 1 of the cluster stopped while running this job; make a new cluster")
  expect_identical(monofit:::run_chains(draw, 2, 2, cl[2:3]),
                   monofit:::run_chains(draw, 2, 2, 1L))
  expect_error(monofit:::run_chains(draw, 2, 2, cl),
               "^cores: node 1 of the cluster has stopped \\(.*\\); make a new cluster with parallel::makeCluster\\(\\), or leave the node out \\(cl\\[-1\\]\\)$")
  parallel::stopCluster(cl[2:3])
  expect_error(monofit:::run_chains(draw, 2, 2, cl[2:3]),
               "^cores: the cluster has been stopped \\(its connections are closed\\); make a new one")
})

test_that("a dead worker of a future plan is an error that says to set the plan again", {
  old_plan <- without_r_libs(future::plan(future::multisession, workers = 2L))
  withr::defer(future::plan(old_plan))
  pids <- future::value(lapply(1:2, function(i) future::future(Sys.getpid())))
  tools::pskill(pids[[1]], tools::SIGKILL)
  Sys.sleep(0.3)
  draw <- local(function(i) c(i, stats::runif(1)), new.env(parent = baseenv()))
  expect_error(monofit:::run_chains(draw, 2, 1, "future"),
               "^chain [12]: a worker of the future plan stopped before returning a result \\(error (reading from|writing to) connection\\); set the plan again with future::plan\\(\\) to start new workers$")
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
