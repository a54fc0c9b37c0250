# Methods of a fitted monofit object, each against an oracle computed here
# from the stored draws or from another package.

fixture <- local({
  set.seed(11)
  x <- sort(runif(60))
  y <- pmin(pmax(3 * (x - 0.4), 0), 1) + rnorm(60, sd = 0.2)
  d <- data.frame(x = x, y = y)
  list(d = d, fit = monofit(y ~ x, data = d, iter = 1000, seed = 5,
                            progress = FALSE))
})

test_that("predict on the training x equals fitted, intervals nest", {
  fit <- fixture$fit
  expect_identical(predict(fit), fitted(fit))
  expect_identical(predict(fit, fixture$d), fitted(fit))
  expect_equal(residuals(fit), fixture$d$y - fitted(fit))
  g <- data.frame(x = c(-1, 0.1, 0.5, 0.9, 2, NA))
  beyond <- "^newdata: 2 value\\(s\\) of x lie outside the data .* held at its end value"
  expect_warning(cr <- predict(fit, g, interval = "credible", level = 0.9), beyond)
  expect_warning(pr <- predict(fit, g, interval = "prediction", level = 0.9), beyond)
  ok <- 1:5
  expect_true(all(cr[ok, "lwr"] <= cr[ok, "fit"] & cr[ok, "fit"] <= cr[ok, "upr"]))
  expect_true(all(pr[ok, "lwr"] < cr[ok, "lwr"] & cr[ok, "upr"] < pr[ok, "upr"]))
  expect_true(all(is.na(cr[6, ])))
  # beyond the data the curve stays at its end values, or is NA on request
  expect_equal(cr[1, ], predict(fit, data.frame(x = min(fixture$d$x)),
                                interval = "credible", level = 0.9)[1, ])
  na <- predict(fit, g, interval = "prediction", outside = "na")
  expect_true(all(is.na(na[c(1, 5, 6), ])) && !anyNA(na[2:4, ]))
  expect_warning(summary(fit, at = 3), "^at: 1 value\\(s\\) of x lie outside")
  # credible limits are quantiles of the curve draws
  mu <- fit$draws$alpha + fit$draws$coef %*% t(fit$design)
  expect_equal(unname(predict(fit, interval = "credible")[7, c("lwr", "upr")]),
               unname(quantile(mu[, 7], c(0.025, 0.975))))
  # prediction limits against simulated new observations from every draw
  set.seed(1)
  z <- rep(mu[, 30], 200) + rep(fit$draws$sigma, 200) * rnorm(200 * nrow(mu))
  p30 <- predict(fit, interval = "prediction")[30, ]
  expect_equal(unname(p30[c("lwr", "upr")]), unname(quantile(z, c(0.025, 0.975))),
               tolerance = 0.02)
  # and, tightly, against uniroot on the mixture's distribution function
  sig <- fit$draws$sigma
  root <- function(p) uniroot(function(q) mean(pnorm(q, mu[, 30], sig)) - p,
                              c(-10, 10), tol = 1e-12)$root
  expect_equal(unname(p30[c("lwr", "upr")]), c(root(0.025), root(0.975)),
               tolerance = 1e-8)
})

test_that("summary reports the curve, zero probabilities and P(constant)", {
  fit <- fixture$fit
  s <- summary(fit, at = c(0.2, 0.8))
  d <- fit$draws
  expect_equal(unname(s$parameters["sigma", c("mean", "sd")]),
               c(mean(d$sigma), sd(d$sigma)))
  mu <- d$alpha + d$coef %*% t(monofit:::basis_matrix(fit$basis, c(0.2, 0.8)))
  expect_equal(unname(s$curve[, "mean"]), colMeans(mu))
  expect_equal(unname(s$coefficients[, "p_zero"]), unname(colMeans(d$coef == 0)))
  expect_true(all(s$parameters[, "rhat"] < 1.2))
  expect_output(print(s), "P\\(f constant\\)")
  # each point labelled with its own four digits
  expect_identical(rownames(suppressWarnings(summary(fit, at = c(0.2509213, 0.5))$curve)),
                   c("x = 0.2509", "x = 0.5"))
  expect_output(print(fit), "Monotone regression: y ~ x")
  # pure noise: the curve is often exactly constant; a clear trend: never
  set.seed(2)
  flat <- monofit(runif(50), rnorm(50), iter = 1000, seed = 1, progress = FALSE)
  expect_gt(summary(flat)$p_constant, 0.1)
  expect_equal(s$p_constant, 0)
})

