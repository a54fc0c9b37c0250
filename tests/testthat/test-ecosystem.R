# Draws, loo, bayesplot, tidiers and autoplot of a fit, each against an
# independent computation from the stored draws or a brute-force refit.

eco <- local({
  set.seed(11)
  x <- sort(runif(60))
  y <- pmin(pmax(3 * (x - 0.4), 0), 1) + rnorm(60, sd = 0.2)
  d <- data.frame(x = x, y = y)
  fit <- monofit(y ~ x, data = d, iter = 4000, seed = 5, progress = FALSE)
  dr <- fit$draws
  list(d = d, fit = fit, mu = dr$alpha + dr$coef %*% t(fit$design))
})

test_that("log_lik is dnorm of y at every stored draw of the curve and sigma", {
  skip_if_not_installed("rstantools")
  fit <- eco$fit
  ll <- rstantools::log_lik(fit)
  S <- nrow(eco$mu)
  ref <- dnorm(matrix(eco$d$y, S, 60, byrow = TRUE), eco$mu, fit$draws$sigma,
               log = TRUE)
  expect_equal(ll, ref, tolerance = 1e-12, ignore_attr = TRUE)
  expect_equal(dim(ll), c(S, 60L))
  # new observations with their response, here the fit's own rows 5 and 9
  expect_equal(rstantools::log_lik(fit, newdata = eco$d[c(5, 9), ]),
               ll[, c(5, 9)], tolerance = 1e-12)
  expect_equal(rstantools::posterior_linpred(fit), eco$mu, ignore_attr = TRUE,
               tolerance = 1e-12)
  expect_identical(rstantools::posterior_epred(fit),
                   rstantools::posterior_linpred(fit, transform = TRUE))
})

test_that("posterior_predict has the curve's mean and its variance plus sigma^2", {
  skip_if_not_installed("rstantools")
  fit <- eco$fit
  yrep <- rstantools::posterior_predict(fit, seed = 1)
  mu <- eco$mu
  S <- nrow(mu)
  sig <- fit$draws$sigma
  # per observation: the mean within Monte Carlo error, the variance within 20%
  z <- (colMeans(yrep) - colMeans(mu)) / (apply(yrep, 2, sd) / sqrt(S))
  expect_lt(max(abs(z)), 4.5)
  ratio <- apply(yrep, 2, var) / (apply(mu, 2, var) * (S - 1) / S + mean(sig^2))
  expect_true(all(ratio > 0.8 & ratio < 1.2))
  # draw by draw, the new observations are N(curve, sigma^2)
  e <- (yrep - mu) / sig
  expect_lt(abs(mean(e)), 4 / sqrt(length(e)))
  expect_lt(abs(var(as.vector(e)) - 1), 4 * sqrt(2 / length(e)))
  # predictive_interval against predict()'s exact prediction limits
  pin <- rstantools::predictive_interval(fit, prob = 0.8, seed = 2)
  expect_identical(colnames(pin), c("10%", "90%"))
  ex <- predict(fit, interval = "prediction", level = 0.8)
  expect_lt(max(abs(pin - ex[, c("lwr", "upr")])), 0.04)
})

test_that("seed repeats a call, leaves the user's stream alone and pairs the draws", {
  skip_if_not_installed("rstantools")
  fit <- eco$fit
  set.seed(3)
  before <- .Random.seed
  a <- rstantools::posterior_predict(fit, ndraws = 7, seed = 9)
  expect_identical(.Random.seed, before)
  expect_identical(rstantools::posterior_predict(fit, ndraws = 7, seed = 9), a)
  expect_false(identical(rstantools::posterior_predict(fit, ndraws = 7, seed = 10), a))
  # the same seed and ndraws pick the same draws in every method
  e7 <- rstantools::posterior_epred(fit, ndraws = 7, seed = 9)
  ids <- match(e7[, 1], eco$mu[, 1])
  expect_equal(e7, eco$mu[ids, ], ignore_attr = TRUE)
  expect_equal(rstantools::log_lik(fit, ndraws = 7, seed = 9),
               rstantools::log_lik(fit)[ids, ])
  expect_identical(rstantools::posterior_linpred(fit, draw_ids = c(3, 1)),
                   rstantools::posterior_linpred(fit)[c(3, 1), ])
  # without a seed the user's stream drives the draws
  set.seed(4)
  u <- rstantools::posterior_predict(fit, ndraws = 3)
  set.seed(4)
  expect_identical(rstantools::posterior_predict(fit, ndraws = 3), u)
  # newdata: one column per row, NA where x is missing
  nd <- rstantools::posterior_predict(fit, newdata = data.frame(x = c(0.2, NA)),
                                      ndraws = 5, seed = 1)
  expect_equal(dim(nd), c(5L, 2L))
  expect_true(all(is.na(nd[, 2])) && all(is.finite(nd[, 1])))
})

