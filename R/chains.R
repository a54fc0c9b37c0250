# Chains and groups run as jobs: a job is one call of a function with its own
# random stream, so its result depends on the stream alone and not on the
# process it ran in. R's generator is one global per process, hence the
# parallelism is across processes (forked children, a PSOCK cluster, or the
# workers of a future plan), never threads.
#
# The backend is chosen by `cores`:
#   1 (or NULL)        one after another, in this process;
#   n > 1              n forked children (a temporary PSOCK cluster on Windows);
#   a cluster object   the nodes of that cluster (parallel::makeCluster);
#   "future"           the workers of the plan set with future::plan().

# Runs `fun(chain)` for chain = 1..chains, each under its own L'Ecuyer-CMRG
# stream derived from `seed`, and returns the results in chain order. The
# streams are the same whatever `cores` is, so is every result. The caller's
# RNG kind and .Random.seed are restored afterwards. With `progress`, parallel
# backends report each chain done (their workers' consoles are diverted, so
# the native bar would otherwise be lost); one after another, `fun` shows its
# own bar.
run_chains <- function(fun, chains, seed, cores = 1L, progress = FALSE) {
  backend <- chain_backend(cores)
  streams <- chain_streams(chains, seed)
  jobs <- lapply(seq_len(chains), function(i) list(chain = i,
                                                   stream = streams[[i]]))
  run <- function(report = NULL)
    with_user_rng(run_jobs(jobs, chain_job(fun), backend, report = report))
  out <- if (progress && backend$type != "sequential")
    with_progress_report("chains", chains, run) else run()
  for (i in seq_len(chains)) {
    replay_conditions(out[[i]]$conditions)
    if (inherits(out[[i]]$value, "monofit_error"))
      stop(sprintf("chain %d: %s", i, conditionMessage(out[[i]]$value)),
           call. = FALSE)
  }
  lapply(out, `[[`, "value")
}

# A chain's job puts R's generator at the chain's stream, then runs it. Kept
# apart from run_chains so that the closure shipped to workers holds `fun`
# alone.
chain_job <- function(fun) {
  force(fun)
  function(job) {
    assign(".Random.seed", job$stream, envir = globalenv())
    fun(job$chain)
  }
}

# The L'Ecuyer-CMRG seeds of `chains` consecutive streams from `seed`. They
# are computed, not drawn: set.seed() would also clear the value that R's
# Box-Muller normal keeps for its next draw, which is the user's.
chain_streams <- function(chains, seed) {
  s <- lecuyer_seed(seed)
  out <- vector("list", chains)
  for (i in seq_len(chains)) {
    out[[i]] <- s
    s <- parallel::nextRNGStream(s)
  }
  out
}

# The .Random.seed that RNGkind("L'Ecuyer-CMRG", "Inversion", "Rejection");
# set.seed(seed) would make, by R's own recipe: 50 scrambling steps of the
# congruential generator s -> 69069 s + 1 (mod 2^32), then one step per seed
# value, stepping again while the value is not below the second modulus.
# Every product is below 2^49, so exact in a double.
lecuyer_seed <- function(seed) {
  step <- function(s) (69069 * s + 1) %% 2^32
  s <- as.integer(seed) %% 2^32
  for (j in 1:50) s <- step(s)
  out <- numeric(6)
  for (j in 1:6) {
    s <- step(s)
    while (s >= 4294944443) s <- step(s)
    out[j] <- s
  }
  c(10407L, as.integer(ifelse(out >= 2^31, out - 2^32, out)))
}

# Evaluates `expr` and puts the caller's generator back as it was. Putting
# back .Random.seed alone restores the kinds too (its first value encodes
# them) and leaves the Box-Muller normal's kept value alone, which RNGkind()
# would clear; RNGkind() also repeats its warning about a poor kind every
# time it is set. Only with no .Random.seed to put back is the kind set.
with_user_rng <- function(expr) {
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  if (had_seed) seed <- get(".Random.seed", envir = globalenv())
  else kind <- RNGkind()
  on.exit({
    if (had_seed) assign(".Random.seed", seed, envir = globalenv())
    else {
      suppressWarnings(do.call(RNGkind, as.list(kind)))
      if (exists(".Random.seed", envir = globalenv(), inherits = FALSE))
        rm(".Random.seed", envir = globalenv())
    }
  })
  expr
}

