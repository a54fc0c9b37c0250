# rmvnorm and rwish through monofit.h, against plain transcriptions over R's
# own rnorm() stream (bit for bit) and against the moments of the normal and
# Wishart distributions (within standard errors).

# out = mean + L z, z[i] = rnorm(1) in element order, L read from the flat
# positions i * n + j with j <= i; each sum from mean[i] over ascending j.
rmvnorm_r <- function(mean, factor, n, z, out) {
  for (i in upto(n)) {
    z[i + 1] <- rnorm(1)
    s <- mean[i + 1]
    for (j in 0:i) s <- s + factor[i * n + j + 1] * z[j + 1]
    out[i + 1] <- s
  }
  list(z = z, out = out)
}

# The lower triangle of the sum of x x' over df vectors, then mirrored.
rwish_r <- function(df, factor, n, z, x, mean, out) {
  if (n <= 0) return(list(z = z, x = x, out = out))
  out[seq_len(n * n)] <- 0
  for (d in seq_len(max(df, 0))) {
    v <- rmvnorm_r(mean, factor, n, z, x)
    z <- v$z
    x <- v$out
    for (i in upto(n)) {
      for (j in 0:i) out[i * n + j + 1] <- out[i * n + j + 1] + x[i + 1] * x[j + 1]
    }
  }
  for (i in seq_len(n - 1)) {
    for (j in 0:(i - 1)) out[j * n + i + 1] <- out[i * n + j + 1]
  }
  list(z = z, x = x, out = out)
}

# A covariance and its factor in the flat layout: R's upper Cholesky factor,
# stored column by column, is read as L = U'.
sigma3 <- base::matrix(c(4, 1.2, -0.8, 1.2, 2.25, 0.3, -0.8, 0.3, 1), 3, 3)
factor3 <- chol(sigma3)
with_nan_above <- function(factor, n) {
  f <- as.vector(factor)
  for (i in upto(n)) for (j in upto(n)) if (j > i) f[i * n + j + 1] <- NaN
  f
}

# Runs the native call and the transcription from the same seed; returns
# both results and the generator's state after each.
same_stream <- function(native, oracle, seed = 42) {
  set.seed(seed)
  got <- native()
  got_seed <- .Random.seed
  set.seed(seed)
  want <- oracle()
  list(got = got, want = want, got_seed = got_seed, want_seed = .Random.seed)
}

test_that("rmvnorm draws R's rnorm stream in element order", {
  cl <- client()
  lower4 <- c(1.5, 0, 0, 0, -0.3, 0.7, 0, 0, 2, 0.1, 1.1, 0, 0.4, -1, 0.2, 0.9)
  cases <- list(
    list(name = "n = 1", mean = 2, factor = 0.5, n = 1),
    list(name = "n = 3, R's Cholesky factor", mean = c(1, -2, 0.5),
         factor = factor3, n = 3),
    list(name = "n = 3, NaN above the diagonal", mean = c(1, -2, 0.5),
         factor = with_nan_above(factor3, 3), n = 3),
    list(name = "n = 4, flat lower factor", mean = c(0, 0, 10, -10),
         factor = lower4, n = 4),
    list(name = "n = 4, garbage above the diagonal", mean = c(0, 0, 10, -10),
         factor = replace(lower4, c(2, 3, 4, 7, 8, 12), c(1e300, -Inf, 3, 7, NA, 9)),
         n = 4),
    # No draw and nothing written: the buffers keep what they held.
    list(name = "n = 0", mean = c(1, 2), factor = c(1, 0, 0, 1), n = 0),
    list(name = "n = -2", mean = c(1, 2), factor = c(1, 0, 0, 1), n = -2)
  )
  for (cs in cases) {
    z0 <- rep(-99, max(cs$n, 2))
    out0 <- rep(77, max(cs$n, 2))
    r <- same_stream(
      function() cl$rmvnorm(cs$mean, cs$factor, cs$n, z0, out0),
      function() rmvnorm_r(cs$mean, as.vector(cs$factor), cs$n, z0, out0))
    expect_identical(r$got, r$want, info = cs$name)
    expect_identical(r$got_seed, r$want_seed, info = cs$name)
    expect_false(anyNA(r$got$out[seq_len(max(cs$n, 0))]), info = cs$name)
  }
  # What is above the diagonal is never read.
  set.seed(3)
  clean <- cl$rmvnorm(c(1, -2, 0.5), factor3)
  set.seed(3)
  expect_identical(cl$rmvnorm(c(1, -2, 0.5), with_nan_above(factor3, 3)), clean)
})

