# monofit(family = ): the response forms each family takes and the errors of
# those it does not; the stored deviance of every family against R's own
# densities at the stored draws; predict on both scales; glm's residuals
# from stats' (and MASS's) family objects at the same mean; the family in
# print and summary; plot on the response scale; groups.

fam_data <- local({
  set.seed(40)
  n <- 60
  x <- sort(runif(n))
  trials <- rep(c(1, 3, 6), 20)
  s <- rbinom(n, trials, plogis(-1 + 3 * x))
  data.frame(x = x, b = rbinom(n, 1, plogis(-1 + 3 * x)), s = s, f = trials - s,
             trials = trials, prop = s / trials,
             count = rnbinom(n, size = 3, mu = exp(0.5 + 1.5 * x)),
             t = 2 * x + 0.2 * rt(n, 3), wt = rep(c(0.5, 1, 2), 20))
})

fam_fit <- function(formula, family, ...)
  monofit(formula, data = fam_data, family = family, iter = 400, chains = 1,
          progress = FALSE, seed = 3, ...)

test_that("responses outside a family's support, and unsupported families, are errors naming the argument", {
  d <- fam_data
  d$b2 <- replace(d$b, 1, 2)
  d$neg <- replace(d$count, 1, -1)
  d$half <- replace(d$count, 1, 0.5)
  d$s_half <- replace(d$s, 1, 0.5)
  d$p_odd <- replace(d$prop, 2, 0.4)  # 0.4 of 3 trials is no whole number
  cases <- list(
    list(b2 ~ x, binomial(), "^formula: the response b2 of the binomial family without weights must be 0 or 1, not 2"),
    list(neg ~ x, negbin(3), "^formula: the response neg must be counts 0, 1, 2, \\.\\.\\. for the negbin family; 1 value\\(s\\) are negative, the first -1"),
    list(half ~ x, negbin(3), "^formula: the response half must be counts 0, 1, 2, \\.\\.\\. for the negbin family, not 0.5"),
    list(cbind(s_half, f) ~ x, binomial(), "^formula: the response cbind\\(s_half, f\\) must hold whole numbers >= 0 of successes and failures, not 0.5"),
    list(p_odd ~ x, binomial(), "^formula: the response p_odd times weights \\(the successes\\) must be whole numbers, not 1.2", weights = d$trials),
    list(prop ~ x, binomial(), "^weights: with proportions, weights are the trials", weights = d$trials / 2),
    list(cbind(s, f) ~ x, gaussian(), "^formula: the response cbind\\(s, f\\) must be a numeric vector \\(a two-column"),
    list(count ~ x, poisson(), "^family: poisson is not supported; fit counts with negbin"),
    list(t ~ x, Gamma(), "^family: Gamma is not supported"),
    list(b ~ x, binomial(link = "cloglog"), "^family: the binomial family takes the \"probit\" or \"logit\" link"),
    list(b ~ x, "negbin", "^family: negbin needs its size"),
    list(b ~ x, 3, "^family: must be one of gaussian\\(\\)"),
    list(b ~ x, binomial(), "^method: the exact sampler cannot fit the binomial family", method = "exact"),
    list(t ~ x, student(), "^method: the exact sampler cannot fit the student family", method = "exact"),
    list(count ~ x, negbin(3), "^method: the exact sampler cannot fit the negbin family", method = "exact"))
  for (cs in cases) {
    args <- list(cs[[1]], data = d, family = cs[[2]], iter = 20, chains = 1,
                 progress = FALSE)
    if (!is.null(cs$weights)) args$weights <- cs$weights
    if (!is.null(cs$method)) args$method <- cs$method
    expect_error(do.call(monofit, args), cs[[3]], label = deparse(cs[[1]]))
  }
  # monofit(x, y): the errors name y
  expect_error(monofit(d$x, d$b2, family = binomial()),
               "^y: the response of the binomial family without weights must be 0 or 1, not 2")
  expect_error(monofit(d$x, d$neg, family = negbin(3)),
               "^y: the response must be counts 0, 1, 2, \\.\\.\\. for the negbin family; 1 value")
  expect_error(monofit(d$x, d$p_odd, weights = d$trials, family = binomial()),
               "^y, weights: y times weights \\(the successes\\) must be whole numbers, not 1.2")
  expect_error(negbin(), "^size: must be a single whole number")
  expect_error(negbin(2.5), "^size: must be a single whole number")
  expect_error(student(df = -1), "^df: must be NULL \\(sampled\\) or a single positive")
  expect_error(student(df_prior = 1), "^df_prior: must be two positive numbers")
})