test_that("loo's elpd agrees with exact leave-one-out refits", {
  skip_if_not_installed("loo")
  # A fixed basis (boundary and M given), so every refit has the same columns.
  set.seed(7)
  n <- 20
  d <- data.frame(x = sort(runif(n)))
  d$y <- 2 * d$x^2 + rnorm(n, sd = 0.3)
  args <- list(basis = "bernstein", M = 4, boundary = c(0, 1), iter = 4000,
               progress = FALSE)
  fit <- do.call(monofit, c(list(y ~ x, data = d, seed = 1), args))
  l <- suppressWarnings(loo::loo(fit))  # a k above 0.7 is checked below by the refits
  exact <- vapply(seq_len(n), function(i) {
    f <- do.call(monofit, c(list(y ~ x, data = d[-i, ], seed = i), args))
    mu <- drop(f$draws$alpha +
               f$draws$coef %*% t(monofit:::basis_matrix(f$basis, d$x[i])))
    log(mean(dnorm(d$y[i], mu, f$draws$sigma)))
  }, 1)
  est <- l$estimates["elpd_loo", ]
  expect_lt(abs(est[["Estimate"]] - sum(exact)), est[["SE"]])
  expect_lt(abs(est[["Estimate"]] - sum(exact)), 0.3)
  expect_lt(max(abs(l$pointwise[, "elpd_loo"] - exact)), 0.15)
  w <- suppressWarnings(loo::waic(fit))  # p_waic above 0.4 at two points
  expect_equal(w$estimates["elpd_waic", "Estimate"], est[["Estimate"]],
               tolerance = 0.05)
  # loo_compare ranks two bases of the same data (the step basis has a step
  # at every x, so some leave-one-out weights are heavy-tailed)
  step <- do.call(monofit, c(list(y ~ x, data = d, seed = 1),
                             modifyList(args, list(basis = "step", M = NULL,
                                                   boundary = NULL))))
  cmp <- loo::loo_compare(list(bernstein = l,
                               step = suppressWarnings(loo::loo(step))))
  expect_setequal(rownames(cmp), c("bernstein", "step"))
  expect_equal(cmp[1, "elpd_diff"], 0)
})

test_that("loo's relative efficiencies are those of the likelihood's chains", {
  skip_if_not_installed("loo")
  skip_if_not_installed("withr")
  skip_if_not_installed("rstantools")
  skip_if_not_installed("posterior")
  fit <- eco$fit
  l <- suppressWarnings(loo::loo(fit, save_psis = TRUE))
  r <- attr(l$psis_object, "r_eff")
  lik <- exp(rstantools::log_lik(fit))
  ref <- apply(lik, 2, function(v) posterior::ess_mean(matrix(v, ncol = 2))) /
    nrow(lik)
  expect_equal(r, ref, tolerance = 0.05)
  expect_lt(min(r), 0.9)  # the draws are autocorrelated: not every r_eff is 1
  # a fit too large for one draws x observations matrix: the same figures,
  # an observation at a time
  withr::local_options(monofit.loo_cells = 7000)
  big <- suppressWarnings(loo::loo(fit))
  expect_equal(big$pointwise, l$pointwise, ignore_attr = TRUE)
  expect_equal(suppressWarnings(loo::waic(fit))$pointwise,
               suppressWarnings(loo::waic(rstantools::log_lik(fit)))$pointwise)
})