test_that("flat stretches are found where the truth is flat", {
  set.seed(4)
  x <- sort(runif(120))
  y <- ifelse(x < 0.5, 0, 2 * (x - 0.5)) + rnorm(120, sd = 0.1)
  fit <- monofit(x, y, basis = "step", M = 12, iter = 1000, seed = 2,
                 progress = FALSE)
  gaps <- suppressWarnings(summary(fit))$flat  # one row per step, from the step before
  expect_identical(gaps$to, fit$basis$knots)
  expect_equal(gaps$p_flat, unname(colMeans(fit$draws$zero)))
  expect_gt(mean(gaps$p_flat[gaps$to < 0.45]), 0.7)
  expect_lt(mean(gaps$p_flat[gaps$from > 0.6]), 0.6)
})

test_that("own split R-hat and ESS agree with posterior's basic versions", {
  skip_if_not_installed("posterior")
  set.seed(3)
  ar <- function(n, phi, mu) as.numeric(stats::filter(rnorm(n), phi, "recursive")) + mu
  m <- cbind(ar(400, 0.8, 0), ar(400, 0.8, 0.3), ar(400, 0.5, -0.2))
  expect_equal(monofit:::split_rhat(m), posterior::rhat_basic(m), tolerance = 1e-10)
  expect_equal(monofit:::split_ess(m), posterior::ess_basic(m), tolerance = 0.02)
})

test_that("rank-normalised R-hat and bulk and tail ESS are posterior's, computed without it", {
  skip_if_not_installed("posterior")
  set.seed(5)
  ar <- function(n, phi, mu) as.numeric(stats::filter(rnorm(n), phi, "recursive")) + mu
  chains <- list(
    mixing = cbind(ar(400, 0.3, 0), ar(400, 0.3, 0), ar(400, 0.3, 0)),
    sticky = cbind(ar(301, 0.95, 0), ar(301, 0.95, 1)),
    antithetic = cbind(ar(500, -0.6, 0), ar(500, -0.6, 0)),
    heavy_tails = matrix(rt(1000, df = 2), 250),
    ties = matrix(round(ar(800, 0.5, 0)), 200),
    one_chain = matrix(ar(500, 0.7, 0), ncol = 1))
  for (name in names(chains)) {
    m <- chains[[name]]
    # (posterior warns when its antithetic cap applies; the cap is the same)
    ref <- suppressWarnings(c(posterior::rhat(m), posterior::ess_bulk(m),
                              posterior::ess_tail(m)))
    own <- c(monofit:::rank_rhat(m), monofit:::ess_bulk(m), monofit:::ess_tail(m))
    expect_equal(own, ref, tolerance = 1e-8, info = name)
  }
  expect_identical(monofit:::ess_bulk(matrix(1, 10, 2)), NA_real_)
})