test_that("cbind(successes, failures) and proportions with weights = trials are one model", {
  a <- fam_fit(cbind(s, f) ~ x, binomial())
  b <- monofit(prop ~ x, data = fam_data, weights = trials,
               family = binomial(), iter = 400, chains = 1, progress = FALSE,
               seed = 3)
  expect_identical(a$draws$coef, b$draws$coef)
  expect_identical(a$y, fam_data$prop)
  expect_identical(a$trials, fam_data$trials)
  # 0/1 outcomes as numbers, logicals or a factor (its first level a
  # failure, as glm takes it) are one model too
  d <- transform(fam_data, bl = b == 1, bf = factor(b, labels = c("no", "yes")))
  ref <- fam_fit(b ~ x, binomial())$draws
  for (resp in c("bl", "bf"))
    expect_identical(monofit(stats::as.formula(paste(resp, "~ x")), data = d,
                             family = binomial(), iter = 400, chains = 1,
                             progress = FALSE, seed = 3)$draws, ref, info = resp)
  expect_error(monofit(bf ~ x, data = d, iter = 50, progress = FALSE),
               "^formula: the response bf must be a numeric vector, not a factor")
})

test_that("each family's stored deviance is -2 times R's log density at the stored draws, and its pointwise log-likelihood sums to it", {
  d <- fam_data
  cases <- list(
    list(cbind(s, f) ~ x, binomial(link = "logit"),
         function(eta, fit) dbinom(d$s, d$trials, plogis(eta), log = TRUE)),
    list(cbind(s, f) ~ x, binomial(link = "probit"),
         function(eta, fit) dbinom(d$s, d$trials, pnorm(eta), log = TRUE)),
    list(count ~ x, negbin(3),
         function(eta, fit) dnbinom(d$count, size = 3, mu = exp(eta), log = TRUE)),
    list(t ~ x, student(),
         function(eta, fit) {
           s <- fit$draws$sigma[fit$ids]
           dt((d$t - eta) / s, fit$draws$df[fit$ids], log = TRUE) - log(s)
         }),
    list(t ~ x, student(df = 3),
         function(eta, fit) {
           s <- fit$draws$sigma[fit$ids]
           dt((d$t - eta) / s, 3, log = TRUE) - log(s)
         }))
  weighted <- monofit(t ~ x, data = d, weights = wt, family = student(),
                      iter = 400, chains = 1, progress = FALSE, seed = 3)
  cases <- c(cases, list(list(t ~ x, "weighted student",
    function(eta, fit) {
      s <- fit$draws$sigma[fit$ids] / sqrt(d$wt)
      dt((d$t - eta) / s, fit$draws$df[fit$ids], log = TRUE) - log(s)
    }, fit = weighted)))
  for (cs in cases) {
    fit <- if (is.null(cs$fit)) fam_fit(cs[[1]], cs[[2]]) else cs$fit
    label <- family_label(fit$family)
    # the pointwise log-likelihood of the fitted family sums to the same
    ids <- c(3, 150)
    eta <- fit$draws$alpha[ids] + fit$draws$coef[ids, ] %*% t(fit$design)
    y <- monofit:::obs_data(fit)$y
    expect_equal(rowSums(fit$family$log_lik(y, eta, fit, ids)),
                 -fit$draws$deviance[ids] / 2, tolerance = 1e-9, label = label)
    for (i in c(1, 57, 200)) {
      fit$ids <- i
      eta <- fit$draws$alpha[i] + drop(fit$design %*% fit$draws$coef[i, ])
      expect_equal(fit$draws$deviance[i], -2 * sum(cs[[3]](eta, fit)),
                   tolerance = 1e-9, label = sprintf("%s, draw %d", label, i))
    }
  }
})

