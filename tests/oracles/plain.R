# Builds the plain transcription `src` (tests/oracles/plain.cpp) into `dir`,
# with contraction off like the package, loads it and returns its .C entry
# point isogibbs_plain (a NativeSymbolInfo, same 28 arguments as isogibbs).
# R_TESTS is cleared so that the compiler's R, started under R CMD check,
# does not run the check's start-up file.
plain_symbol <- function(src, dir = tempfile("plain")) {
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  file.copy(src, file.path(dir, "plain.cpp"), overwrite = TRUE)
  old <- setwd(dir)
  on.exit(setwd(old))
  log <- suppressWarnings(system2(
    file.path(R.home("bin"), "R"),
    c("CMD", "SHLIB", "-o", "plain.so", "plain.cpp"),
    env = c("PKG_CXXFLAGS=-ffp-contract=off", "R_TESTS="), stdout = TRUE, stderr = TRUE))
  so <- file.path(dir, "plain.so")
  if (!file.exists(so)) {
    stop("building plain.cpp failed:\n", paste(log, collapse = "\n"))
  }
  loadNamespace("monofit") # plain.so takes rtnorm and ProgressBar from it
  getNativeSymbolInfo("isogibbs_plain", dyn.load(so))
}

# A function with the arguments of monofit's isogibbs_run that runs the
# plain transcription instead.
plain_sampler <- function(src, dir = tempfile("plain")) {
  sym <- plain_symbol(src, dir)
  function(y, X, n_iter, thin, burnin, init, prior) {
    monofit:::isogibbs_native(sym, y, X, n_iter, thin, burnin, init, prior)
  }
}