# The backend named by `cores` (see the top of this file), checked.
chain_backend <- function(cores) {
  if (inherits(cores, "cluster")) {
    if (length(cores) < 1L) stop("cores: the cluster has no node", call. = FALSE)
    return(list(type = "cluster", cluster = cores, workers = length(cores)))
  }
  if (identical(cores, "future")) {
    if (!requireNamespace("future", quietly = TRUE))
      stop("cores: \"future\" needs the future package", call. = FALSE)
    workers <- future::nbrOfWorkers()
    return(list(type = "future", workers = if (is.finite(workers)) workers else 1e6))
  }
  if (is.null(cores)) cores <- 1L
  if (!is.numeric(cores) || length(cores) != 1L || is.na(cores) ||
      cores < 1 || cores != floor(cores) || cores > 1e4)
    stop("cores: must be a whole number of processes (1 or more), ",
         "a cluster from parallel::makeCluster(), or \"future\"", call. = FALSE)
  cores <- as.integer(cores)
  if (cores == 1L) return(list(type = "sequential", workers = 1L))
  if (.Platform$OS.type == "windows")
    return(list(type = "cluster", cluster = NULL, workers = cores))
  list(type = "fork", workers = cores)
}

# Runs `fun(job)` for every job and returns, in job order, one list(value,
# conditions) per job: `value` is fun's result or, when it failed, a
# "monofit_error" condition; `conditions` the warnings and messages it raised,
# for the caller to replay. `report(done, failed)` is called as jobs finish.
# Each job is one worker call unless `many` (many small jobs, as groups are):
# then jobs travel in chunks (see chunk_plan()). With `keep`, an interrupt or
# an error after some jobs are done returns what is done (see below).
run_jobs <- function(jobs, fun, backend, report = NULL, many = FALSE,
                     keep = FALSE) {
  n <- length(jobs)
  chunks <- chunk_plan(n, backend, many)
  out <- vector("list", n)
  done <- 0L
  failed <- 0L
  seen <- 0L
  # `finished`: jobs known to be done before their chunk is collected.
  show <- function(finished = 0L) {
    seen <<- max(seen, done, finished)
    if (!is.null(report)) report(seen, failed)
  }
  collect <- function(k, res, lost = NULL) {
    idx <- chunks[[k]]
    if (inherits(res, "monofit_partial")) {
      # An interrupted worker's chunk: its jobs not done are not fitted.
      value <- job_error("not fitted: the worker was interrupted")
      class(value) <- c("monofit_unfinished", class(value))
      res <- c(unclass(res), rep(list(list(value = value, conditions = list())),
                                 length(idx) - length(res)))
    }
    if (inherits(res, "monofit_interrupted")) lost <- unclass(res)
    if (!is.list(res) || length(res) != length(idx))
      res <- rep(list(lost_job(lost)), length(idx))
    out[idx] <<- res
    done <<- done + length(idx)
    failed <<- failed + sum(vapply(res, function(r)
      inherits(r$value, "monofit_error"), logical(1)))
    show()
  }
  if (!is.null(report)) show()
  run <- function() switch(backend$type,
    sequential = for (k in seq_along(chunks))
      collect(k, run_chunk(fun, jobs[chunks[[k]]], quiet = FALSE)),
    fork = fork_chunks(jobs, chunks, fun, backend$workers, collect, show,
                       warm = many, save = save),
    cluster = cluster_chunks(jobs, chunks, fun, backend, collect, drain = keep),
    future = future_chunks(jobs, chunks, fun, backend$workers, collect,
                           drain = keep))
  save <- NULL
  if (!keep) {
    run()
    return(out)
  }
  # The session's temporary folder may have been removed (see fork_chunks()).
  if (backend$type == "fork")
    save <- tempfile("monofit-done", tmpdir = tempdir(check = TRUE))
  if (!is.null(save)) {
    dir.create(save)
    on.exit(unlink(save, recursive = TRUE), add = TRUE)
  }
  # Stopped once some jobs are done, the run keeps their results; the others
  # become "monofit_unfinished" entries and the reason is attached. Stopped
  # before any is done (an interrupted worker's chunk counts as collected but
  # holds none), it stops as it would have: the interrupt or the error is
  # signalled again, for the caller's handlers.
  cond <- NULL
  stopped <- tryCatch({
    run()
    NULL
  }, interrupt = function(e) {
    cond <<- e
    "the call was interrupted"
  }, error = function(e) {
    cond <<- e
    sprintf("the call stopped: %s", conditionMessage(e))
  })
  if (!is.null(stopped)) {
    for (i in which(vapply(out, is.null, logical(1)))) {
      file <- file.path(save, i)
      if (length(file) && file.exists(file))
        out[i] <- list(tryCatch(readRDS(file), error = function(e) NULL))
    }
    kept <- vapply(out, function(r)
      !is.null(r) && !inherits(r$value, "monofit_unfinished"), logical(1))
    if (!any(kept)) {
      if (!inherits(cond, "interrupt")) stop(cond)
      signalCondition(cond)
      invokeRestart("abort")
    }
    for (i in which(vapply(out, is.null, logical(1)))) {
      value <- job_error(paste("not fitted:", stopped))
      class(value) <- c("monofit_unfinished", class(value))
      out[[i]] <- list(value = value, conditions = list())
    }
    attr(out, "stopped") <- stopped
  }
  out
}

