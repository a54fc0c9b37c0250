# Chains and groups on the nodes of a cluster (parallel::makeCluster()): the
# nodes are driven through parallel's own messages, one call per node at a
# time, each tagged with its run and chunk (see cluster_chunks()).

# The nodes of a cluster, each given the next chunk as soon as it is free.
# Every call is tagged with this run and its chunk, and a result is taken
# only for the tag its node was last given: results that an interrupted or
# failed call left behind are read and dropped, never mistaken for this
# run's. A node that stops loses its chunk (an error entry for each job) and
# the others carry on. On an interrupt the nodes of this machine that are
# still busy are interrupted too, so that the next call finds them free
# (cluster_ready() waits for any that are not), and their answers are read
# for a few seconds, so that no other user of the cluster reads them; with
# `drain` the jobs they had done are kept. With no
# cluster given (Windows and `cores` > 1) a PSOCK cluster lives for this call
# only.
cluster_chunks <- function(jobs, chunks, fun, backend, collect, drain = FALSE) {
  cl <- backend$cluster
  if (is.null(cl)) {
    cl <- parallel::makePSOCKcluster(backend$workers)
    on.exit(parallel::stopCluster(cl))
  }
  info <- cluster_ready(cl)
  entry <- remote_entry()
  libs <- .libPaths()
  run <- run_tag()
  busy <- rep(NA_integer_, length(cl))
  alive <- rep(TRUE, length(cl))
  # Ctrl-C in a terminal reaches the nodes of this machine too, and they
  # answer within moments; a second interrupt while a node sends its answer
  # would lose the answer. So the nodes still busy are interrupted from here
  # only after a grace period.
  on.exit({
    start <- proc.time()[[3]]
    grace <- start + 0.5
    deadline <- start + 3
    signalled <- FALSE
    while (any(!is.na(busy)) && proc.time()[[3]] < deadline) {
      if (!signalled && proc.time()[[3]] >= grace) {
        interrupt_nodes(info[!is.na(busy)])
        signalled <- TRUE
      }
      until <- if (signalled) deadline else grace
      i <- node_wait(cl, which(!is.na(busy)), timeout = max(0, until - proc.time()[[3]]))
      if (is.na(i)) next
      suspendInterrupts({
        msg <- node_receive(cl[[i]])
        if (is.null(msg) || identical(msg$tag, paste(run, busy[i]))) {
          if (drain && isTRUE(msg$success)) collect(busy[i], msg$value)
          busy[i] <- NA_integer_
        }
      })
    }
    if (any(!is.na(busy)))
      warning(sprintf("cores: node(s) %s of the cluster still run jobs of the stopped call; monofit waits for them next time, but other code that uses the cluster before they finish would read their results",
                      paste(which(!is.na(busy)), collapse = ", ")), call. = FALSE)
  }, add = TRUE, after = FALSE)
  stopped <- function(i) sprintf(
    "node %d of the cluster stopped while running this job; make a new cluster with parallel::makeCluster()", i)
  k <- 0L
  repeat {
    while (k < length(chunks) && any(alive & is.na(busy))) {
      i <- which(alive & is.na(busy))[1L]
      k <- k + 1L
      args <- list(chunk_payload(fun, jobs[chunks[[k]]]), libs = libs)
      # An interrupt held back while the chunk is sent, or while an answer
      # is read, is taken only once the books say where the chunk is: a
      # node that was sent work counts as busy (its answer is then read on
      # the way out), an answer read is collected.
      suspendInterrupts(
        if (node_send(cl[[i]], entry, args, paste(run, k))) busy[i] <- k
        else {
          alive[i] <- FALSE
          collect(k, NULL, lost = stopped(i))
        })
    }
    if (all(is.na(busy))) break
    i <- node_wait(cl, which(!is.na(busy)))
    suspendInterrupts({
      msg <- node_receive(cl[[i]])
      if (is.null(msg)) {
        alive[i] <- FALSE
        collect(busy[i], NULL, lost = stopped(i))
        busy[i] <- NA_integer_
      } else if (identical(msg$tag, paste(run, busy[i]))) {
        collect(busy[i], if (isTRUE(msg$success)) msg$value else NULL,
                lost = sprintf("node %d of the cluster failed to run the job: %s",
                               i, paste(msg$value, collapse = " ")))
        busy[i] <- NA_integer_
      }
    })
  }
  while (k < length(chunks)) {
    k <- k + 1L
    collect(k, NULL, lost = "every node of the cluster has stopped; make a new cluster with parallel::makeCluster()")
  }
}