test_that("predict gives the link scale or the response scale, with bands on either", {
  fit <- fam_fit(cbind(s, f) ~ x, binomial())
  nd <- data.frame(x = c(0.1, 0.5, 0.9, NA))
  link <- predict(fit, nd, interval = "credible")
  resp <- predict(fit, nd, type = "response", interval = "credible")
  expect_equal(resp[, c("lwr", "upr")], plogis(link[, c("lwr", "upr")]))
  ok <- 1:3
  expect_true(all(resp[ok, "lwr"] < resp[ok, "fit"] & resp[ok, "fit"] < resp[ok, "upr"]))
  expect_true(all(is.na(resp[4, ])))
  expect_equal(predict(fit, type = "response"), fitted(fit))
  expect_equal(unname(predict(fit, data.frame(x = fam_data$x), type = "response")),
               unname(fitted(fit)))
  expect_equal(predict(fit), fit$linear.predictors)
  expect_true(all(diff(predict(fit, data.frame(x = seq(0, 1, 0.1)))) >= 0))
  expect_error(predict(fit, nd, interval = "prediction"),
               "^interval: \"prediction\" intervals are for gaussian\\(\\) fits")
  expect_error(predict(fit, nd, type = "probability"), "^type: must be one of")
})

test_that("residuals follow glm's definitions at the fitted mean", {
  skip_if_not_installed("MASS")
  fits <- list(
    binomial = list(fam_fit(cbind(s, f) ~ x, binomial()), binomial(),
                    fam_data$prop, fam_data$trials),
    negbin = list(fam_fit(count ~ x, negbin(3)),
                  MASS::negative.binomial(theta = 3), fam_data$count, 1))
  for (nm in names(fits)) {
    fit <- fits[[nm]][[1]]
    gf <- fits[[nm]][[2]]
    y <- fits[[nm]][[3]]
    wt <- rep_len(fits[[nm]][[4]], length(y))
    mu <- fitted(fit)
    expect_equal(residuals(fit, "response"), y - mu, label = nm)
    expect_equal(residuals(fit, "pearson"),
                 (y - mu) * sqrt(wt) / sqrt(gf$variance(mu)), label = nm)
    expect_equal(residuals(fit, "deviance"),
                 sign(y - mu) * sqrt(gf$dev.resids(y, mu, wt)), label = nm)
  }
})

test_that("print and summary state the family and link; a sampled df is a parameter", {
  b <- fam_fit(b ~ x, binomial(link = "probit"))
  expect_output(print(b), "Family: binomial \\(probit link\\)")
  # (short chains: summary's warning of a small ESS is not the point here)
  sb <- suppressWarnings(summary(b))
  expect_output(print(sb), "Family: binomial \\(probit link\\)")
  expect_false("sigma" %in% rownames(sb$parameters))
  t1 <- fam_fit(t ~ x, student())
  st <- suppressWarnings(summary(t1))
  expect_output(print(st), "Family: student \\(identity link; df sampled\\)")
  expect_true(all(c("sigma", "df") %in% rownames(st$parameters)))
  expect_true("df" %in% dimnames(monofit:::draws_array(t1))[[3]])
  expect_false("sigma" %in% dimnames(monofit:::draws_array(b))[[3]])
  t2 <- fam_fit(t ~ x, student(df = 4))
  expect_null(t2$draws$df)
  expect_output(print(t2), "Family: student \\(identity link; df = 4\\)")
  expect_output(print(fam_fit(count ~ x, negbin(3))), "Family: negbin \\(log link; size = 3\\)")
})

test_that("plot draws a binomial fit on the probability scale", {
  fit <- fam_fit(cbind(s, f) ~ x, binomial())
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  out <- plot(fit)[[1]]$curve
  expect_true(all(out$lwr >= 0 & out$upr <= 1 & out$lwr <= out$fit &
                    out$fit <= out$upr))
})

test_that("a decreasing binomial term and monofit_groups() take the family", {
  d <- fam_data
  d$down <- 1 - d$b
  fit <- monofit(down ~ mono(x, direction = "decreasing"), data = d,
                 family = binomial(), iter = 400, chains = 1, progress = FALSE,
                 seed = 2)
  expect_true(all(diff(predict(fit, data.frame(x = seq(0, 1, 0.1)))) <= 0))
  d$g <- rep(c("a", "b"), each = 30)
  gr <- monofit_groups(b ~ mono(x), data = d, group = g, family = binomial(),
                       iter = 200, chains = 1, seed = 1, progress = FALSE)
  expect_identical(gr[["a"]]$family$name, "binomial")
})

test_that("Student-t latent precisions single out the outliers", {
  set.seed(2)
  x <- runif(80)
  y <- 2 * x + rnorm(80, sd = 0.2)
  y[1:4] <- y[1:4] + 3
  fit <- monofit(y ~ x, family = student(), iter = 600, chains = 1, seed = 1,
                 progress = FALSE)
  expect_setequal(order(fit$precision)[1:4], 1:4)
  expect_true(all(fit$precision[1:4] < 0.1))
})