# The job indices of each worker call. A forked child costs about a tenth of
# a second of copied pages and fresh state, so many small jobs go in two
# chunks per child; persistent workers (a cluster, a future plan) take four
# per worker, which keeps them busy while slow chunks finish. On a fork the
# first job runs alone, in this process (see fork_chunks()).
chunk_plan <- function(n, backend, many) {
  if (!many || backend$type == "sequential" || n < 2L)
    return(as.list(seq_len(n)))
  first <- if (backend$type == "fork") 1L else integer(0)
  rest <- setdiff(seq_len(n), first)
  per <- if (backend$type == "fork") 2 else 4
  size <- max(1L, ceiling(length(rest) / (per * min(backend$workers, length(rest)))))
  c(if (length(first)) list(first),
    unname(split(rest, ceiling(seq_along(rest) / size))))
}

# Worker side: the jobs of one chunk, with the console diverted when `quiet`
# (the native progress bar of several processes would interleave on one
# terminal) and the worker's own RNG state put back afterwards. `tick(j,
# result)` is called as the chunk's j-th job is done. With `partial`, an
# interrupt ends the chunk with the results done so far, marked
# "monofit_partial", for a master that keeps what is done.
run_chunk <- function(fun, jobs, quiet, tick = NULL, partial = FALSE) {
  if (quiet) {
    con <- file(nullfile(), open = "w")
    sink(con)
    on.exit({
      sink()
      close(con)
    })
  }
  out <- vector("list", length(jobs))
  done <- 0L
  run <- function() with_user_rng(for (j in seq_along(jobs)) {
    out[[j]] <<- run_job(jobs[[j]], fun)
    done <<- j
    if (!is.null(tick)) tick(j, out[[j]])
  })
  if (!partial) run()
  else tryCatch(run(), interrupt = function(e)
    out <<- structure(out[seq_len(done)], class = "monofit_partial"))
  out
}

# One job, its error turned into a value and its warnings and messages kept.
run_job <- function(job, fun) {
  conditions <- list()
  keep <- function(cond) conditions[[length(conditions) + 1L]] <<- cond
  value <- withCallingHandlers(
    tryCatch(fun(job), error = function(e) job_error(conditionMessage(e),
                                                     conditionCall(e))),
    warning = function(w) {
      keep(w)
      invokeRestart("muffleWarning")
    },
    message = function(m) {
      keep(m)
      invokeRestart("muffleMessage")
    })
  list(value = value, conditions = conditions)
}