test_that("tidy and glance report summary()'s figures, augment the fitted curve", {
  skip_if_not_installed("generics")
  fit <- eco$fit
  s <- summary(fit, at = c(0.2, 0.8), level = 0.9)
  td <- generics::tidy(fit, effects = c("fixed", "curve"), at = c(0.2, 0.8),
                       conf.level = 0.9)
  expect_identical(td$term, c("(Intercept)", "sigma", "x", "x"))
  expect_identical(td$effect, c("fixed", "fixed", "curve", "curve"))
  expect_equal(td$at, c(NA, NA, 0.2, 0.8))
  m <- rbind(s$parameters, s$curve)
  cols <- c(estimate = "mean", std.error = "sd", conf.low = "lower",
            conf.high = "upper", rhat = "rhat",
            ess = intersect(c("ess_bulk", "ess"), colnames(m))[1])
  for (k in names(cols)) expect_equal(td[[k]], unname(m[, cols[[k]]]), info = k)
  # and against the draws themselves
  expect_equal(td$estimate[2], mean(fit$draws$sigma))
  expect_equal(td$conf.low[2], unname(quantile(fit$draws$sigma, 0.05)))
  f <- fit$draws$alpha + fit$draws$coef %*% t(monofit:::basis_matrix(fit$basis, 0.8))
  expect_equal(td$std.error[4], sd(f))
  expect_false(any(c("conf.low", "conf.high") %in%
                     names(generics::tidy(fit, conf.int = FALSE))))

  gl <- suppressWarnings(generics::glance(fit))  # two Pareto k above 0.5
  expect_equal(nrow(gl), 1)
  expect_equal(gl$nobs, 60)
  expect_equal(gl$DIC, DIC(fit)[["DIC"]])
  expect_equal(gl$ndraws, length(fit$draws$alpha))
  if (requireNamespace("loo", quietly = TRUE))
    expect_equal(gl$elpd_loo, suppressWarnings(
      loo::loo(fit)$estimates["elpd_loo", "Estimate"]))
  expect_true(gl$rhat_max < 1.1 && gl$ess_min > 50)

  au <- generics::augment(fit)
  expect_identical(names(au), c("y", "x", ".fitted", ".lower", ".upper", ".resid"))
  expect_identical(au$.fitted, unname(fitted(fit)))
  expect_equal(au$.resid, unname(residuals(fit)))
  nd <- data.frame(x = c(0.3, 0.7), y = c(0, 1), label = c("a", "b"))
  an <- generics::augment(fit, newdata = nd, interval = "prediction",
                          conf.level = 0.8)
  p <- predict(fit, nd, interval = "prediction", level = 0.8)
  expect_equal(as.matrix(an[, c(".fitted", ".lower", ".upper")]), p,
               ignore_attr = TRUE)
  expect_equal(an$.resid, unname(nd$y - p[, "fit"]))
  expect_identical(an$label, nd$label)
  expect_false(".resid" %in% names(generics::augment(fit, data.frame(x = 0.5))))
})

test_that("groups are tidied and glanced one group at a time", {
  skip_if_not_installed("generics")
  set.seed(8)
  d <- data.frame(g = rep(c("a", "b", "c"), c(30, 30, 2)), x = runif(62))
  d$y <- d$x + rnorm(62, sd = 0.2)
  expect_warning(gr <- monofit_groups(y ~ x, d, g, iter = 400, seed = 3,
                                      progress = FALSE), "1 of 3 groups failed")
  # short chains: summary()'s notes on convergence, each naming its group
  notes <- character(0)
  td <- withCallingHandlers(generics::tidy(gr, effects = "curve"),
                            warning = function(w) {
                              notes <<- c(notes, conditionMessage(w))
                              invokeRestart("muffleWarning")
                            })
  expect_gt(length(notes), 0)
  expect_true(all(grepl("^group [ab]: ", notes)))
  expect_identical(unique(td$group), c("a", "b"))
  expect_equal(td[td$group == "b", -1],
               suppressWarnings(generics::tidy(gr[["b"]], effects = "curve",
                                               at = gr$at)),
               ignore_attr = TRUE)
  # the curve rows are those of the groups' table
  tab <- summary(gr)
  expect_equal(td$estimate[td$group == "a"],
               unlist(tab[1, grep("f\\(", names(tab))]), ignore_attr = TRUE)
  gl <- suppressWarnings(generics::glance(gr))
  expect_identical(gl$group, c("a", "b", "c"))
  expect_identical(gl$status, c("ok", "ok", "error"))
  expect_equal(gl$nobs, c(30, 30, NA))
  expect_equal(gl$DIC[2], DIC(gr[["b"]])[["DIC"]])
})

