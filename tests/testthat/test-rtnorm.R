# rtnorm through monofit.h: R's own rnorm when no end is present; the host
# draws of every branch against rtnorm_r (helper-transcription.R) bit for
# bit, the generator's state after the draws included; the mirror symmetry;
# the closed-form moments of the truncated normal; NaN arguments.

# One case per branch and rule: name, mean, sd, lower, upper.
rtnorm_cases <- case_table(c("name", "mean", "sd", "lower", "upper"),
  list("two ends around the mean",            0,   1,   -1,   2),
  list("two ends below the mean (b < 0)",     1,   2,   -3,  -0.5),
  list("two ends above the mean (a > 0)",    -1,   0.5,  0,   1),
  list("two ends, lower at the mean (a = 0)", 0,   1,    0,   1.5),
  list("two ends, upper at the mean (b = 0)", 2,   0.5,  1,   2),
  list("two ends, narrow, far from the mean", 3,   1,    0.1, 0.2),
  list("two ends, wide",                      0,   1,   -6,   6),
  list("lower end below the mean (naive)",    2,   1.5,  0,   Inf),
  list("lower end above the mean (exponential)", 0, 1,  1.5,  Inf),
  list("lower end far in the tail",          -1,   0.5,  2,   Inf),
  list("lower end at the mean (alpha = 0)",   0.7, 2,    0.7, Inf),
  list("upper end above the mean (naive)",   -1,   1,  -Inf,  0.5),
  list("upper end below the mean (exponential)", 1, 1, -Inf, -0.5),
  list("the sampler's call, mean > 0",        0.4, 0.8,  0,   Inf),
  list("the sampler's call, mean < 0",       -0.3, 0.8,  0,   Inf),
  list("lower +Inf is no end: below upper",   0,   1,  Inf,  -1),
  list("upper -Inf is no end: above lower",   0,   1,    1,  -Inf),
  list("NaN lower is no end",                 0,   1,  NaN,   0.25)
)

# The interval a case's draws must lie in, an absent end being no bound.
bounds <- function(cs) {
  c(if (is.finite(cs$lower)) cs$lower else -Inf,
    if (is.finite(cs$upper)) cs$upper else Inf)
}

# The first draw of rnorm(1, m, sd) under seed 1.
rnorm_first <- function(m, sd) {
  set.seed(1)
  rnorm(1, m, sd)
}

# Mean and variance of N(mu, sd^2) restricted to (lo, hi).
truncated_moments <- function(mu, sd, lo, hi) {
  a <- (lo - mu) / sd
  b <- (hi - mu) / sd
  pa <- dnorm(a)
  pb <- dnorm(b)
  apa <- if (is.finite(a)) a * pa else 0
  bpb <- if (is.finite(b)) b * pb else 0
  # Upper tails where the interval lies above the mean, for accuracy.
  Z <- if (a > 0) pnorm(-a) - pnorm(-b) else pnorm(b) - pnorm(a)
  r <- (pa - pb) / Z
  c(mean = mu + sd * r, var = sd^2 * (1 + (apa - bpb) / Z - r^2))
}

# The same by numerical integration, to check the closed form. (truncnorm's
# vtruncnorm is off in the fourth digit six sd into a tail.)
integrated_moments <- function(mu, sd, lo, hi) {
  f <- function(x) dnorm(x, mu, sd)
  int <- function(g) integrate(g, lo, hi, rel.tol = 1e-12)$value
  Z <- int(f)
  m <- int(function(x) x * f(x)) / Z
  c(m, int(function(x) (x - m)^2 * f(x)) / Z)
}

test_that("with no end present rtnorm is R's rnorm, bit for bit", {
  cl <- client()
  ends <- list(c(-Inf, Inf), c(Inf, -Inf), c(Inf, Inf), c(-Inf, -Inf),
               c(NaN, Inf), c(NA, NaN), c(-Inf, NaN))
  for (e in ends) {
    info <- paste("ends", e[1], e[2])
    set.seed(21)
    got <- cl$rtnorm(50, 1.5, 2, e[1], e[2])
    got_seed <- .Random.seed
    set.seed(21)
    expect_identical(got, rnorm(50, 1.5, 2), info = info)
    expect_identical(got_seed, .Random.seed, info = info)
  }
})