job_error <- function(message, call = NULL) {
  structure(list(message = message, call = call),
            class = c("monofit_error", "error", "condition"))
}

lost_job <- function(message = NULL) {
  if (is.null(message)) message <- "the worker process ended without returning a result"
  list(value = job_error(message), conditions = list())
}

# Re-signals, in the caller's process, what a job raised in its worker.
replay_conditions <- function(conditions, prefix = NULL) {
  for (cond in conditions) {
    msg <- conditionMessage(cond)
    if (!is.null(prefix)) msg <- paste0(prefix, msg)
    if (inherits(cond, "warning")) warning(msg, call. = FALSE)
    else message(sub("\n$", "", msg))
  }
}

# Forked children, at most `workers` alive, each running one chunk; a chunk is
# collected as soon as its child is done. A child that dies (a crash, a kill)
# yields error entries for its jobs. Children tick a file per job done, so
# progress moves within long chunks; with a folder `save`, they also leave
# there each job's result as it is done (file name: the job's index), so
# that a run stopped midway keeps the jobs done within unfinished chunks.
# With `warm` the first chunk runs here first: whatever it loads and
# compiles, every child then inherits.
fork_chunks <- function(jobs, chunks, fun, workers, collect, show, warm,
                        save = NULL) {
  # The children talk through files in the session's temporary folder, which
  # a user or a cleaner may have removed; tempdir() makes it again.
  tempdir(check = TRUE)
  ticks <- tempfile("monofit-ticks")
  file.create(ticks)
  tick_of <- function(k) function(j, res) {
    if (!is.null(save)) {
      file <- file.path(save, chunks[[k]][j])
      saveRDS(res, paste0(file, ".part"), compress = FALSE)
      file.rename(paste0(file, ".part"), file)
    }
    cat(".", file = ticks, append = TRUE)
  }
  running <- list()
  owner <- integer(0)
  on.exit({
    if (length(running)) {
      tools::pskill(vapply(running, `[[`, integer(1), "pid"))
      suppressWarnings(parallel::mccollect(running, wait = TRUE))
    }
    unlink(ticks)
  })
  parent <- Sys.getpid()
  k <- 0L
  if (warm && length(chunks) > 1L) {
    k <- 1L
    collect(1L, run_chunk(fun, jobs[chunks[[1L]]], quiet = TRUE, tick = tick_of(1L)))
  }
  while (k < length(chunks) || length(running)) {
    while (length(running) < workers && k < length(chunks)) {
      k <- k + 1L
      proc <- parallel::mcparallel({
        die_with_parent(parent)
        run_chunk(fun, jobs[chunks[[k]]], quiet = TRUE, tick = tick_of(k))
      }, mc.set.seed = FALSE, silent = TRUE)
      running[[length(running) + 1L]] <- proc
      owner[length(running)] <- k
    }
    got <- suppressWarnings(parallel::mccollect(running, wait = FALSE,
                                                timeout = 0.2))
    if (!is.null(got)) {
      pids <- vapply(running, `[[`, integer(1), "pid")
      ready <- match(as.integer(names(got)), pids)
      for (j in seq_along(ready)) collect(owner[ready[j]], got[[j]])
      running <- running[-ready]
      owner <- owner[-ready]
    }
    show(file.size(ticks))
  }
}

# In a forked child: have it killed when the R process `parent` dies, and end
# it now if that has happened already; nobody would collect its results.
die_with_parent <- function(parent) {
  alive <- .C(C_watch_parent, as.integer(parent), alive = integer(1))$alive
  if (!alive) tools::pskill(Sys.getpid(), tools::SIGKILL)
}

# Interrupts the workers that wrote `pidfiles` (see remote_entry()) from this
# machine.
interrupt_workers <- function(pidfiles) {
  here <- Sys.info()[["nodename"]]
  for (file in pidfiles[file.exists(pidfiles)]) {
    who <- strsplit(readLines(file, warn = FALSE)[1], " ")[[1]]
    if (length(who) == 2L && identical(who[1], here))
      tools::pskill(as.integer(who[2]), tools::SIGINT)
  }
}