test_that("summary() warns of too few effective draws and unmixed chains, saying what to do", {
  warnings_of <- function(expr) {
    got <- character(0)
    withCallingHandlers(expr, warning = function(w) {
      got <<- c(got, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    got
  }
  short <- monofit(y ~ x, fixture$d, iter = 60, seed = 5, progress = FALSE)
  w <- warnings_of(s <- summary(short))
  expect_true(any(grepl("^effective sample size below 400 \\(.*smallest [0-9]+\\): raise iter", w)))
  expect_output(print(s), "effective sample size below 400")
  # well past the threshold: no warning
  long <- monofit(y ~ x, fixture$d, iter = 3000, seed = 5, progress = FALSE,
                  method = "fast")
  expect_warning(summary(long, at = 0.5), NA)
  # chains that disagree
  stuck <- fixture$fit
  stuck$draws$sigma[stuck$draws$chain == 2] <- stuck$draws$sigma[stuck$draws$chain == 2] * 2
  expect_true(any(grepl("^R-hat above 1.05 \\(sigma\\): the chains disagree; run more iterations",
                        warnings_of(summary(stuck)))))
})

test_that("a fit in the wrong direction says so and suggests the other", {
  d <- fixture$d
  wrong <- monofit(y ~ x, d, direction = "decreasing", iter = 500, seed = 1,
                   progress = FALSE)
  hint <- "constant curve: the data show no decreasing trend; they run the other way .* try direction = \"increasing\""
  expect_output(print(wrong), hint)
  expect_output(print(suppressWarnings(summary(wrong))), hint)
  expect_false(any(grepl("constant curve", capture.output(print(fixture$fit)))))
  set.seed(2)
  noise <- monofit(runif(50), rnorm(50), iter = 1000, seed = 1, progress = FALSE)
  if (summary(noise)$p_constant > 0.5)
    expect_output(print(noise), "no increasing trend$")
})

test_that("summary() stays short for thousands of points", {
  set.seed(8)
  x <- runif(3000)
  fit <- monofit(x, x + rnorm(3000), basis = "step", iter = 30, seed = 1,
                 progress = FALSE, method = "fast")
  out <- capture.output(print(suppressWarnings(summary(fit))))
  expect_lt(length(out), 70)
  expect_true(any(grepl("10 of 100 flat shown", out)))
  # and says that its rows are not a joint answer, pointing to the one that is
  expect_true(any(grepl("p_flat(fit, a, b) is the probability that f is flat over all of [a, b]",
                        out, fixed = TRUE)))
  pdf(NULL)
  on.exit(dev.off())
  # plot() draws the band on its grid and the steps, not at every data x
  drawn <- plot(fit)
  expect_lte(nrow(drawn$curve), 2 * 102)
  # and fades the points, so that they do not bury the band
  expect_equal(grDevices::col2rgb(drawn$points$col, alpha = TRUE)[4] / 255,
               sqrt(1000 / 3000), tolerance = 0.01)
  expect_identical(plot(fit, col = "red")$points$col, "red")
  sp <- monofit(x, x + rnorm(3000), M = 5, iter = 30, seed = 1, progress = FALSE)
  expect_identical(nrow(plot(sp, grid = 50)$curve), 52L)
})

test_that("coda and posterior conversions carry every draw", {
  skip_if_not_installed("coda")
  skip_if_not_installed("posterior")
  fit <- fixture$fit
  mc <- coda::as.mcmc.list(fit)
  expect_equal(coda::nchain(mc), 2)
  expect_equal(coda::niter(mc), fit$schedule$draws)
  expect_equal(as.numeric(mc[[2]][, "sigma"]),
               fit$draws$sigma[fit$draws$chain == 2])
  expect_equal(start(mc), fit$schedule$burnin + 1)
  dr <- posterior::as_draws(fit)
  expect_equal(posterior::ndraws(dr), length(fit$draws$alpha))
  expect_true(all(c("alpha", "sigma", "b1", "deviance") %in% posterior::variables(dr)))
  expect_equal(as.numeric(posterior::extract_variable(dr, "alpha")), fit$draws$alpha)
})

test_that("logLik and DIC come from the stored deviances", {
  fit <- fixture$fit
  dic <- DIC(fit)
  expect_equal(dic[["Dbar"]], mean(fit$draws$deviance))
  expect_equal(dic[["DIC"]], dic[["Dbar"]] + dic[["pD"]])
  ll <- logLik(fit)
  expect_equal(as.numeric(ll), sum(dnorm(fixture$d$y, fitted(fit),
                                         sqrt(mean(fit$draws$sigma^2)), log = TRUE)))
  expect_equal(deviance(fit), dic[["Dhat"]])
  expect_equal(sigma(fit), mean(fit$draws$sigma))
  # No parameter count, so no AIC or BIC that would pass for lm's.
  expect_identical(attr(ll, "df"), NA_real_)
  for (f in list(AIC, BIC))
    expect_error(f(fit), "^(AIC|BIC): not defined .* use DIC\\(fit\\), or loo")
  mixed <- AIC(lm(y ~ x, fixture$d), fit)
  expect_true(is.na(mixed["fit", "AIC"]) && is.finite(mixed[1, "AIC"]))
  expect_equal(nobs(fit), 60)
  expect_equal(coef(fit), c("(Intercept)" = mean(fit$draws$alpha),
                            colMeans(fit$draws$coef)))
})

test_that("plot draws on a null device for every basis and direction", {
  cases <- expand.grid(basis = c("ispline", "bernstein", "step"),
                       direction = c("increasing", "decreasing"),
                       stringsAsFactors = FALSE)
  d <- fixture$d
  pdf(NULL)
  on.exit(dev.off())
  for (i in seq_len(nrow(cases))) {
    y <- if (cases$direction[i] == "increasing") d$y else -d$y
    fit <- monofit(d$x, y, basis = cases$basis[i], direction = cases$direction[i],
                   iter = 200, seed = 1, progress = FALSE)
    # point styles reach the points, and a legend position or none is taken
    where <- list("auto", "topleft", FALSE)[[i %% 3 + 1]]
    expect_silent(out <- plot(fit, main = paste(cases$basis[i], cases$direction[i]),
                              pch = 1, col = "grey40", legend = where))
    # the data run from one corner to the opposite one: the legend takes
    # one of the two empty corners
    if (identical(where, "auto"))
      expect_true(out$legend %in% (if (cases$direction[i] == "increasing")
        c("bottomright", "topleft") else c("topright", "bottomleft")))
    else expect_identical(out$legend, where)
    expect_true(all(out$flat$p_flat >= 0 & out$flat$p_flat <= 1),
                info = paste(cases$basis[i], cases$direction[i]))
    expect_equal(out$flat, monofit:::flat_table(fit))
  }
})

test_that("a transformed predictor is predicted, summarised and plotted on its own scale", {
  d <- subset(uptake, type == "Quebec")
  fit <- monofit(uptake ~ log(conc), data = d, iter = 300, seed = 1,
                 progress = FALSE)
  # `at` is read as conc, the variable named, as predict() reads newdata
  s <- suppressWarnings(summary(fit, at = c(100, 500)))
  expect_equal(unname(s$curve[, "mean"]),
               unname(predict(fit, data.frame(conc = c(100, 500)))))
  expect_identical(rownames(s$curve), c("conc = 100", "conc = 500"))
  expect_equal(unname(s$x_at), log(c(100, 500)))
  expect_identical(predict(fit, d), fitted(fit))
  expect_equal(unname(predict(fit, data.frame(conc = exp(fit$x[1:3])))),
               unname(fitted(fit)[1:3]))
  expect_true(all(is.na(predict(fit, data.frame(conc = NA_real_),
                                interval = "credible"))))
  pdf(NULL)
  on.exit(dev.off())
  expect_equal(range(plot(fit)$curve$x), range(log(d$conc)))
})

test_that("loading monofit loads neither coda nor posterior", {
  code <- paste("library(monofit);",
                "cat(c('coda', 'posterior') %in% loadedNamespaces())")
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                 stdout = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_identical(out, "FALSE FALSE")
})