test_that("rmvnorm's draws have mean m and covariance L L'", {
  cl <- client()
  set.seed(11)
  m <- c(1, -2, 0.5)
  N <- 20000
  draws <- vapply(seq_len(N), function(k) cl$rmvnorm(m, factor3)$out,
                  numeric(3))
  se_mean <- sqrt(diag(sigma3) / N)
  expect_true(all(abs(rowMeans(draws) - m) < 4 * se_mean))
  # Var of a sample covariance entry: (S_ii S_jj + S_ij^2) / N.
  se_cov <- sqrt((outer(diag(sigma3), diag(sigma3)) + sigma3^2) / N)
  dev <- abs(cov(t(draws)) - sigma3) / se_cov
  expect_true(all(dev < 4), info = paste(round(dev, 2), collapse = " "))
})

test_that("rwish draws df vectors of R's rnorm stream and sums x x'", {
  cl <- client()
  cases <- list(
    list(name = "n = 3, df = 4, zero mean", df = 4, n = 3, mean = rep(0, 3),
         factor = factor3),
    list(name = "n = 3, df = 4, mean not subtracted", df = 4, n = 3,
         mean = c(1, -2, 0.5), factor = with_nan_above(factor3, 3)),
    list(name = "n = 1, df = 5: a sum of squares", df = 5, n = 1, mean = 0,
         factor = 2),
    list(name = "df = 1: x x'", df = 1, n = 3, mean = c(0.5, 0, 0),
         factor = factor3),
    # No draw: out is zeros, z and x untouched.
    list(name = "df = 0", df = 0, n = 2, mean = c(0, 0), factor = c(1, 0, 0, 1)),
    list(name = "df = -3", df = -3, n = 2, mean = c(0, 0),
         factor = c(1, 0, 0, 1)),
    # No draw and nothing written, whatever df is.
    list(name = "n = 0", df = 5, n = 0, mean = 0, factor = 1),
    list(name = "n = -1", df = 5, n = -1, mean = 0, factor = 1)
  )
  for (cs in cases) {
    len <- max(cs$n, 2)
    z0 <- rep(-99, len)
    x0 <- rep(-98, len)
    out0 <- rep(77, len * len)
    r <- same_stream(
      function() cl$rwish(cs$df, cs$factor, cs$n, z0, x0, cs$mean, out0),
      function() rwish_r(cs$df, as.vector(cs$factor), cs$n, z0, x0, cs$mean,
                         out0))
    expect_identical(r$got, r$want, info = cs$name)
    expect_identical(r$got_seed, r$want_seed, info = cs$name)
    if (cs$n > 0) {
      w <- base::matrix(r$got$out[seq_len(cs$n^2)], cs$n, cs$n)
      expect_identical(w, t(w), info = cs$name)
    }
  }
  # With df = 1, out is the outer product of the vector left in x.
  set.seed(5)
  r <- cl$rwish(1, factor3, 3, mean = c(0.5, 0, 0))
  expect_identical(r$out, as.vector(outer(r$x, r$x)))
})

test_that("rwish with a zero mean has the Wishart's moments", {
  cl <- client()
  set.seed(17)
  df <- 5
  N <- 4000
  W <- vapply(seq_len(N), function(k) cl$rwish(df, factor3, 3)$out,
              numeric(9))
  # E[W] = df S; Var(W_ij) = df (S_ij^2 + S_ii S_jj).
  se <- sqrt(df * (sigma3^2 + outer(diag(sigma3), diag(sigma3))) / N)
  dev <- abs(base::matrix(rowMeans(W), 3, 3) - df * sigma3) / se
  expect_true(all(dev < 4), info = paste(round(dev, 2), collapse = " "))
  # c'Wc / c'Sc is chi-square with df degrees of freedom: mean df, variance
  # 2 df; the sample variance has variance about (8 df^2 + 48 df) / N.
  for (cvec in list(c(1, -2, 0.5), c(0, 0, 1))) {
    ratio <- apply(W, 2, function(w) {
      drop(t(cvec) %*% base::matrix(w, 3, 3) %*% cvec)
    }) / drop(t(cvec) %*% sigma3 %*% cvec)
    expect_lt(abs(mean(ratio) - df), 4 * sqrt(2 * df / N))
    expect_lt(abs(var(ratio) - 2 * df), 4 * sqrt((8 * df^2 + 48 * df) / N))
  }
})