# Futures under the user's plan, at most `workers` unresolved at once; each is
# collected as soon as it resolves. A worker that dies raises a FutureError,
# when its future is polled or when the next one is sent to it: that chunk's
# jobs are lost, the others' results are kept.
future_chunks <- function(jobs, chunks, fun, workers, collect, drain = FALSE) {
  entry <- remote_entry()
  libs <- .libPaths()
  # A lost worker's chunk: error entries that say what happened and what to
  # do, for a plan keeps a dead worker until it is set again.
  why <- "a worker of the future plan stopped before returning a result; set the plan again with future::plan() to start new workers"
  lost <- function(e) {
    msg <- conditionMessage(e)
    reason <- regmatches(msg, regexec("reason reported was .([^.]*).[.]", msg))[[1]]
    if (length(reason) == 2L)
      why <<- sprintf("a worker of the future plan stopped before returning a result (%s); set the plan again with future::plan() to start new workers",
                      reason[2])
    NULL
  }
  pending <- list()
  owner <- integer(0)
  pidfiles <- file.path(tempdir(check = TRUE),
                        sprintf("monofit-worker-%s-%d", run_tag(), seq_along(chunks)))
  # Left early (an interrupt, an error), the workers of this machine that
  # still run a chunk are interrupted: their futures then resolve at once,
  # and the plan's next future does not wait for work nobody will collect.
  # Ctrl-C in a terminal reaches them too, and a second interrupt while a
  # worker sends its answer would lose it (its future would never resolve),
  # so those still running are interrupted from here after a grace period.
  # With `drain`, what they had done is collected for a few seconds.
  on.exit({
    start <- proc.time()[[3]]
    signalled <- FALSE
    while (length(pending) && proc.time()[[3]] - start < 3) {
      if (!signalled && proc.time()[[3]] - start >= 0.5) {
        interrupt_workers(pidfiles[owner])
        signalled <- TRUE
        if (!drain) break
      }
      suspendInterrupts({
        ready <- vapply(pending, function(f)
          isTRUE(tryCatch(future::resolved(f), error = function(e) FALSE)), logical(1))
        if (drain) for (j in which(ready)) {
          value <- tryCatch(future::value(pending[[j]]), error = function(e) NULL)
          if (!is.null(value)) collect(owner[j], value)
        }
        pending <- pending[!ready]
        owner <- owner[!ready]
      })
      Sys.sleep(0.01)
    }
    unlink(pidfiles)
  })
  k <- 0L
  while (k < length(chunks) || length(pending)) {
    while (length(pending) < workers && k < length(chunks)) {
      k <- k + 1L
      payload <- chunk_payload(fun, jobs[chunks[[k]]])
      pidfile <- pidfiles[k]
      f <- tryCatch(future::future(
        entry(payload, libs = libs, pidfile = pidfile),
        globals = list(entry = entry, payload = payload, libs = libs,
                       pidfile = pidfile),
        packages = character(0), seed = FALSE, lazy = FALSE),
        FutureError = lost)
      if (is.null(f)) {
        collect(k, NULL, lost = why)
        next
      }
      pending[[length(pending) + 1L]] <- f
      owner[length(pending)] <- k
    }
    if (!length(pending)) next
    # Polled, read and collected with an interrupt held back: a future
    # reads its worker's answer when polled, and an answer cut in half
    # would leave the plan's connection to that worker unreadable.
    got <- suspendInterrupts({
      state <- vapply(pending, function(f)
        tryCatch(future::resolved(f), FutureError = function(e) {
          lost(e)
          NA
        }), logical(1))
      ready <- which(state | is.na(state))
      for (j in ready)
        collect(owner[j], if (is.na(state[j])) NULL
                          else tryCatch(future::value(pending[[j]]), FutureError = lost),
                lost = why)
      if (length(ready)) {
        pending <- pending[-ready]
        owner <- owner[-ready]
      }
      length(ready)
    })
    if (!got) Sys.sleep(0.01)
  }
}