# A tag no earlier run in any process can have had (and drawn from no
# random stream: the user's is not ours to move).
run_tag <- local({
  count <- 0
  function() {
    count <<- count + 1
    sprintf("%d-%.6f-%.0f", Sys.getpid(), as.numeric(Sys.time()), count)
  }
})

# Checks that every node of `cl` answers, reading and dropping whatever an
# earlier call left unread, and returns each node's process id and whether
# it runs on this machine. A node still busy with the work of an interrupted
# call answers once that is done; the wait says so after a few seconds.
cluster_ready <- function(cl) {
  # Nodes that are not sockets (MPI, say) are taken as they are.
  open <- vapply(cl, function(node)
    is.null(node$con) || isTRUE(tryCatch(isOpen(node$con), error = function(e) FALSE)),
    logical(1))
  if (!any(open))
    stop("cores: the cluster has been stopped (its connections are closed); make a new one with parallel::makeCluster()",
         call. = FALSE)
  if (!all(open))
    stop(sprintf("cores: node %d of the cluster is closed; make a new cluster with parallel::makeCluster(), or leave the node out (cl[-%d])",
                 which(!open)[1], which(!open)[1]), call. = FALSE)
  gone <- function(i, why)
    stop(sprintf("cores: node %d of the cluster has stopped (%s); make a new cluster with parallel::makeCluster(), or leave the node out (cl[-%d])",
                 i, why, i), call. = FALSE)
  run <- run_tag()
  here <- Sys.info()[["nodename"]]
  # The same answer as whatever node answers it: the node's process.
  whoami <- function() list(pid = Sys.getpid(), host = Sys.info()[["nodename"]])
  environment(whoami) <- globalenv()
  for (i in seq_along(cl))
    if (!node_send(cl[[i]], whoami, list(), paste(run, "ready")))
      gone(i, "it cannot be written to")
  info <- vector("list", length(cl))
  waiting <- seq_along(cl)
  start <- proc.time()[[3]]
  told <- FALSE
  while (length(waiting)) {
    if (!told && proc.time()[[3]] - start > 3) {
      message(sprintf("monofit: waiting for node(s) %s of the cluster to finish the work of an interrupted call",
                      paste(waiting, collapse = ", ")))
      told <- TRUE
    }
    i <- node_wait(cl, waiting, timeout = 1)
    if (is.na(i)) next
    msg <- node_receive(cl[[i]])
    if (is.null(msg)) gone(i, "its connection closed")
    if (!identical(msg$tag, paste(run, "ready"))) next
    info[[i]] <- c(msg$value, list(local = identical(msg$value$host, here)))
    waiting <- setdiff(waiting, i)
  }
  info
}

# Sends fun(args) to a node, tagged; FALSE when the node cannot be written
# to. Not interruptible: half a message would leave the node unable to read
# the next one. A node is only written to when it is free, so it reads at
# once.
node_send <- function(node, fun, args, tag) {
  send <- utils::getFromNamespace("sendCall", "parallel")
  suspendInterrupts(tryCatch({
    send(node, fun, args, tag = tag)
    TRUE
  }, error = function(e) FALSE))
}

# The next message of a node that has one to read (a result, or its end),
# as a list(value, success, tag); NULL when the node stopped or its message
# could not be read. Not interruptible, for the reason above.
node_receive <- function(node) {
  recv <- utils::getFromNamespace("recvData", "parallel")
  suspendInterrupts(tryCatch(recv(node), error = function(e) NULL))
}

# The first of nodes `which` that has something to read, waiting up to
# `timeout` seconds at a time (NA if none by then); interruptible. Nodes
# that are not sockets are waited for in order.
node_wait <- function(cl, which, timeout = Inf) {
  cons <- lapply(cl[which], `[[`, "con")
  if (!all(vapply(cons, inherits, logical(1), what = "sockconn"))) return(which[1])
  start <- proc.time()[[3]]
  repeat {
    ready <- socketSelect(cons, timeout = min(0.5, timeout))
    if (any(ready)) return(which[which.max(ready)])
    if (proc.time()[[3]] - start >= timeout) return(NA_integer_)
  }
}

# Interrupts the processes of the nodes in `info` that run on this machine
# (the others cannot be signalled from here; cluster_ready() waits for them).
interrupt_nodes <- function(info) {
  pids <- unlist(lapply(info, function(n) if (isTRUE(n$local)) n$pid))
  if (length(pids)) tools::pskill(pids, tools::SIGINT)
}
