# The parallel backends that chains and groups must agree across, torn down
# with the test that asked for them. Every worker starts without R_LIBS, so it
# can load monofit only from the library paths that the master hands it.
without_r_libs <- function(expr) {
  old <- Sys.getenv("R_LIBS", unset = NA)
  Sys.unsetenv("R_LIBS")
  on.exit(if (!is.na(old)) Sys.setenv(R_LIBS = old))
  expr
}

# A named list of `cores` values: one after another, two forked children, a
# PSOCK cluster of two local workers, and future::plan(multisession, workers
# = 2), the caller's plan being restored afterwards.
local_backends <- function(env = parent.frame()) {
  cl <- without_r_libs(parallel::makePSOCKcluster(2L))
  withr::defer(parallel::stopCluster(cl), envir = env)
  old_plan <- without_r_libs(future::plan(future::multisession, workers = 2L))
  withr::defer(future::plan(old_plan), envir = env)
  list(sequential = 1L, forked = 2L, psock = cl, multisession = "future")
}

# The user's RNG as the tests leave it: whatever kind was in force before.
local_user_rng <- function(env = parent.frame()) {
  kind <- RNGkind()
  withr::defer(do.call(RNGkind, as.list(kind)), envir = env)
}

# A fit without what names its caller: the call, and the environment of its
# formula (a copy once it has travelled to a worker and back).
bare_fit <- function(fit) {
  fit$call <- NULL
  if (!is.null(fit$terms)) attr(fit$terms, ".Environment") <- NULL
  fit
}

# Progress reported through progressr, recorded: the handler keeps each
# update's step and message in `seen$steps` and `seen$messages` until the
# test ends, and the user's handlers are put back then.
record_progress <- function(env = parent.frame()) {
  seen <- new.env()
  seen$steps <- numeric(0)
  seen$messages <- character(0)
  keep <- function(config, state, progression, ...) {
    seen$steps <- c(seen$steps, state$step)
    seen$messages <- c(seen$messages, paste(state$message, collapse = ""))
  }
  handler <- function(...) progressr::make_progression_handler(
    "record", reporter = list(update = keep), interval = 0, intrusiveness = 0, ...)
  old <- getOption("progressr.handlers")
  progressr::handlers(handler)
  withr::defer(options(progressr.handlers = old), envir = env)
  seen
}