test_that("as.array gives bayesplot iterations x chains x variables", {
  skip_if_not_installed("posterior")
  fit <- eco$fit
  a <- as.array(fit)
  expect_equal(dim(a)[1:2], c(fit$schedule$draws, 2L))
  expect_identical(dimnames(a)[[3]], posterior::variables(posterior::as_draws(fit)))
  expect_identical(a[, 2, "sigma"], fit$draws$sigma[fit$draws$chain == 2])
  b <- as.array(fit, at = c(0.2, 0.8))
  expect_identical(tail(dimnames(b)[[3]], 2), c("f(0.2)", "f(0.8)"))
  f <- fit$draws$alpha + fit$draws$coef %*% t(monofit:::basis_matrix(fit$basis, 0.8))
  expect_equal(as.vector(b[, , "f(0.8)"]), drop(f))
  # `at` on the scale of the variable the formula names, as in summary()
  lf <- monofit(uptake ~ log(conc), data = subset(uptake, type == "Quebec"),
                iter = 300, seed = 1, progress = FALSE)
  f500 <- as.array(lf, at = 500)[, , "f(500)"]
  ref <- lf$draws$alpha + lf$draws$coef %*% t(monofit:::basis_matrix(lf$basis, log(500)))
  expect_equal(as.vector(f500), drop(ref))
  skip_if_not_installed("bayesplot")
  expect_s3_class(bayesplot::mcmc_trace(fit, pars = c("alpha", "sigma")), "ggplot")
  expect_s3_class(bayesplot::mcmc_areas(b, pars = c("f(0.2)", "f(0.8)")), "ggplot")
})

test_that("pp_check draws bayesplot's ppc plots from posterior_predict", {
  skip_if_not_installed("bayesplot")
  fit <- eco$fit
  p <- bayesplot::pp_check(fit, seed = 1)
  expect_s3_class(p, "ggplot")
  expect_equal(length(unique(p$data$rep_id[!p$data$is_y])), 10)
  p <- bayesplot::pp_check(fit, type = "stat", stat = "sd", ndraws = 50, seed = 1)
  expect_s3_class(p, "ggplot")
  # the predictor goes to the plots that take one
  p <- bayesplot::pp_check(fit, type = "intervals", seed = 1)
  expect_equal(sort(unique(p$data$x)), sort(unique(fit$x)))
  skip_if_not_installed("loo")
  expect_s3_class(suppressWarnings(suppressMessages(
    bayesplot::pp_check(fit, type = "loo_pit_overlay", seed = 1))), "ggplot")
})

test_that("autoplot draws plot()'s curve, band and flat stretches as a ggplot", {
  skip_if_not_installed("ggplot2")
  set.seed(4)
  x <- sort(runif(80))
  y <- ifelse(x < 0.5, 0, 2 * (x - 0.5)) + rnorm(80, sd = 0.1)
  fit <- monofit(x, y, basis = "step", M = 10, iter = 600, seed = 2,
                 progress = FALSE)
  g <- ggplot2::autoplot(fit, level = 0.9, grid = 50)
  expect_s3_class(g, "ggplot")
  pdf(NULL)
  on.exit(dev.off())
  base <- plot(fit, level = 0.9, grid = 50)
  geoms <- vapply(g$layers, function(l) class(l$geom)[1], "")
  expect_identical(geoms, c("GeomRibbon", "GeomRibbon", "GeomPoint", "GeomLine"))
  expect_equal(g$layers[[4]]$data[, c("x", "fit")], base$curve[, c("x", "fit")],
               ignore_attr = TRUE)
  expect_equal(g$layers[[2]]$data[, c("lwr", "upr")], base$curve[, c("lwr", "upr")],
               ignore_attr = TRUE)
  # the shaded stretches are plot()'s
  shaded <- g$layers[[1]]$data
  expect_gt(nrow(base$shaded), 0)
  expect_equal(range(shaded$x[shaded$gap == 1]),
               c(base$shaded$from[1], base$shaded$to[1]))
  expect_identical(unique(shaded$label),
                   sprintf("jointly flat, P = %.2f", base$shaded$p_joint[1]))
  expect_silent(ggplot2::ggplot_build(g + ggplot2::ggtitle("layers add")))
})

