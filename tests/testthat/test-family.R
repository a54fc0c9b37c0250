# The family step of the running-residual sweep, one call at a time: each
# family's deviance against R's own densities; the latent draws' conditional
# means (their closed forms) and the working response they imply; and the
# Student-t degrees of freedom, whose slice updates alternating with the
# latent precisions must reach the posterior of df computed by quadrature.

family_kinds <- c(gaussian = 0L, student = 1L, probit = 2L, logit = 3L,
                  negbin = 4L)

family_step_once <- function(kind, y, eta, trials = 1, prior_w = 1,
                             sigma2 = 1, df = 4, sample_df = FALSE,
                             df_prior = c(2, 0.1), size = 1) {
  n <- length(y)
  out <- .C(monofit:::C_family_step_draws, family_kinds[[kind]], n,
            as.double(y), as.double(rep_len(trials, n)),
            as.double(rep_len(prior_w, n)), as.double(eta), as.double(sigma2),
            df = as.double(df), as.integer(sample_df), as.double(df_prior),
            as.double(size), z = double(n), w = double(n), latent = double(n),
            deviance = double(1))
  out[c("z", "w", "latent", "df", "deviance")]
}

test_that("each family's deviance is -2 times R's own log density", {
  y <- c(0.3, -1.2, 2)
  eta <- c(0, 0.5, 1)
  pw <- c(1, 2, 0.5)
  s <- sqrt(1.7 / pw)
  n <- c(1, 5, 40)
  yb <- c(0, 3, 40)
  etab <- c(-0.3, 0.2, 30)
  yc <- c(0, 4, 170)
  cases <- list(
    list("gaussian", y, eta, prior_w = pw, sigma2 = 1.7,
         want = sum(dnorm(y, eta, s, log = TRUE))),
    list("student", y, eta, prior_w = pw, sigma2 = 1.7, df = 3.5,
         want = sum(dt((y - eta) / s, 3.5, log = TRUE) - log(s))),
    list("probit", yb, etab, trials = n,
         want = sum(dbinom(yb, n, pnorm(etab), log = TRUE))),
    list("logit", yb, etab, trials = n,
         want = sum(dbinom(yb, n, plogis(etab), log = TRUE))),
    list("negbin", yc, c(-1, 0.4, 4), size = 3,
         want = sum(dnbinom(yc, size = 3, mu = 3 * exp(c(-1, 0.4, 4)),
                            log = TRUE))))
  for (cs in cases) {
    want <- cs$want
    cs$want <- NULL
    got <- do.call(family_step_once, cs)$deviance
    expect_equal(got, -2 * want, tolerance = 1e-12, label = cs[[1]])
  }
})

test_that("the latent draws have their conditional means and give the working response", {
  set.seed(8)
  N <- 40000
  eta <- 0.7
  # successes, trials (or count and size), and the mean of the latent value
  tn <- function(e, up) if (up) e + dnorm(e) / pnorm(e) else e - dnorm(e) / pnorm(-e)
  pg <- function(b) b * tanh(eta / 2) / (2 * eta)
  cases <- list(
    list("student", y = 2.5, sigma2 = 1.5, prior_w = 2, df = 3,
         mean = (3 + 1) / (3 + 2 * (2.5 - eta)^2 / 1.5)),
    list("probit", y = 2, trials = 3, mean = (2 * tn(eta, TRUE) + tn(eta, FALSE)) / 3),
    list("logit", y = 2, trials = 7, mean = pg(7)),
    list("negbin", y = 5, size = 2, mean = pg(5 + 2)))
  for (cs in cases) {
    want <- cs$mean
    cs$mean <- NULL
    cs$y <- rep(cs$y, N)
    cs$eta <- rep(eta, N)
    out <- do.call(family_step_once, cs)
    expect_lt(abs(mean(out$latent) - want) / (sd(out$latent) / sqrt(N)), 4.5,
              label = cs[[1]])
    y <- cs$y[1]
    switch(cs[[1]],
           student = {
             expect_equal(out$z, cs$y)
             expect_equal(out$w, 2 * out$latent)
           },
           probit = {
             expect_equal(out$z, out$latent)
             expect_equal(out$w, rep(3, N))
           },
           logit = expect_equal(out$z * out$w, rep(y - 7 / 2, N)),
           negbin = expect_equal(out$z * out$w, rep((y - 2) / 2, N)))
  }
})

test_that("sampled Student-t degrees of freedom reach their posterior", {
  set.seed(9)
  y <- rt(60, 3)
  prior <- c(2, 0.1)
  post <- function(nu) exp(sapply(nu, function(v) sum(dt(y, v, log = TRUE))) +
                             dgamma(nu, prior[1], prior[2], log = TRUE) - c0)
  c0 <- sum(dt(y, 3, log = TRUE)) + dgamma(3, prior[1], prior[2], log = TRUE)
  Z <- integrate(post, 0.05, 200)$value
  want <- integrate(function(v) v * post(v), 0.05, 200)$value / Z

  T <- 8000
  df <- 10
  draws <- numeric(T)
  for (t in seq_len(T)) {
    df <- family_step_once("student", y, rep(0, 60), df = df,
                           sample_df = TRUE, df_prior = prior)$df
    draws[t] <- df
  }
  draws <- draws[-(1:500)]
  # batch means: 25 batches of about 300 sweeps each
  b <- colMeans(matrix(draws[seq_len(7500)], ncol = 25))
  expect_lt(abs(mean(draws) - want) / (sd(b) / sqrt(25)), 4)
})
