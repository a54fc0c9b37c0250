# Sweeps per second of the exact sampler isogibbs and of the fast engine
# (the fast method: one term, with the pair and shift moves) at three sizes, on the
# sparse data of bench/common.R, and of the engine on the additive model of
# bench_additive(): two constrained terms of M I-spline columns each, 5
# covariates and prior weights, at n = 10000 and M = 20, then over a grid of
# n and M, for both of the engine's sweeps: on the sufficient statistics
# (the Gaussian's, whose sweep touches no observation, so that only its
# set-up grows with n) and on the running residual (the per-observation
# sweep of the families with latent variables, O(n P) per sweep for P
# columns in all). One core. Needs monofit installed, e.g.
#   R_LIBS=$(bash scripts/install) Rscript bench/sweeps.R
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(sub("^--file=", "", a[1])) else "bench"
})
source(file.path(here, "common.R"))
suppressPackageStartupMessages(library(monofit))
bench_header()

sizes <- data.frame(n = c(200, 1000, 5000), M = c(10, 50, 100))
for (s in seq_len(nrow(sizes))) {
  d <- bench_data(sizes$n[s], sizes$M[s], "sparse")
  e <- sweeps_per_sec(function(k) run_sweeps(d, k))
  f <- sweeps_per_sec(function(k) run_sweeps(d, k, "fast"))
  cat(sprintf("n = %5d  M = %4d  isogibbs %10.1f  engine %10.1f sweeps/s  (x %.1f)\n",
              d$n, d$M, e, f, f / e))
}

# the median of three timings, so that a burst of load elsewhere moves it
# little
rate <- function(d) median(replicate(3, sweeps_per_sec(function(k) run_engine(d, k))))
setup <- function(d) median(replicate(3, system.time(run_engine(d, 1))[["elapsed"]]))

d <- bench_additive()
cat(sprintf("\nadditive n = %d, 2 terms x 20 + 5 covariates, weights: engine %.1f sweeps/s (set-up %.3f s)\n",
            d$n, rate(d), setup(d)))

cat("\nThe additive model over n and M (P = 2M + 5 columns in all): sweeps per\n",
    "second and microseconds per sweep of the two sweeps, the residual one\n",
    "also in nanoseconds per sweep and per n x P; the set-up of a run (the\n",
    "sufficient statistics formed once, O(n P^2))\n", sep = "")
cat(sprintf("%6s %3s %3s | %10s %8s %8s | %10s %8s %11s\n", "n", "M", "P",
            "sufficient", "us/sweep", "setup s", "residual", "us/sweep",
            "ns/(n P)"))
for (n in c(2500, 10000, 40000)) for (M in c(10, 20, 40)) {
  d <- bench_additive(n = n, M = M)
  P <- ncol(d$model$X)
  s <- rate(d)
  t0 <- setup(d)
  d$model$sweep <- "residual"
  r <- rate(d)
  cat(sprintf("%6d %3d %3d | %10.0f %8.1f %8.3f | %10.1f %8.0f %11.2f\n", n,
              M, P, s, 1e6 / s, t0, r, 1e6 / r, 1e9 / (r * n * P)))
}
