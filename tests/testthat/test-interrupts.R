# An interrupt during a parallel fit: to the R process alone (as a GUI's stop
# button sends it), or to its whole process group (Ctrl-C in a terminal,
# which reaches the workers too). Either way the fit stops within moments,
# the next fit on the same cluster or plan runs at once and gives its own
# results, and so does other code that uses the cluster. Each case runs in a child R, in its own process group.

interrupt_case <- '
library(monofit)
x <- seq(0, 1, length.out = 50)
y <- sqrt(x) + sin(9 * x) / 10
if (backend == "psock") {
  cores <- parallel::makePSOCKcluster(2L)
} else {
  future::plan(future::multisession, workers = 2L)
  cores <- "future"
}
fit <- function(iter, seed, cores)
  monofit(x, y, iter = iter, seed = seed, cores = cores, progress = FALSE)
invisible(fit(100, 1, cores))
target <- if (to == "group") paste0("-", Sys.getpid()) else Sys.getpid()
system(sprintf("(sleep 1; /bin/kill -INT -- %s)", target), wait = FALSE)
start <- proc.time()[[3]]
# About 10 s if nothing stops it.
how <- tryCatch({
  fit(3e6, 1, cores)
  "finished"
}, interrupt = function(e) "interrupted", error = conditionMessage)
stopped <- proc.time()[[3]]
# Other code that uses the cluster next reads its own results.
clean <- backend != "psock" ||
  identical(parallel::clusterEvalQ(cores, 1 + 1), list(2, 2))
again <- tryCatch(fit(200, 2, cores), error = conditionMessage)
done <- proc.time()[[3]]
same <- identical(again$draws, fit(200, 2, 1L)$draws)
if (backend == "psock") parallel::stopCluster(cores) else future::plan(future::sequential)
report(list(how = how, latency = stopped - start - 1, next_fit = done - stopped,
            same = same, clean = clean, pid = Sys.getpid()))
'

test_that("after an interrupt the next fit on the same cluster or plan runs at once", {
  skip_on_os(c("windows", "mac", "solaris"))
  for (backend in c("psock", "multisession")) {
    for (to in c("process", "group")) {
      info <- paste(backend, to)
      res <- run_child(c(sprintf("backend <- %s; to <- %s", deparse(backend), deparse(to)),
                         interrupt_case), timeout = 40)
      tools::pskill(-res$pid, tools::SIGKILL)
      expect_identical(res$how, "interrupted", info = info)
      expect_lt(res$latency, 2)
      expect_lt(res$next_fit, 5)
      expect_true(res$same, info = info)
      expect_true(res$clean, info = info)
    }
  }
})

# A worker interrupted while it sends its answer: the answer is far larger
# than a socket holds, and the master reads nothing until the worker has
# started sending, so the interrupt finds the worker inside the send. Cut
# there, the answer would leave the master waiting forever for its rest.
test_that("a worker interrupted while it sends its answer sends it whole", {
  skip_on_os(c("windows", "mac", "solaris"))
  res <- run_child('
    cl <- parallel::makePSOCKcluster(1L)
    pid <- parallel::clusterEvalQ(cl, Sys.getpid())[[1]]
    big <- function(job) rep(job, 4e6)
    args <- list(monofit:::chunk_payload(big, list(1.5)), libs = .libPaths())
    monofit:::node_send(cl[[1]], monofit:::remote_entry(), args, "big")
    socketSelect(list(cl[[1]]$con), timeout = 30)
    Sys.sleep(0.5)
    tools::pskill(pid, tools::SIGINT)
    Sys.sleep(0.2)
    msg <- monofit:::node_receive(cl[[1]])
    # and the stray interrupt does not stop the next chunk
    small <- list(monofit:::chunk_payload(function(job) job + 1, list(1, 2)),
                  libs = .libPaths())
    monofit:::node_send(cl[[1]], monofit:::remote_entry(), small, "small")
    after <- monofit:::node_receive(cl[[1]])
    parallel::stopCluster(cl)
    report(list(whole = identical(msg$value[[1]]$value, rep(1.5, 4e6)),
                after = lapply(after$value, `[[`, "value")))', timeout = 60)
  expect_true(res$whole)
  expect_identical(res$after, list(2, 3))
})

# A sequential plan runs the chunks in this very session, whose interrupts
# are the user's: they stay as they were, here and in what it starts next.
test_that("chunks run in the calling session leave its interrupts alone", {
  skip_if_not(file.exists("/proc/self/status"))
  sigint_blocked <- function() {
    line <- grep("^SigBlk:", readLines(sprintf("/proc/%d/status", Sys.getpid())),
                 value = TRUE)
    hex <- sub("^SigBlk:\\s*", "", line)
    bitwAnd(strtoi(substring(hex, nchar(hex) - 3L), 16L), 2L) != 0L
  }
  expect_false(sigint_blocked())
  old_plan <- future::plan(future::sequential)
  withr::defer(future::plan(old_plan))
  x <- seq(0, 1, length.out = 30)
  fit <- monofit(x, sqrt(x), chains = 2, cores = "future", iter = 50, seed = 1,
                 progress = FALSE)
  expect_s3_class(fit, "monofit")
  expect_false(sigint_blocked())
})