test_that("every branch makes the host draws of the transcription", {
  cl <- client()
  for (k in seq_len(nrow(rtnorm_cases))) {
    cs <- rtnorm_cases[k, ]
    set.seed(100 + k)
    got <- cl$rtnorm(200, cs$mean, cs$sd, cs$lower, cs$upper)
    got_seed <- .Random.seed
    set.seed(100 + k)
    want <- vapply(1:200, function(i) {
      rtnorm_r(cs$mean, cs$sd, cs$lower, cs$upper)
    }, numeric(1))
    expect_identical(got, want, info = cs$name)
    expect_identical(got_seed, .Random.seed, info = cs$name)
    b <- bounds(cs)
    expect_true(all(got >= b[1] & got <= b[2]), info = cs$name)
  }
})

test_that("equal ends give the end itself, one uniform per draw", {
  cl <- client()
  set.seed(4)
  got <- cl$rtnorm(20, 0.2, 0.7, 1.3, 1.3)
  got_seed <- .Random.seed
  set.seed(4)
  want <- vapply(1:20, function(i) rtnorm_r(0.2, 0.7, 1.3, 1.3), numeric(1))
  expect_identical(got, want)
  expect_identical(got_seed, .Random.seed)
  expect_true(all(abs(got - 1.3) <= 4 * .Machine$double.eps))
  set.seed(4)
  runif(20)
  expect_identical(got_seed, .Random.seed)
})

test_that("a naive draw equal to the end is rejected and drawn again", {
  cl <- client()
  # The first normal of seed 1 lies below its mean: an end put exactly there
  # is met by the first draw, which must be rejected; the second is kept.
  # An upper end is met by the draws of rnorm(-mu, sd) at minus the end.
  mu <- 2
  sd <- 1.5
  ends <- list(lower = c(rnorm_first(mu, sd), Inf),
               upper = c(-Inf, -rnorm_first(-mu, sd)))
  set.seed(1)
  rnorm(2)
  two_draws <- .Random.seed
  for (side in names(ends)) {
    e <- ends[[side]]
    set.seed(1)
    got <- cl$rtnorm(1, mu, sd, e[1], e[2])
    expect_identical(.Random.seed, two_draws, info = side)
    set.seed(1)
    expect_identical(got, rtnorm_r(mu, sd, e[1], e[2]), info = side)
    expect_true(got > e[1] && got < e[2], info = side)
  }
})

test_that("an upper end is the mirror image of a lower end", {
  cl <- client()
  cases <- list(c(1, 1, 0.5), c(-2, 1, 0.3), c(0.4, 1.5, 0.4), c(0, 0.2, -3))
  for (cs in cases) {
    info <- paste(cs, collapse = " ")
    set.seed(7)
    below <- cl$rtnorm(100, cs[1], cs[2], -Inf, cs[3])
    below_seed <- .Random.seed
    set.seed(7)
    above <- cl$rtnorm(100, -cs[1], cs[2], -cs[3], Inf)
    expect_identical(below, -above, info = info)
    expect_identical(below_seed, .Random.seed, info = info)
  }
})

test_that("the header serves C++ callers the same draws", {
  cl <- client()
  for (k in c(1, 9, 13)) {
    cs <- rtnorm_cases[k, ]
    set.seed(k)
    a <- cl$rtnorm(50, cs$mean, cs$sd, cs$lower, cs$upper)
    set.seed(k)
    expect_identical(cl$rtnorm_cxx(50, cs$mean, cs$sd, cs$lower, cs$upper), a,
                     info = cs$name)
  }
})

test_that("draws have the truncated normal's mean and variance", {
  cl <- client()
  N <- 20000
  for (k in seq_len(nrow(rtnorm_cases))) {
    cs <- rtnorm_cases[k, ]
    b <- bounds(cs)
    mom <- truncated_moments(cs$mean, cs$sd, b[1], b[2])
    # The closed form agrees with numerical integration of the density.
    expect_equal(unname(mom), integrated_moments(cs$mean, cs$sd, b[1], b[2]),
                 tolerance = 1e-9, info = cs$name)
    set.seed(500 + k)
    x <- cl$rtnorm(N, cs$mean, cs$sd, cs$lower, cs$upper)
    sq <- (x - mom[["mean"]])^2
    expect_lt(abs(mean(x) - mom[["mean"]]), 4 * sqrt(mom[["var"]] / N),
              label = paste(cs$name, "mean"))
    expect_lt(abs(mean(sq) - mom[["var"]]), 4 * sd(sq) / sqrt(N),
              label = paste(cs$name, "variance"))
  }
})

