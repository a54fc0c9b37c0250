# Shared pieces of the benchmarks: data on a monotone I-spline basis, the
# priors, and a timer that repeats a call until it is long enough to measure.

# Data of n points in random order, on the basis a monofit() fit hands to
# the sampler (an I-spline basis of M columns, each centred) and
# standardised as monofit() does, with monofit's default prior. "sparse": one smooth step, so most coefficients
# are zero; "dense": a straight line with little noise, so most are drawn.
bench_data <- function(n, M, kind = c("sparse", "dense"), seed = 1) {
  kind <- match.arg(kind)
  set.seed(seed)
  x <- runif(n)
  f <- if (kind == "sparse") 2 * plogis((x - 0.5) / 0.03) else 3 * x
  y <- f + rnorm(n, sd = if (kind == "sparse") 0.3 else 0.05)
  X <- monofit:::basis_matrix(monofit:::basis_spec(x, "ispline", M), x)
  X <- sweep(unname(X), 2, colMeans(X))
  list(x = x, y = (y - mean(y)) / sd(y), X = X, kind = kind, n = n, M = M)
}

bench_prior <- function(d) unclass(monofit::monofit_prior())

bench_init <- function(d) {
  list(coef = rep(0.1, d$M), slab_var = 1, zero_prob = 0.5, intercept = 0)
}

# Seconds per call of f(k) with k sweeps, k doubled until a call takes at
# least `min_time` seconds; returns sweeps per second.
sweeps_per_sec <- function(f, min_time = 0.5, k = 2) {
  repeat {
    t <- system.time(f(k))[["elapsed"]]
    if (t >= min_time || k >= 2^20) return(k / max(t, 1e-9))
    k <- k * if (t < min_time / 8) 8 else 2
  }
}

# One isogibbs run of k sweeps on d, the progress bar discarded.
run_sweeps <- function(d, k, method = NULL) {
  args <- list(d$y, d$X, n_iter = k, thin = k, burnin = 0,
               init = bench_init(d), prior = bench_prior(d))
  if (!is.null(method)) args$method <- method
  invisible(utils::capture.output(
    do.call(monofit:::isogibbs_run, args)))
}

# The first line of every benchmark's output: the machine it ran on.
bench_header <- function() {
  cpu <- if (file.exists("/proc/cpuinfo")) {
    m <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)
    if (length(m)) sub("^model name\\s*:\\s*", "", m[1]) else "unknown CPU"
  } else "unknown CPU"
  cat(sprintf("monofit benchmark: %s, %s, %d cores (parallel::detectCores()), R %s\n\n",
              Sys.info()[["nodename"]], cpu, parallel::detectCores(),
              getRversion()))
}

# The additive model of the fast engine: two constrained terms of M I-spline
# columns each (centred), U standard normal covariates and prior weights in
# (0.5, 2), at n points.
bench_additive <- function(n = 10000, M = 20, U = 5, seed = 1) {
  set.seed(seed)
  x1 <- runif(n)
  x2 <- runif(n)
  basis <- function(x) {
    B <- monofit:::basis_matrix(monofit:::basis_spec(x, "ispline", M), x)
    sweep(unname(B), 2, colMeans(B))
  }
  Z <- matrix(rnorm(n * U), n, U)
  w <- runif(n, 0.5, 2)
  y <- 2 * plogis((x1 - 0.5) / 0.03) + x2 + drop(Z %*% rep(0.3, U)) +
    rnorm(n, sd = 0.3 / sqrt(w))
  y <- (y - mean(y)) / sd(y)
  list(n = n, model = list(y = y, X = cbind(basis(x1), basis(x2), Z),
                           weights = w, term = rep(c(1L, 2L, 0L), c(M, M, U)),
                           K = 2L, prior = c(bench_prior(), list(coef_var = 1))),
       init = list(intercept = 0, coef = rep(c(0.1, 0), c(2 * M, U)),
                   slab_var = c(1, 1), zero_prob = c(0.5, 0.5)))
}

# One engine run of k sweeps on a model of bench_additive(), the bar
# discarded.
run_engine <- function(d, k) {
  invisible(utils::capture.output(
    monofit:::engine_run(d$model, k, k, 0, d$init)))
}