test_that("bad arguments to the methods name the argument", {
  skip_if_not_installed("rstantools")
  skip_if_not_installed("generics")
  skip_if_not_installed("bayesplot")
  skip_if_not_installed("ggplot2")
  skip_if_not_installed("loo")
  fit <- eco$fit
  cases <- list(
    list(quote(rstantools::posterior_epred(fit, ndraws = 0)), "^ndraws: must be at least 1"),
    list(quote(rstantools::posterior_epred(fit, ndraws = 1e6)), "^ndraws: at most 4000"),
    list(quote(rstantools::posterior_predict(fit, draw_ids = c(1, 4001))), "^draw_ids: "),
    list(quote(rstantools::posterior_predict(fit, seed = "a")), "^seed: "),
    list(quote(rstantools::posterior_linpred(fit, transform = NA)), "^transform: "),
    list(quote(rstantools::posterior_epred(fit, newdata = 1:3)), "^newdata: "),
    list(quote(rstantools::log_lik(fit, newdata = data.frame(x = 0.5))),
         "^newdata: must hold the response"),
    list(quote(rstantools::predictive_interval(fit, prob = 2)), "^prob: "),
    list(quote(generics::tidy(fit, effects = "random")), "^effects: "),
    list(quote(generics::tidy(fit, conf.level = 1)), "^conf.level: "),
    list(quote(generics::tidy(fit, conf.int = "yes")), "^conf.int: "),
    list(quote(generics::augment(fit, interval = "none")), "^interval: "),
    list(quote(generics::augment(fit, type.predict = "probability")), "^type.predict: "),
    list(quote(generics::augment(fit, interval = "prediction", seed = NA)), "^seed: "),
    list(quote(as.array(fit, at = NA)), "^at: "),
    list(quote(ggplot2::autoplot(fit, flat_level = 0)), "^flat_level: "),
    list(quote(ggplot2::autoplot(fit, level = 1)), "^level: "),
    list(quote(loo::loo(fit, fit)), "^\\.\\.\\.: loo\\(\\) and waic\\(\\) take one fit"),
    list(quote(bayesplot::pp_check(fit, type = "nope")), "^type: must be one of"),
    list(quote(bayesplot::pp_check(fit, type = "loo_intervals", ndraws = 5)),
         "^ndraws: "))
  for (cs in cases)
    expect_error(eval(cs[[1]]), cs[[2]], info = deparse(cs[[1]]))
})

test_that("loading monofit loads none of the packages its methods extend", {
  pkgs <- c("rstantools", "loo", "bayesplot", "generics", "ggplot2")
  code <- sprintf("library(monofit); cat(c(%s) %%in%% loadedNamespaces())",
                  paste0("'", pkgs, "'", collapse = ", "))
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                 stdout = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_identical(out, paste(rep("FALSE", length(pkgs)), collapse = " "))
})

