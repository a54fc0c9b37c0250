# quform, biform and dmvnorm through monofit.h: the worked examples exactly,
# plain transcriptions bit for bit, and R's BLAS, mvtnorm and dnorm() within
# a few units in the last place of the sum of the terms' magnitudes (those
# add in other orders).

# 0.5 * log(2 * pi) rounded correctly, the constant the density uses.
K <- 0.9189385332046728

quform_r <- function(x, mat, n) {
  s <- 0
  for (i in seq_len(n - 1)) {
    for (j in 0:(i - 1)) s <- s + (x[i + 1] * x[j + 1]) * mat[i * n + j + 1]
  }
  if (n >= 2) s <- s + s
  for (k in upto(n)) s <- s + (x[k + 1] * x[k + 1]) * mat[k * n + k + 1]
  s
}

# mat holds the rows one after another.
biform_r <- function(x, mat, y, n) {
  s <- 0
  for (i in upto(n)) {
    for (j in upto(n)) s <- s + (mat[i * n + j + 1] * x[i + 1]) * y[j + 1]
  }
  s
}

dmvnorm_r <- function(x, mean, prec, n, logdet, give_log) {
  d <- x[seq_len(max(n, 0))] - mean[seq_len(max(n, 0))]
  l <- (-n) * K - (quform_r(d, prec, n) + logdet) * 0.5
  if (give_log != 0) l else exp(l)
}

# |a - b| in units of the last place of `scale`.
ulps <- function(a, b, scale) abs(a - b) / (.Machine$double.eps * scale)

rows_of <- function(A) as.vector(t(A)) # an R matrix as a block of rows

test_that("the worked examples give their values exactly", {
  cl <- client()
  flat2 <- c(2, 99, 1, 3)
  cases <- list(
    list("quform, n = 2", cl$quform(c(1, 2), flat2), 18),
    list("quform, NaN above the diagonal", cl$quform(c(1, 2), c(2, NaN, 1, 3)),
         18),
    list("quform, n = 1", cl$quform(3, 2), 18),
    list("quform, n = 0", cl$quform(c(1, 2), flat2, 0), 0),
    list("quform, n < 0", cl$quform(c(1, 2), flat2, -1), 0),
    # Off-diagonal terms doubled before the first diagonal term joins: with
    # the diagonal first the sum would round to 1e16 + 2.
    list("quform, order of the sum", cl$quform(c(1, 1), c(1e16, NaN, 1, 1)),
         (1 + 1) + 1e16 + 1),
    list("biform, row 0 against y's 1", cl$biform(c(1, 0), c(1, 2, 0, 0), c(0, 1)),
         2),
    list("biform, row 1 against y's 0", cl$biform(c(0, 1), c(1, 2, 0, 0), c(1, 0)),
         0),
    list("biform, identity", cl$biform(c(1.5, -2, 0.25), rows_of(diag(3)),
                                       c(2, 3, -4)), -4),
    list("biform, n = 0", cl$biform(1, 1, 1, 0), 0),
    list("biform, n < 0", cl$biform(1, 1, 1, -3), 0),
    list("dmvnorm, standard normal at its mean, log",
         cl$dmvnorm(0.3, 0.3, 1)$value, -K),
    list("dmvnorm, standard normal at its mean",
         cl$dmvnorm(0.3, 0.3, 1, give_log = 0)$value, exp(-K)),
    list("dmvnorm, give_log = -1", cl$dmvnorm(0.3, 0.3, 1, give_log = -1)$value,
         -K),
    list("dmvnorm, give_log = 2", cl$dmvnorm(0.3, 0.3, 1, give_log = 2)$value,
         -K),
    list("dmvnorm, n = 0", cl$dmvnorm(1, 2, 1, n = 0, logdet = 3)$value, -1.5),
    list("dmvnorm, n = 0, density",
         cl$dmvnorm(1, 2, 1, n = 0, logdet = 3, give_log = 0)$value, exp(-1.5))
  )
  for (cs in cases) expect_identical(cs[[2]], cs[[3]], info = cs[[1]])
  # +0, not -0, when nothing is summed.
  expect_identical(1 / cl$quform(-1, -1, 0), Inf)
  expect_identical(1 / cl$biform(-1, -1, -1, 0), Inf)
  # The stored constant, and 1/sqrt(2 pi) within the rounding of exp.
  expect_identical(writeBin(-cl$dmvnorm(0, 0, 1)$value, raw(), endian = "big"),
                   as.raw(c(0x3f, 0xed, 0x67, 0xf1, 0xc8, 0x64, 0xbe, 0xb5)))
  expect_lte(ulps(cl$dmvnorm(0, 0, 1, give_log = 0)$value, 1 / sqrt(2 * pi),
                  1 / sqrt(2 * pi)), 1)
})