test_that("a NaN argument or reversed ends return NaN instead of hanging", {
  cl <- client()
  cases <- case_table(c("name", "mean", "sd", "lower", "upper"),
    list("NaN mean, two ends",           NaN,   1,  -1,   1),
    list("NaN mean, lower end",          NaN,   1,   0,   Inf),
    list("NaN mean, no end",             NaN,   1, -Inf,  Inf),
    list("NaN sd, lower end below mean",   1, NaN,   0,   Inf),
    list("NaN sd, lower end above mean",   0, NaN,   0,   Inf),
    list("NaN sd, upper end",              0, NaN, -Inf,  1),
    list("reversed ends",                  0,   1,   2,   1),
    list("sd 0, two ends",                 0,   0,  -1,   1),
    list("sd 0, lower end above mean",     0,   0,   1,   Inf)
  )
  for (k in seq_len(nrow(cases))) {
    cs <- cases[k, ]
    args <- unlist(cs[-1])
    set.seed(k)
    got <- cl$rtnorm(3, args[1], args[2], args[3], args[4])
    got_seed <- .Random.seed
    set.seed(k)
    want <- vapply(1:3, function(i) {
      rtnorm_r(args[1], args[2], args[3], args[4])
    }, numeric(1))
    expect_true(all(is.nan(got)), info = cs$name)
    expect_identical(got, want, info = cs$name)
    expect_identical(got_seed, .Random.seed, info = cs$name)
  }
})

test_that("a far tail, or a negative sd past the mean, returns at once", {
  cl <- client()
  # Past 1.34e154 the standardized distance squared overflows; the draws
  # must still come back, on the right side of the end.
  got <- cl$rtnorm(3, 0, 1, 1.4e154, Inf)
  expect_true(all(is.finite(got) & got >= 1.4e154))
  got <- cl$rtnorm(3, 2, 0.5, -Inf, -1e155)
  expect_true(all(is.finite(got) & got <= -1e155))
  # A negative sd (outside the caller's limits) with the end beyond the
  # mean: NaN, and R's stream untouched.
  # An end exactly at the mean is beyond it too (the standardized distance
  # is then -0, not below 0).
  cases <- list(c(-37.5, -0.375, 1e8, -Inf), c(0, -1, 0, Inf),
                c(2, -1, -Inf, 2), c(0, -1e-300, 1e-320, Inf))
  for (cs in cases) {
    set.seed(3)
    before <- .Random.seed
    expect_true(all(is.nan(cl$rtnorm(3, cs[1], cs[2], cs[3], cs[4]))),
                info = paste(cs, collapse = " "))
    expect_identical(.Random.seed, before, info = paste(cs, collapse = " "))
  }
})

test_that("two ends too far apart for a double are drawn as one half-line", {
  cl <- client()
  # (upper - lower) / sd overflows: the far end is dropped, the draws are
  # those of the nearer end alone, bit for bit, and they come back at once.
  cases <- list(
    list("far upper end",  0, 1e-300, -1, 1e10, -1, Inf),
    list("far lower end",  3, 1e-300, -1e10, 5, -Inf, 5),
    list("both ends far",  0, 1, -1e308, 1.5e308, -1e308, Inf),
    list("tiny sd",        0.5, 1e-310, -1, 1, -1, Inf))
  for (cs in cases) {
    set.seed(5)
    got <- cl$rtnorm(3, cs[[2]], cs[[3]], cs[[4]], cs[[5]])
    got_seed <- .Random.seed
    set.seed(5)
    want <- cl$rtnorm(3, cs[[2]], cs[[3]], cs[[6]], cs[[7]])
    expect_identical(got, want, info = cs[[1]])
    expect_identical(got_seed, .Random.seed, info = cs[[1]])
    expect_true(all(got >= cs[[4]] & got <= cs[[5]]), info = cs[[1]])
  }
})