# What a remote worker receives: the chunk, serialized here. Unserializing it
# loads monofit on the worker, which must therefore first see the libraries
# this session sees; `remote_entry` sets them before it unserializes.
chunk_payload <- function(fun, jobs) {
  serialize(list(run = run_chunk, fun = fun, jobs = jobs, hold = hold_interrupts,
                 origin = this_process()),
            NULL)
}

this_process <- function() paste(Sys.info()[["nodename"]], Sys.getpid())

# On a worker: SIGINT held back from the end of a chunk to the start of the
# next (see the native side), so that no interrupt cuts the answer in half.
# Never in the session that sent the chunk (a sequential future plan runs it
# there): its interrupts are the user's.
hold_interrupts <- function(hold, origin) {
  if (!identical(origin, this_process()))
    .C(C_hold_interrupts, as.integer(hold))
  invisible()
}

# The function a remote worker calls. Its environment is the global one, so it
# travels without monofit and runs on a worker that has not loaded it yet.
# An interrupt of the worker ends the chunk with a value all the same: a
# worker that sent nothing would leave its master (or the future framework)
# waiting for it forever. With `pidfile` the worker first writes there its
# machine and process, so that a master on the same machine can interrupt it.
# A worker process takes interrupts only while it runs the chunk: the answer
# goes back whole (the worker stays so until its next chunk of monofit's).
remote_entry <- function() {
  entry <- function(payload, libs, pidfile = NULL) {
    if (!is.null(pidfile))
      suppressWarnings(try(writeLines(paste(Sys.info()[["nodename"]], Sys.getpid()),
                                      pidfile), silent = TRUE))
    old <- .libPaths()
    .libPaths(c(libs, old))
    on.exit(.libPaths(old))
    task <- NULL
    tryCatch({
      task <- unserialize(payload)
      task$hold(FALSE, task$origin)
      out <- task$run(task$fun, task$jobs, quiet = TRUE, partial = TRUE)
      task$hold(TRUE, task$origin)
      out
    }, interrupt = function(e) {
      if (!is.null(task)) task$hold(TRUE, task$origin)
      structure("the worker was interrupted", class = "monofit_interrupted")
    })
  }
  environment(entry) <- globalenv()
  entry
}

# Calls body(report), where report(done, failed) tells how many of `total`
# jobs are done. The report goes through progressr when it is installed: the
# master learns of each job done under every backend (a forked child's tick,
# a node's result, a future resolved), and the user chooses how it shows with
# progressr::handlers(). progressr's own handlers apply when they are global;
# otherwise the run is wrapped in with_progress(), enabled, since `progress`
# already says whether to show it. Without progressr, the one-line report
# of progress_line().
with_progress_report <- function(what, total, body) {
  text <- function(done, failed)
    sprintf("%s done: %d/%d%s", what, done, total,
            if (failed > 0L) sprintf(" (%d failed)", failed) else "")
  if (!requireNamespace("progressr", quietly = TRUE)) {
    on.exit(cat("\n"))
    return(body(progress_line(text)))
  }
  # The last step waits for `body` to return: a failure may be learnt after
  # its job was counted done (a forked child ticks each job before its chunk
  # is collected), and progressr takes no message once all steps are done.
  run <- function() {
    p <- progressr::progressor(steps = total)
    last <- 0L
    last_failed <- 0L
    final <- NULL
    out <- body(function(done, failed) {
      shown <- min(done, total - 1L)
      if (shown > last || failed != last_failed) {
        p(amount = shown - last, message = text(done, failed))
        last <<- shown
        last_failed <<- failed
      }
      if (done >= total) final <<- text(done, failed)
    })
    if (!is.null(final) && total > last) p(amount = total - last, message = final)
    out
  }
  if (isTRUE(progressr::handlers(global = NA))) run()
  else progressr::with_progress(run(), enable = TRUE)
}

# A one-line report `text(done, failed)` redrawn in place on the console when
# it changes.
progress_line <- function(text) {
  last <- ""
  function(done, failed) {
    line <- paste0("\r", text(done, failed))
    if (line == last) return(invisible())
    last <<- line
    cat(line)
    utils::flush.console()
  }
}
