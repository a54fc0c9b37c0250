# Mixing of the samplers at a sharp change, one chain each, on the sparse
# and dense data of bench/common.R: rank-normalised bulk ESS per second
# (posterior's ess_bulk) of sigma^2, alpha and f at the 0.2, 0.5 and 0.8
# quantiles of x for the exact sampler, the fast engine with its default
# moves (the pair move on neighbouring columns and the shift move on
# windows of 4), without the shift move, without either, and with the pair
# move on pairs up to two columns apart, and the integrated autocorrelation time (in
# sweeps) of the largest coefficient. Each chain is run at the length given and at
# twice it; both ESS are printed so that a figure that is not yet stable
# shows. Needs monofit installed and posterior:
#   R_LIBS=$(bash scripts/install) Rscript bench/mixing.R [n M kind]
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
})
source(file.path(here, "common.R"))
suppressPackageStartupMessages(library(monofit))

args <- commandArgs(TRUE)
sizes <- if (length(args) >= 2) list(c(as.numeric(args[1:2]))) else
  list(c(200, 10), c(1000, 50), c(5000, 100))
kinds <- if (length(args) >= 3) args[3] else c("sparse", "dense")

# The engine's moves of each sampler but the exact one.
moves <- list(fast = list(pair = TRUE), "fast, no shift" = list(shift = 0),
              "fast, no pair" = list(pair = FALSE, shift = 0),
              "fast, reach 2" = list(pair = TRUE, reach = 2))

# The draws of one chain of `sampler` ("exact" or a name of `moves`).
chain <- function(d, sampler, n_iter) {
  set.seed(7)
  init <- bench_init(d)
  t <- system.time(invisible(utils::capture.output(r <- if (sampler == "exact")
    monofit:::isogibbs_run(d$y, d$X, n_iter, 1, n_iter %/% 10, init,
                           bench_prior(d), "exact") else monofit:::engine_run(
    list(y = d$y, X = d$X, term = rep(1L, d$M), K = 1L, prior = bench_prior(d),
         moves = moves[[sampler]]),
    n_iter, 1, n_iter %/% 10, init))))[["elapsed"]]
  at <- vapply(c(0.2, 0.5, 0.8), function(q) which.min(abs(d$x - q)), 1L)
  f <- r$intercept + r$coef %*% t(d$X[at, , drop = FALSE])
  big <- which.max(colMeans(r$coef))
  list(q = cbind(sigma2 = r$noise_var, alpha = r$intercept, f.2 = f[, 1],
                 f.5 = f[, 2], f.8 = f[, 3]),
       tau = nrow(r$coef) / posterior::ess_basic(r$coef[, big]),
       time = t)
}

lengths <- c(exact = 20000, fast = 20000, "fast, no shift" = 20000,
             "fast, no pair" = 20000, "fast, reach 2" = 20000)
cat(sprintf("bulk ESS per second (ESS at the length, at twice it), %d cores\n",
            parallel::detectCores()))
for (s in sizes) for (kind in kinds) {
  d <- bench_data(s[1], s[2], kind)
  cat(sprintf("\n%s n = %d, M = %d\n", kind, d$n, d$M))
  cat(sprintf("%-14s %8s %s %9s\n", "sampler", "sweeps/s",
              paste(sprintf("%17s", colnames(chain(d, "fast", 20)$q)),
                    collapse = ""), "tau(max)"))
  for (sampler in names(lengths)) {
    a <- chain(d, sampler, lengths[[sampler]])
    b <- chain(d, sampler, 2 * lengths[[sampler]])
    ea <- apply(a$q, 2, posterior::ess_bulk)
    eb <- apply(b$q, 2, posterior::ess_bulk)
    cat(sprintf("%-14s %8.0f %s %9.1f\n", sampler,
                2 * lengths[[sampler]] / b$time,
                paste(sprintf("%8.0f (%6.0f)", eb / b$time, ea),
                      collapse = ""), b$tau))
  }
}
