# The native utilities are tested through tests/client, a small package that
# includes <monofit.h> and is built with LinkingTo: monofit, as another
# package's native code would be. client() builds and installs it on first use
# in a test run, into a temporary library, against the monofit under test, and
# returns its namespace; later calls (and a failed build) are remembered.
client <- local({
  ns <- NULL
  failure <- NULL
  function() {
    if (!is.null(failure)) stop(failure, call. = FALSE)
    if (is.null(ns)) {
      ns <<- tryCatch(build_client(), error = function(e) {
        failure <<- conditionMessage(e)
        stop(failure, call. = FALSE)
      })
    }
    ns
  }
})

build_client <- function() {
  src <- test_path("..", "client")
  if (!file.exists(file.path(src, "DESCRIPTION"))) {
    stop("the client package is missing: ", normalizePath(src, mustWork = FALSE))
  }
  # Build from a copy, so that no object file lands in the source tree.
  work <- tempfile("monofitclient-")
  dir.create(file.path(work, "src"), recursive = TRUE)
  pkg <- file.path(work, "src", "monofitclient")
  dir.create(pkg)
  file.copy(list.files(src, full.names = TRUE), pkg, recursive = TRUE)
  lib <- file.path(work, "lib")
  dir.create(lib)

  # The monofit under test comes first, so that LinkingTo takes its header
  # and the client loads it; R_TESTS is cleared so that a child R started
  # under R CMD check does not run the check's start-up file.
  monofit_lib <- dirname(find.package("monofit"))
  libs <- unique(c(lib, monofit_lib, .libPaths()))
  out <- suppressWarnings(system2(
    file.path(R.home("bin"), "R"),
    c("CMD", "INSTALL", "--no-multiarch", paste0("--library=", shQuote(lib)),
      shQuote(pkg)),
    stdout = TRUE, stderr = TRUE,
    env = c(paste0("R_LIBS=", shQuote(paste(libs, collapse = .Platform$path.sep))),
            "R_TESTS=")
  ))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) {
    stop("the client package did not build (R CMD INSTALL status ", status,
         "):\n", paste(out, collapse = "\n"))
  }
  # by a variable: a package built here, which R CMD check would otherwise
  # look for among the declared dependencies
  client <- "monofitclient"
  loadNamespace(client, lib.loc = lib)
}

# The exact text that expr prints on R's console, carriage returns and
# newlines included (capture.output would split the lines and drop the
# last newline).
console_of <- function(expr) {
  f <- tempfile()
  on.exit(unlink(f))
  con <- file(f, open = "wb")
  sink(con)
  tryCatch(force(expr), finally = {
    sink()
    close(con)
  })
  size <- file.size(f)
  if (size == 0) "" else readChar(f, size, useBytes = TRUE)
}