test_that("the forms and the density repeat their transcriptions bit for bit", {
  cl <- client()
  set.seed(8)
  for (n in c(1, 2, 3, 6)) {
    A <- base::matrix(rnorm(n * n), n, n)
    S <- crossprod(A) + diag(n)
    x <- rnorm(n) * 4
    y <- rnorm(n)
    m <- rnorm(n)
    # quform and dmvnorm read R's upper triangle of a column-major block
    # (flat positions j <= i); whatever lies below never matters.
    garbled <- S
    garbled[lower.tri(garbled)] <- NaN
    info <- paste("n =", n)
    expect_identical(cl$quform(x, S), quform_r(x, as.vector(S), n), info = info)
    expect_identical(cl$quform(x, garbled), cl$quform(x, S), info = info)
    expect_identical(cl$quform_cxx(x, S), cl$quform(x, S), info = info)
    expect_identical(cl$biform(x, rows_of(A), y), biform_r(x, rows_of(A), y, n),
                     info = info)
    for (give_log in c(1, 0)) {
      expect_identical(
        cl$dmvnorm(x, m, garbled, logdet = 1.7, give_log = give_log)$value,
        dmvnorm_r(x, m, as.vector(S), n, 1.7, give_log), info = info)
    }
  }
})

test_that("the forms and the density agree with BLAS, mvtnorm and dnorm", {
  cl <- client()
  set.seed(9)
  for (n in c(1, 2, 5, 10)) {
    info <- paste("n =", n)
    A <- base::matrix(rnorm(n * n), n, n)
    S <- crossprod(A)
    x <- rnorm(n) * 3
    y <- rnorm(n)
    expect_lte(ulps(cl$quform(x, S), drop(t(x) %*% S %*% x),
                    drop(t(abs(x)) %*% abs(S) %*% abs(x))), 8, label = info)
    expect_lte(ulps(cl$biform(x, rows_of(A), y), drop(t(x) %*% A %*% y),
                    drop(t(abs(x)) %*% abs(A) %*% abs(y))), 8, label = info)

    # A diagonal precision is a product of univariate normals.
    sd <- exp(rnorm(n))
    m <- rnorm(n)
    d <- cl$dmvnorm(x, m, diag(1 / sd^2, n), logdet = sum(log(sd^2)))$value
    want <- sum(dnorm(x, m, sd, log = TRUE))
    expect_lte(ulps(d, want, sum(abs(dnorm(x, m, sd, log = TRUE)))), 8,
               label = info)
  }
  # Sigma = L L' with L unit lower triangular of small integers: its
  # precision has integer entries, exact in floating point, and log det 0.
  L <- base::matrix(c(1, 2, -1, 0, 1, 3, 0, 0, 1), 3, 3)
  Li <- forwardsolve(L, diag(3))
  prec <- t(Li) %*% Li
  sigma <- L %*% t(L)
  for (k in 1:5) {
    x <- rnorm(3) * 2
    m <- rnorm(3)
    dv <- x - m
    scale <- 3 * K + drop(t(abs(dv)) %*% abs(prec) %*% abs(dv)) / 2
    got <- cl$dmvnorm(x, m, prec, logdet = 0)$value
    expect_lte(ulps(got, mvtnorm::dmvnorm(x, m, sigma, log = TRUE), scale), 8,
               label = paste("mvtnorm, point", k))
    expect_identical(cl$dmvnorm(x, m, prec, logdet = 0, give_log = 0)$value,
                     exp(got))
  }
})

test_that("dmvnorm leaves x - mean in scratch, which may be x or mean", {
  cl <- client()
  x <- c(1.25, -3, 7.5)
  m <- c(0.5, 2, -1)
  prec <- base::matrix(c(2, 0.5, 0, 0.5, 1, 0.25, 0, 0.25, 3), 3, 3)
  want <- dmvnorm_r(x, m, as.vector(prec), 3, 0.4, 1)
  for (give_log in c(1, 0)) {
    for (alias in c("none", "x", "mean")) {
      info <- paste("scratch", alias, "give_log", give_log)
      r <- cl$dmvnorm(x, m, prec, logdet = 0.4, scratch = c(9, 9, 9),
                      give_log = give_log, alias = alias)
      expect_identical(r$value, if (give_log) want else exp(want), info = info)
      expect_identical(r[[if (alias == "none") "scratch" else alias]], x - m,
                       info = info)
      if (alias != "x") expect_identical(r$x, x, info = info)
      if (alias != "mean") expect_identical(r$mean, m, info = info)
    }
  }
})
