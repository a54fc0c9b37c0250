# The benchmark of the samplers, measured side by side in one run:
#   1. sweeps per second of isogibbs, of the plain transcription of its loop
#      nest (bench/plain), and of the fast mode, with their ratios;
#   2. JAGS on the same model, priors and data: sweeps and effective samples
#      per second of sigma^2, alpha and f at three points, beside monofit's;
#   3. peak memory of a fit against the size of its inputs and stored draws;
#   4. four chains on four workers against one on one, and groups per second
#      (bench/parallel.R).
# Needs monofit installed, rjags and coda:
#   R_LIBS=$(bash scripts/install) Rscript bench/run.R
# (a few minutes; JAGS runs only at the two smaller sizes).
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
})
source(file.path(here, "common.R"))
source(file.path(here, "plain", "load.R"))
suppressPackageStartupMessages({
  library(monofit)
  library(coda)
})
cat(sprintf("monofit benchmark: %s, %d cores, R %s\n\n", Sys.info()[["nodename"]],
            parallel::detectCores(), getRversion()))

## 1. Sweeps per second ------------------------------------------------------

plain <- plain_sampler(file.path(here, "plain", "plain.cpp"))
run_plain <- function(d, k) {
  invisible(utils::capture.output(
    plain(d$y, d$X, k, k, 0, bench_init(d), bench_prior(d))))
}
cat("Sweeps per second (exact = isogibbs, plain = bench/plain, fast = the fast engine)\n")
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

## 2. Against JAGS -----------------------------------------------------------

# The model in BUGS: beta_k is an indicator of being non-zero times a slab
# truncated to positive values; pi is the probability of a zero, with the
# sampler's priors (precisions for JAGS's dnorm and dgamma on 1/variance).
jags_model <- "
model {
  mu <- alpha + X %*% beta
  for (i in 1:n) {
    y[i] ~ dnorm(mu[i], prec)
  }
  for (k in 1:M) {
    nz[k] ~ dbern(1 - zero_prob)
    slab[k] ~ dnorm(0, 1 / slab_var) T(0,)
    beta[k] <- nz[k] * slab[k]
  }
  alpha ~ dnorm(m0, 1 / v0)
  prec ~ dgamma(a_s, b_s)
  sigma2 <- 1 / prec
  slab_prec ~ dgamma(a_t, b_t)
  slab_var <- 1 / slab_prec
  zero_prob ~ dbeta(a_p, b_p)
}"

# The monitored quantities of a run: sigma^2, alpha and f at the
# observations nearest the 20%, 50% and 80% points of x.
figures <- function(d, alpha, beta, sigma2) {
  at <- vapply(c(0.2, 0.5, 0.8), function(q) which.min(abs(d$x - q)), 1L)
  f <- alpha + beta %*% t(d$X[at, , drop = FALSE])
  cbind(sigma2 = sigma2, alpha = alpha, f1 = f[, 1], f2 = f[, 2], f3 = f[, 3])
}

monofit_ess <- function(d, method, n_iter, burnin) {
  set.seed(7)
  t <- system.time(invisible(utils::capture.output(
    r <- monofit:::isogibbs_run(d$y, d$X, n_iter, 1, burnin, bench_init(d),
                                bench_prior(d), method = method))))[["elapsed"]]
  q <- figures(d, r$intercept, r$coef, r$noise_var)
  list(sweeps = n_iter / t, ess = effectiveSize(as.mcmc(q)) / t,
       sd_alpha = sd(q[, "alpha"]))
}

jags_ess <- function(d, n_iter, burnin) {
  p <- bench_prior(d)
  data <- list(y = d$y, X = d$X, n = d$n, M = d$M, m0 = p$intercept_mean,
               v0 = p$intercept_var, a_s = p$noise_shape, b_s = p$noise_rate,
               a_t = p$slab_shape, b_t = p$slab_rate, a_p = p$zero_prob_a,
               b_p = p$zero_prob_b)
  inits <- list(.RNG.name = "base::Mersenne-Twister", .RNG.seed = 7,
                alpha = mean(d$y))
  compile <- system.time(m <- rjags::jags.model(
    textConnection(jags_model), data, inits, n.chains = 1,
    quiet = TRUE))[["elapsed"]]
  update(m, burnin, progress.bar = "none")
  t <- system.time(s <- rjags::coda.samples(
    m, c("alpha", "beta", "sigma2"), n_iter,
    progress.bar = "none"))[["elapsed"]]
  s <- as.matrix(s)
  beta <- s[, paste0("beta[", seq_len(d$M), "]"), drop = FALSE]
  q <- figures(d, s[, "alpha"], beta, s[, "sigma2"])
  list(sweeps = n_iter / t, ess = effectiveSize(as.mcmc(q)) / t,
       sd_alpha = sd(q[, "alpha"]), compile = compile)
}

if (requireNamespace("rjags", quietly = TRUE)) {
  suppressPackageStartupMessages(library(rjags))
  cat("\nAgainst JAGS, sparse data: sweeps/s and effective samples per second\n")
  cat("(monofit: whole run with burn-in; JAGS: sampling only, compilation apart;\n")
  cat(" sd(alpha): the chain's own posterior sd of alpha, where a chain that\n")
  cat(" has not yet explored alpha's posterior shows a smaller one)\n")
  cat(sprintf("%5s %4s %-14s %9s %9s %9s %9s %9s %9s %9s\n", "n", "M",
              "sampler", "sweeps/s", "sigma2", "alpha", "f(x.2)", "f(x.5)",
              "f(x.8)", "sd(alpha)"))
  # long enough that effectiveSize is not fooled by a short chain
  plan <- list(list(n = 200, M = 10, jags = 10000, exact = 100000,
                    fast = 200000),
               list(n = 1000, M = 50, jags = 1500, exact = 40000,
                    fast = 200000))
  for (pl in plan) {
    d <- bench_data(pl$n, pl$M, "sparse")
    j <- jags_ess(d, pl$jags, pl$jags %/% 5)
    ex <- monofit_ess(d, "exact", pl$exact, pl$exact %/% 10)
    fa <- monofit_ess(d, "fast", pl$fast, pl$fast %/% 10)
    row <- function(name, r) {
      cat(sprintf("%5d %4d %-14s %9.1f %s %9.3f\n", d$n, d$M, name, r$sweeps,
                  paste(sprintf("%9.1f", r$ess), collapse = " "), r$sd_alpha))
    }
    ratio <- function(name, r) {
      cat(sprintf("%5d %4d %-14s %9.1f %s\n", d$n, d$M, name,
                  r$sweeps / j$sweeps,
                  paste(sprintf("%9.1f", r$ess / j$ess), collapse = " ")))
    }
    row("JAGS", j)
    row("monofit exact", ex)
    row("monofit fast", fa)
    ratio("exact / JAGS", ex)
    ratio("fast / JAGS", fa)
    cat(sprintf("%5d %4d JAGS compilation %.1f s\n", d$n, d$M, j$compile))
  }
} else {
  cat("\n(rjags not installed: the comparison with JAGS is skipped)\n")
}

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