# Every family and a model of mono() terms, a covariate and prior weights:
# the methods against each family's own density, mean and variance,
# computed here from the stored draws.
fam_eco <- local({
  set.seed(21)
  n <- 60
  d <- data.frame(x = sort(runif(n)), z = rnorm(n),
                  w = rep(c(0.5, 1, 2), 20), m = rep(c(1, 4, 9), 20))
  d$y <- pmin(2 * d$x, 1) + 0.5 * d$z + rnorm(n, sd = 0.3 / sqrt(d$w))
  d$t <- 2 * d$x + 0.3 * rt(n, 4)
  d$s <- rbinom(n, d$m, pnorm(-1 + 2 * d$x))
  d$b <- rbinom(n, 1, plogis(-1 + 3 * d$x))
  d$count <- rnbinom(n, size = 4, mu = exp(0.5 + d$x))
  d$x[7] <- NA  # dropped by na.omit: the methods see 59 observations
  fit <- function(f, family, ...)
    monofit(f, data = d, family = family, iter = 1000, seed = 2,
            progress = FALSE, ...)
  list(d = d[-7, ], cases = list(
    list("gaussian, mono() + z, weights", monofit(y ~ mono(x) + z, data = d, weights = w, iter = 1000, seed = 2,
                 progress = FALSE),
         y = function(d) d$y,
         dens = function(y, eta, f) dnorm(y, eta, f$draws$sigma / sqrt(fam_eco_by_row(fam_eco_w(), eta)), log = TRUE),
         var = function(mu, f) f$draws$sigma^2 / fam_eco_by_row(fam_eco_w(), mu)),
    list("student, df = 5", fit(t ~ x, student(df = 5)),
         y = function(d) d$t,
         dens = function(y, eta, f) dt((y - eta) / f$draws$sigma, 5, log = TRUE) - log(f$draws$sigma),
         var = function(mu, f) matrix(f$draws$sigma^2 * 5 / 3, nrow(mu), ncol(mu))),
    list("binomial probit, trials", fit(cbind(s, m - s) ~ x, binomial("probit")),
         y = function(d) d$s / d$m,
         dens = function(y, eta, f) {
           m <- fam_eco_by_row(fam_eco_m(), eta)
           dbinom(round(y * m), m, pnorm(eta), log = TRUE)
         },
         var = function(mu, f) mu * (1 - mu) / fam_eco_by_row(fam_eco_m(), mu)),
    list("binomial logit, mono() + z", fit(b ~ mono(x) + z, binomial("logit")),
         y = function(d) d$b,
         dens = function(y, eta, f) dbinom(y, 1, plogis(eta), log = TRUE),
         var = function(mu, f) mu * (1 - mu)),
    list("negbin, mono() + z", fit(count ~ mono(x) + z, negbin(4)),
         y = function(d) d$count,
         dens = function(y, eta, f) dnbinom(y, size = 4, mu = exp(eta), log = TRUE),
         var = function(mu, f) mu + mu^2 / 4)))
})
fam_eco_w <- function() fam_eco$d$w
fam_eco_m <- function() fam_eco$d$m
# a value per observation, repeated down the draws
fam_eco_by_row <- function(v, like) matrix(v, nrow(like), ncol(like), byrow = TRUE)

