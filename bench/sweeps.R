# Sweeps per second of the exact sampler isogibbs at three sizes, on the
# sparse data of bench/common.R. Needs monofit installed, e.g.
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
  r <- sweeps_per_sec(function(k) run_sweeps(d, k))
  cat(sprintf("n = %5d  M = %4d  isogibbs %10.1f sweeps/s\n",
              d$n, d$M, r))
}
