# The benchmark of the samplers, measured side by side in one run:
#   1. sweeps per second of isogibbs, of the plain transcription of its loop
#      nest (tests/oracles/plain.cpp), and of the fast mode, with their ratios;
#   2. bulk and tail effective samples per second of sigma^2, alpha and f at
#      three points: monofit's default and exact samplers, Stan and JAGS,
#      each on X'X and on the observations (bench/ess.R);
#   3. peak memory of a fit against the size of its inputs and stored draws;
#   4. four chains on four workers against one on one, and groups per second
#      (bench/parallel.R).
# Needs monofit installed, posterior, rstan and rjags:
#   R_LIBS=$(bash scripts/install) Rscript bench/run.R
# (about half an hour, most of it the chains of bench/ess.R).
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
})
source(file.path(here, "common.R"))
source(file.path(here, "..", "tests", "oracles", "plain.R"))
suppressPackageStartupMessages(library(monofit))
bench_header()

## 1. Sweeps per second ------------------------------------------------------

plain <- plain_sampler(file.path(here, "..", "tests", "oracles", "plain.cpp"))
run_plain <- function(d, k) {
  invisible(utils::capture.output(
    plain(d$y, d$X, k, k, 0, bench_init(d), bench_prior(d))))
}
cat("Sweeps per second (exact = isogibbs, plain = tests/oracles/plain.cpp, fast = the fast engine)\n")
cat(sprintf("%-6s %5s %4s %10s %10s %8s %10s %8s\n", "data", "n", "M", "plain",
            "exact", "x plain", "fast", "x plain"))
for (size in list(c(200, 10), c(1000, 50), c(5000, 100))) {
  for (kind in c("sparse", "dense")) {
    d <- bench_data(size[1], size[2], kind)
    # three rounds, the samplers taking turns within each; the median of
    # each sampler's rounds, so that a burst of load elsewhere on the
    # machine moves no ratio much
    r <- replicate(3, c(
      sweeps_per_sec(function(k) run_plain(d, k), min_time = 0.2),
      sweeps_per_sec(function(k) run_sweeps(d, k, "exact"), min_time = 0.2),
      sweeps_per_sec(function(k) run_sweeps(d, k, "fast"), min_time = 0.2)))
    p <- median(r[1, ])
    e <- median(r[2, ])
    f <- median(r[3, ])
    cat(sprintf("%-6s %5d %4d %10.1f %10.1f %8.1f %10.1f %8.1f\n", kind, d$n,
                d$M, p, e, e / p, f, f / p))
  }
}

## 2. Effective samples per second ------------------------------------------

source(file.path(here, "ess.R"))

## 3. Peak memory ------------------------------------------------------------

# A fit in a fresh R: the growth of its maximum resident set (VmHWM) over
# the fit, against the bytes of its inputs (y and the n x M design) plus its
# stored draws (per draw M coefficients and M flags, and five scalars). A
# small fit first loads everything a fit needs, so that the growth is the
# fit's own.
peak_fit <- function(n, M, iter, method) {
  code <- sprintf('
    suppressPackageStartupMessages(library(monofit))
    hwm <- function() {
      s <- grep("^VmHWM", readLines("/proc/self/status"), value = TRUE)
      as.numeric(gsub("[^0-9]", "", s)) * 1024
    }
    set.seed(1)
    x <- runif(%d)
    y <- 2 * plogis((x - 0.5) / 0.03) + rnorm(%d, 0, 0.3)
    invisible(monofit(x[1:50], y[1:50], M = 5, iter = 20, chains = 1,
                      seed = 1, method = "%s"))
    gc()
    h0 <- hwm()
    fit <- monofit(x, y, M = %d, iter = %d, burnin = 0, chains = 1,
                   seed = 1, method = "%s")
    cat(h0, hwm(), "\n")', n, n, method, M, iter, method)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                 stdout = TRUE, stderr = FALSE)
  as.numeric(strsplit(trimws(tail(out, 1)), " +")[[1]])
}
if (file.exists("/proc/self/status")) {
  cat("\nPeak memory of a fit (monofit(), one chain, fresh R; MB)\n")
  cat(sprintf("%5s %4s %6s %-6s %10s %10s %8s\n", "n", "M", "draws", "method",
              "inputs+dr", "peak grew", "ratio"))
  for (cfg in list(c(1000, 50, 4000), c(5000, 100, 4000), c(5000, 100, 20000))) {
    for (method in c("exact", "fast")) {
      h <- peak_fit(cfg[1], cfg[2], cfg[3], method)
      n <- cfg[1]; M <- cfg[2]; S <- cfg[3]
      size <- 8 * n * (M + 1) + S * (12 * M + 40)
      cat(sprintf("%5d %4d %6d %-6s %10.1f %10.1f %8.2f\n", n, M, S, method,
                  size / 2^20, (h[2] - h[1]) / 2^20, (h[2] - h[1]) / size))
    }
  }
}

## 4. Many chains and many groups --------------------------------------------

cat("\n")
source(file.path(here, "parallel.R"))