test_that("every family's draws, log_lik and augment agree with its own density, mean and variance", {
  skip_if_not_installed("rstantools")
  skip_if_not_installed("generics")
  skip_if_not_installed("bayesplot")
  skip_if_not_installed("loo")
  d <- fam_eco$d
  for (cs in fam_eco$cases) {
    f <- cs[[2]]
    label <- cs[[1]]
    dr <- f$draws
    S <- length(dr$alpha)
    y <- cs$y(d)
    # the linear predictor from the draws and the design; the mean through
    # the family's inverse link
    eta <- dr$alpha + dr$coef %*% t(f$design)
    expect_equal(rstantools::posterior_linpred(f), eta, ignore_attr = TRUE,
                 tolerance = 1e-12, label = label)
    mu <- rstantools::posterior_epred(f)
    expect_equal(mu, monofit:::fit_family(f)$linkinv(eta), ignore_attr = TRUE, label = label)
    ll <- rstantools::log_lik(f)
    yy <- matrix(y, S, length(y), byrow = TRUE)
    expect_equal(ll, cs$dens(yy, eta, f), ignore_attr = TRUE, tolerance = 1e-10,
                 label = label)
    # new observations: on the scale of y, with mean E(mu) and variance
    # var(mu) + E(the family's variance given mu), each within Monte Carlo error
    yrep <- rstantools::posterior_predict(f, seed = 1)
    expect_identical(dim(yrep), dim(mu), label = label)
    z <- (colMeans(yrep) - colMeans(mu)) / (apply(yrep, 2, sd) / sqrt(S))
    expect_lt(max(abs(z)), 4.5, label = label)
    v <- apply(mu, 2, var) + colMeans(cs$var(mu, f))
    ratio <- apply(yrep, 2, var) / v
    expect_true(all(ratio > 0.75 & ratio < 1.3), label = label)
    pooled <- sum(colSums((yrep - mu)^2)) / sum(cs$var(mu, f))
    expect_lt(abs(pooled - 1), 0.05, label = label)
    # augment: the posterior mean of the expected response, its residual,
    # and credible limits on the scale asked for
    au <- generics::augment(f)
    expect_equal(au$.fitted, colMeans(mu), label = label)
    expect_equal(au$.resid, y - colMeans(mu), label = label)
    lk <- generics::augment(f, type.predict = "link", conf.level = 0.8)
    expect_equal(lk$.fitted, colMeans(eta), label = label)
    expect_equal(lk$.lower, unname(apply(eta, 2, quantile, 0.1)), label = label)
    pr <- generics::augment(f, interval = "prediction", conf.level = 0.8, seed = 3)
    cover <- mean(y >= pr$.lower & y <= pr$.upper)
    expect_true(cover > 0.6 && cover <= 1, label = label)
    # the partial effect of the mono() term at chosen points, for bayesplot
    a <- as.array(f, at = c(0.25, 0.75))
    expect_identical(tail(dimnames(a)[[3]], 2), c("f_x(0.25)", "f_x(0.75)"))
    expect_equal(mean(a[, , "f_x(0.75)"]),
                 suppressWarnings(summary(f, at = 0.75))$terms[[1]]$curve[, "mean"],
                 ignore_attr = TRUE, label = label)
    # its rise between the points is the linear predictor's, the rest held
    nd <- data.frame(x = c(0.25, 0.75), z = 0.3, w = 1, m = 1)
    rise <- rstantools::posterior_linpred(f, newdata = nd) %*% c(-1, 1)
    expect_equal(as.vector(a[, , "f_x(0.75)"] - a[, , "f_x(0.25)"]),
                 drop(rise), tolerance = 1e-10, label = label)
    # tidy() and glance() are summary()'s figures
    sm <- suppressWarnings(summary(f, at = c(0.25, 0.75), level = 0.9))
    td <- suppressWarnings(generics::tidy(f, effects = c("fixed", "curve"),
                                          at = c(0.25, 0.75), conf.level = 0.9))
    m <- rbind(sm$parameters, sm$terms[[1]]$curve)
    expect_identical(td$term, c(rownames(sm$parameters), rep(names(sm$terms), 2)),
                     label = label)
    expect_equal(as.matrix(td[, c("estimate", "std.error", "conf.low", "conf.high", "rhat")]),
                 m[, c("mean", "sd", "lower", "upper", "rhat")], ignore_attr = TRUE,
                 label = label)
    gl <- suppressWarnings(generics::glance(f))
    expect_equal(gl$nobs, 59, label = label)
    expect_identical(is.na(gl$sigma), is.null(f$draws$sigma), label = label)
    expect_equal(gl$elpd_loo, suppressWarnings(
      loo::loo(f))$estimates["elpd_loo", "Estimate"], label = label)
    # the plots that take a predictor get the term's variable
    p <- bayesplot::pp_check(f, type = "intervals", seed = 1)
    expect_equal(sort(unique(p$data$x)), sort(unique(d$x)), label = label)
  }
  # a binomial new observation has the trials of a cbind() response in
  # newdata, or one trial
  f <- fam_eco$cases[[3]][[2]]
  nd <- data.frame(x = c(0.2, 0.8), s = c(0, 9), m = c(3, 9))
  r <- rstantools::posterior_predict(f, newdata = nd, seed = 1)
  expect_true(all(abs(r[, 1] * 3 - round(r[, 1] * 3)) < 1e-9))
  expect_gt(length(unique(r[, 2])), 3)
  r1 <- rstantools::posterior_predict(f, newdata = nd["x"], seed = 1)
  expect_true(all(r1 %in% c(0, 1)))
  expect_error(generics::augment(f, interval = "prediction", type.predict = "link"),
               "^type.predict: prediction intervals are of new observations")
})
