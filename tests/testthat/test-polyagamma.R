# The Polya-Gamma draws PG(b, c) against closed forms: the mean
# b tanh(c/2) / (2c) (b/4 at c = 0), the variance, the Laplace transform
# cosh(c/2)^b / cosh(sqrt(c^2/4 + t/2))^b, the whole distribution against
# its closed-form density (integrated to a CDF), and against an independent
# sampler (the truncated sum of gammas
# PG(b, c) = sum_k g_k / (2 pi^2 ((k - 1/2)^2 + c^2 / (4 pi^2)))).

rpg <- function(n, b, c)
  .C(monofit:::C_rpg_draws, as.integer(n), as.integer(b),
     as.double(rep_len(c, n)), out = double(n), NAOK = TRUE)$out

pg_mean <- function(b, c) if (c == 0) b / 4 else b * tanh(c / 2) / (2 * c)
pg_var <- function(b, c) {
  u <- abs(c) / 2
  if (u < 1e-3) return(b / 24)
  b * (tanh(u) - u / cosh(u)^2) / (16 * u^3)
}
pg_laplace <- function(b, c, t) (cosh(c / 2) / cosh(sqrt(c^2 / 4 + t / 2)))^b

# K terms of the series, the rest replaced by its mean (its spread is of
# order 1/K^1.5 of the whole).
rpg_series <- function(n, b, c, K = 400) {
  d <- (seq_len(K) - 0.5)^2 + c^2 / (4 * pi^2)
  g <- matrix(rgamma(n * K, b), n, K)
  tail <- b * (pg_mean(1, c) - sum(1 / d) / (2 * pi^2))
  drop(g %*% (1 / d)) / (2 * pi^2) + tail
}

# c = 0 and small c take the Levy-tilt branch of the left part, c >= 1/0.64
# the inverse-Gaussian one; at c = 200 nearly every proposal is on the left.
pg_cases <- expand.grid(b = c(1L, 4L), c = c(0, 0.7, 2, 5, 30, 200))

test_that("mean, variance and Laplace transform match their closed forms", {
  set.seed(11)
  n <- 40000
  for (i in seq_len(nrow(pg_cases))) {
    b <- pg_cases$b[i]
    c <- pg_cases$c[i]
    label <- sprintf("b = %d, c = %g", b, c)
    x <- rpg(n, b, c)
    expect_true(all(is.finite(x) & x > 0), label = label)
    m <- pg_mean(b, c)
    v <- pg_var(b, c)
    expect_lt(abs(mean(x) - m) / sqrt(v / n), 4.5, label = label)
    d2 <- (x - m)^2
    expect_lt(abs(mean(d2) - v) / (sd(d2) / sqrt(n)), 4.5, label = label)
    for (t in c(1, 10) / max(m, 1e-3)) {
      e <- exp(-t * x)
      expect_lt(abs(mean(e) - pg_laplace(b, c, t)) / (sd(e) / sqrt(n)), 4.5,
                label = sprintf("%s, t = %g", label, t))
    }
  }
})

# The density of PG(b, c) (Polson, Scott and Windle 2013, section 2.1):
#   cosh(c/2)^b exp(-c^2 x / 2) 2^(b-1) / Gamma(b)
#     sum_{k >= 0} (-1)^k Gamma(k + b) / k! (2k + b) / sqrt(2 pi x^3)
#     exp(-(2k + b)^2 / (8 x)),
# and its CDF by the trapezoid rule on a fine grid up to `upper`.
pg_density <- function(x, b, c, terms = 200) {
  k <- 0:terms
  lw <- (b - 1) * log(2) - lgamma(b) + lgamma(k + b) - lgamma(k + 1) +
    log(2 * k + b)
  s <- vapply(x, function(v) if (v <= 0) 0 else
    sum((-1)^k * exp(lw - 0.5 * log(2 * pi * v^3) - (2 * k + b)^2 / (8 * v))), 1)
  cosh(c / 2)^b * exp(-c^2 * x / 2) * s
}
pg_cdf <- function(b, c, upper) {
  g <- seq(0, upper, length.out = 20001)
  d <- pg_density(g, b, c)
  cum <- c(0, cumsum((d[-1] + d[-length(d)]) / 2) * (g[2] - g[1]))
  stats::approxfun(g, cum, yleft = 0, yright = 1)
}

test_that("the distribution matches its closed-form density", {
  set.seed(13)
  for (cs in list(c(1, 0), c(1, 2), c(2, 5), c(4, 1), c(1, 20))) {
    x <- rpg(20000, cs[1], cs[2])
    F <- pg_cdf(cs[1], cs[2], 1.5 * max(x))
    # the density integrates to 1 over the range of the draws
    expect_equal(F(1.5 * max(x)), 1, tolerance = 1e-5)
    expect_gt(ks.test(x, F)$p.value, 1e-3,
              label = sprintf("b = %d, c = %g: KS p", cs[1], cs[2]))
  }
})

test_that("the distribution matches an independent sum-of-gammas sampler", {
  set.seed(12)
  for (cs in list(c(1, 0), c(1, 1.3), c(1, 12), c(3, 4))) {
    x <- rpg(20000, cs[1], cs[2])
    y <- rpg_series(20000, cs[1], cs[2])
    p <- suppressWarnings(ks.test(x, y)$p.value)
    expect_gt(p, 1e-3, label = sprintf("b = %d, c = %g: KS p", cs[1], cs[2]))
  }
})

test_that("PG(b, c) is symmetric in c, repeats under set.seed and sums b draws", {
  set.seed(5)
  a <- rpg(50, 2, 3)
  set.seed(5)
  expect_identical(rpg(50, 2, -3), a)
  # two PG(1, c) draws in a row are one PG(2, c) draw
  set.seed(5)
  one <- matrix(rpg(100, 1, 3), 2)
  expect_equal(colSums(one), a, tolerance = 1e-15)
})

test_that("an infinite c gives 0 and a NaN c gives NaN, drawing nothing", {
  set.seed(3)
  before <- .Random.seed
  expect_identical(rpg(3, 2, c(Inf, -Inf, NaN)), c(0, 0, NaN))
  expect_identical(.Random.seed, before)
})
