# Sweeps per second of the exact sampler isogibbs and of the fast engine
# (the fast method: one term, with the pair move) at three sizes, on the
# sparse data of bench/common.R, and of the engine on an additive model: two
# constrained terms of 20 I-spline columns each, 5 covariates and prior
# weights at n = 10000. One core. Needs monofit installed, e.g.
#   R_LIBS=$(bash scripts/install) Rscript bench/sweeps.R
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(sub("^--file=", "", a[1])) else "bench"
})
source(file.path(here, "common.R"))
library(monofit)

sizes <- data.frame(n = c(200, 1000, 5000), M = c(10, 50, 100))
for (s in seq_len(nrow(sizes))) {
  d <- bench_data(sizes$n[s], sizes$M[s], "sparse")
  e <- sweeps_per_sec(function(k) run_sweeps(d, k))
  f <- sweeps_per_sec(function(k) run_sweeps(d, k, "fast"))
  cat(sprintf("n = %5d  M = %4d  isogibbs %10.1f  engine %10.1f sweeps/s  (x %.1f)\n",
              d$n, d$M, e, f, f / e))
}

d <- bench_additive()
r <- sweeps_per_sec(function(k) run_engine(d, k))
setup <- system.time(run_engine(d, 1))[["elapsed"]]
cat(sprintf("additive n = %d, 2 terms x 20 + 5 covariates, weights: engine %.1f sweeps/s (set-up %.3f s)\n",
            d$n, r, setup))
