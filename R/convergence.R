# Convergence of one quantity from its draws as an iterations x chains
# matrix: the rank-normalised split R-hat and the bulk and tail effective
# sample sizes, always computed here (the posterior package gives the same
# figures; the suite checks it). A quantity that is constant, or not finite,
# has none: NA.
chain_matrix <- function(v, chain) matrix(v, ncol = max(chain))

split_halves <- function(m) {
  S <- nrow(m)
  h <- S %/% 2
  cbind(m[seq_len(h), , drop = FALSE], m[S - h + seq_len(h), , drop = FALSE])
}

no_spread <- function(m) any(!is.finite(m)) || all(m == m[1])

# Normal scores of the ranks of all draws together (ties share their mean rank).
z_scale <- function(m) {
  r <- rank(m, ties.method = "average")
  array(stats::qnorm((r - 3 / 8) / (length(m) + 1 / 4)), dim(m))
}

# The larger of the R-hats of the normal scores (bulk) and of the scores of
# the distance from the median (tails), on split chains.
rank_rhat <- function(m) {
  m <- split_halves(m)
  if (nrow(m) < 2 || no_spread(m)) return(NA_real_)
  max(rhat_of(z_scale(m)), rhat_of(z_scale(abs(m - stats::median(m)))))
}

ess_bulk <- function(m) {
  m <- split_halves(m)
  if (no_spread(m)) return(NA_real_)
  ess_of(z_scale(m))
}

# The smaller of the effective sizes of the indicators of the 5% and 95%
# quantiles: how well the tails of a 90% interval are known.
ess_tail <- function(m) {
  q <- stats::quantile(m, c(0.05, 0.95), names = FALSE)
  m <- split_halves(m)
  if (no_spread(m)) return(NA_real_)
  min(ess_of((m <= q[1]) + 0), ess_of((m <= q[2]) + 0))
}

# The classic split R-hat (of the draws themselves).
split_rhat <- function(m) {
  m <- split_halves(m)
  if (nrow(m) < 2) return(NA_real_)
  rhat_of(m)
}

# The classic effective size, over split chains.
split_ess <- function(m) {
  m <- split_halves(m)
  if (nrow(m) < 4 || no_spread(m)) return(NA_real_)
  ess_of(m)
}

rhat_of <- function(m) {
  n <- nrow(m)
  W <- mean(apply(m, 2, stats::var))
  B <- n * stats::var(colMeans(m))
  sqrt(((n - 1) / n * W + B / n) / W)
}

# Biased (divide by n) autocovariances at lags 0..n-1, by FFT.
autocovariance <- function(x) {
  n <- length(x)
  N <- 2^ceiling(log2(2 * n))
  f <- stats::fft(c(x - mean(x), numeric(N - n)))
  Re(stats::fft(Mod(f)^2, inverse = TRUE))[seq_len(n)] / N / n
}

# Effective size of the chains in the columns of m, by Geyer's initial
# monotone sequence over the autocorrelations combined across chains: pairs
# of lags are summed while the pair sum stays positive, each pair sum no
# larger than the one before; the first even lag past the cut-off is added
# when positive, which reduces the variance of the estimate for antithetic
# chains.
ess_of <- function(m) {
  n <- nrow(m)
  C <- ncol(m)
  if (n < 4) return(NA_real_)
  acov <- matrix(vapply(seq_len(C), function(j) autocovariance(m[, j]),
                        numeric(n)), n, C)
  acov_mean <- rowMeans(acov)
  W <- acov_mean[1] * n / (n - 1)
  var_plus <- W * (n - 1) / n + if (C > 1) stats::var(colMeans(m)) else 0
  rho <- 1 - (W - acov_mean) / var_plus
  rho[1] <- 1
  keep <- numeric(n)
  keep[1:2] <- rho[1:2]
  t <- 0
  even <- rho[1]
  odd <- rho[2]
  while (t < n - 5 && is.finite(even + odd) && even + odd > 0) {
    t <- t + 2
    even <- rho[t + 1]
    odd <- rho[t + 2]
    if (even + odd >= 0) keep[t + 1:2] <- c(even, odd)
  }
  last <- t
  if (even > 0) keep[last + 1] <- even
  t <- 0
  while (t <= last - 4) {
    t <- t + 2
    if (keep[t + 1] + keep[t + 2] > keep[t - 1] + keep[t]) {
      keep[t + 1] <- keep[t + 2] <- (keep[t - 1] + keep[t]) / 2
    }
  }
  tau <- -1 + 2 * sum(keep[seq_len(last)]) + keep[last + 1]
  n * C / max(tau, 1 / log10(n * C))
}