test_that("with every family the terms keep their exact zeros and P(flat), convex and concave shapes too", {
  set.seed(7)
  n <- 150
  x <- runif(n)
  flat <- data.frame(x = x, b = rbinom(n, 1, 0.4), count = rnbinom(n, size = 3, mu = 4),
                     t = rt(n, 4))
  steep <- data.frame(x = x, b = rbinom(n, 1, plogis(-4 + 8 * x)))
  fams <- list(list(b ~ x, binomial()), list(b ~ x, binomial(link = "probit")),
               list(count ~ x, negbin(3)), list(t ~ x, student()))
  for (cs in fams) {
    fit <- monofit(cs[[1]], data = flat, family = cs[[2]], iter = 600, chains = 1,
                   progress = FALSE, seed = 4)
    label <- fit$family$kind
    expect_gt(mean(fit$draws$coef == 0), 0.5, label = label)
    expect_gt(suppressWarnings(summary(fit))$terms[[1]]$p_constant, 0.1,
              label = label)
  }
  fit <- monofit(b ~ x, data = steep, family = binomial(), iter = 600, chains = 1,
                 progress = FALSE, seed = 4)
  expect_lt(suppressWarnings(summary(fit))$terms[[1]]$p_constant, 0.01)
  grid <- data.frame(x = seq(0.05, 0.95, 0.05))
  for (shape in c("convex", "concave")) {
    fit <- monofit(b ~ mono(x, shape = shape), data = steep, family = binomial(),
                   iter = 400, chains = 1, progress = FALSE, seed = 4)
    d2 <- diff(predict(fit, grid), differences = 2)
    expect_true(all(if (shape == "convex") d2 >= -1e-10 else d2 <= 1e-10),
                label = shape)
    expect_true(all(diff(predict(fit, grid)) >= -1e-10), label = shape)
  }
})

test_that("logLik and the pointwise log-likelihood are the family's own, at the posterior mean and per draw", {
  d <- fam_data
  cases <- list(
    list(cbind(s, f) ~ x, binomial(),
         function(eta, fit) dbinom(d$s, d$trials, plogis(eta), log = TRUE)),
    list(count ~ x, negbin(3),
         function(eta, fit) dnbinom(d$count, size = 3, mu = exp(eta), log = TRUE)),
    list(t ~ x, student(df = 3),
         function(eta, fit) {
           s <- sqrt(mean(fit$draws$sigma^2))
           dt((d$t - eta) / s, 3, log = TRUE) - log(s)
         }))
  for (cs in cases) {
    fit <- fam_fit(cs[[1]], cs[[2]])
    label <- fit$family$kind
    expect_equal(as.numeric(logLik(fit)),
                 sum(cs[[3]](fit$linear.predictors, fit)), tolerance = 1e-10,
                 label = label)
    ll <- monofit:::log_lik_draws(fit)  # what log_lik() and loo() use
    expect_equal(dim(ll), c(length(fit$draws$alpha), nrow(d)), label = label)
    expect_equal(rowSums(ll), -fit$draws$deviance / 2, tolerance = 1e-9,
                 label = label)
  }
})

test_that("an offset joins the linear predictor of a count family: exposure", {
  set.seed(3)
  n <- 200
  d <- data.frame(x = runif(n), expo = sample(c(1, 10, 100), n, TRUE))
  d$y <- rnbinom(n, size = 4, mu = d$expo * exp(-1 + 1.5 * d$x))
  fit <- monofit(y ~ x + offset(log(expo)), data = d, family = negbin(4),
                 iter = 1000, chains = 1, seed = 1, progress = FALSE)
  at <- function(e) predict(fit, data.frame(x = c(0.1, 0.9), expo = e))
  expect_equal(at(10) - at(1), rep(log(10), 2), ignore_attr = TRUE)
  expect_equal(predict(fit, data.frame(x = 0.5, expo = 10), type = "response"),
               10 * predict(fit, data.frame(x = 0.5, expo = 1), type = "response"),
               ignore_attr = TRUE)
  # the curve on the rate scale is near the truth's
  expect_lt(max(abs(at(1) - (-1 + 1.5 * c(0.1, 0.9)))), 0.3)
})
