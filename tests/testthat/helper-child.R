# A fresh R for the tests that signal, kill or break their own process: the
# script runs in its own session and process group (so that no signal of
# its reaches the test runner), sees this session's libraries, and calls
# report(value) to hand a value back. Bounded by `timeout` seconds and, with
# `limit`, by a shell command such as "ulimit -v 1500000".
run_child <- function(code, timeout = 60, limit = NULL) {
  dir <- tempfile("child")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  out <- file.path(dir, "out.rds")
  script <- file.path(dir, "run.R")
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               sprintf("report <- function(value) saveRDS(value, %s)", deparse(out)),
               code), script)
  # exec: R itself leads the new process group, so that a signal to the
  # group reaches R and its workers alone.
  rscript <- paste("exec", shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script))
  status <- system2("setsid", c("sh", "-c", shQuote(paste(c(limit, rscript), collapse = "; "))),
                    stdout = FALSE, stderr = FALSE, timeout = timeout)
  if (!file.exists(out)) stop(sprintf("the child R ended (status %s) without a report", status))
  readRDS(out)
}

# Whether process `pid` is alive (a zombie is not: it waits only to be reaped).
process_alive <- function(pid) {
  stat <- sprintf("/proc/%d/stat", pid)
  if (!file.exists(stat)) return(tools::pskill(pid, 0L))
  line <- tryCatch(readLines(stat, warn = FALSE), error = function(e) "")
  length(line) == 1L && !grepl("^[0-9]+ \\(.*\\) [ZX] ", line)
}

# The processes whose parent is `pid`, read from /proc (no ps: a tool run
# under the sanitizers' preloaded runtime may not return).
child_processes <- function(pid) {
  stats <- Sys.glob("/proc/[0-9]*/stat")
  parents <- vapply(stats, function(f) {
    line <- tryCatch(readLines(f, warn = FALSE), error = function(e) "")
    fields <- strsplit(sub("^.*\\) ", "", line[1]), " ")[[1]]
    if (length(fields) >= 2L) as.integer(fields[2]) else NA_integer_
  }, integer(1))
  as.integer(basename(dirname(stats[!is.na(parents) & parents == pid])))
}
