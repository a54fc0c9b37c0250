# Where the curve is flat: per stretch between the basis's change points, over
# any interval the user names (p_flat), and as plot() shades it; and what a
# step fit says between its training x.

# A straight line: 150 distinct x, more than the 100 steps of the step basis.
line_fit <- local({
  set.seed(1)
  x <- seq(0, 1, length.out = 150)
  monofit(x, x + rnorm(150, sd = 0.3), basis = "step", iter = 1000, seed = 1,
          progress = FALSE)
})

# The curve of every draw at v (draws x points).
curve_at <- function(fit, v)
  monofit:::curve_draws(fit, monofit:::basis_matrix(fit$basis, v))

# Flat over [a, b] by the draws' curves themselves: equal at both ends (the
# curve is monotone, so equal ends mean flat between).
flat_oracle <- function(fit, a, b)
  colMeans(abs(curve_at(fit, b) - curve_at(fit, a)) < 1e-12)

test_that("flatness is reported between the basis's change points, not per gap of the data", {
  fit <- line_fit
  tab <- suppressWarnings(summary(fit))$flat
  # one row per step, from the change point before it; none is flat merely
  # because the basis put no step there
  expect_identical(tab$to, fit$basis$knots)
  expect_identical(tab$from, c(min(fit$x), fit$basis$knots[-100]))
  expect_equal(tab$p_flat, flat_oracle(fit, tab$from, tab$to))
  expect_true(all(tab$p_flat < 1))
  # a gap of the data without a step is as flat as the stretch holding it
  v <- sort(unique(fit$x))
  gaps <- which(!v[-1] %in% fit$basis$knots)
  k <- findInterval(v[gaps], fit$basis$knots) + 1
  expect_equal(p_flat(fit, v[gaps], v[gaps + 1]), tab$p_flat[k])
  # and so is any piece of a stretch, ends inside it
  mid <- (tab$from + tab$to) / 2
  expect_equal(p_flat(fit, mid - 1e-4, mid + 1e-4), tab$p_flat)
})

test_that("p_flat() is the joint probability over an interval, vectorised, on the user's scale", {
  fit <- line_fit
  tab <- suppressWarnings(summary(fit))$flat
  # each stretch is most likely flat on its own, yet the line is not flat
  expect_gt(mean(tab$p_flat >= 0.5), 0.9)
  expect_lt(p_flat(fit, 0, 1), 0.01)
  # over unions of stretches, against the draws' curves
  i <- c(1, 10, 40, 90)
  j <- c(5, 12, 41, 100)
  expect_equal(p_flat(fit, tab$from[i], tab$to[j]),
               flat_oracle(fit, tab$from[i], tab$to[j]))
  # an I-spline fit on a transformed predictor: a and b are read as conc
  d <- subset(uptake, type == "Quebec")
  sp <- monofit(uptake ~ log(conc), data = d, iter = 600, seed = 1,
                progress = FALSE)
  a <- c(95, 200, 500)
  b <- c(175, 1000, 1000)
  expect_equal(p_flat(sp, a, b), flat_oracle(sp, log(a), log(b)))
  expect_identical(p_flat(sp, 500, c(675, 1000)), p_flat(sp, c(500, 500), c(675, 1000)))
  # beyond the data the curve is flat by construction: left out, and said so
  expect_warning(out <- p_flat(sp, c(10, 2000, 1), c(1000, 3000, 50)),
                 "^a, b: 3 interval\\(s\\) reach beyond \\[4.554, 6.908\\] of log\\(conc\\)")
  expect_equal(out[1], p_flat(sp, 95, 1000))
  expect_identical(out[2:3], c(NA_real_, NA_real_))
  bad <- list(list(quote(p_flat(sp, 200, 100)), "^a, b: every interval needs a < b"),
              list(quote(p_flat(sp, c(1, 2), 3:5)), "^a, b: lengths differ"),
              list(quote(p_flat(sp, NA, 3)), "^a: must be finite numbers"),
              list(quote(suppressWarnings(p_flat(sp, -1, 3))), "^a, b: 1 end\\(s\\) give no finite value of log\\(conc\\)"),
              list(quote(p_flat(sp, 1, "b")), "^b: must be finite numbers"),
              list(quote(p_flat(d, 1, 2)), "^fit: must be a monofit fit"))
  for (case in bad) expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
})

test_that("plot() shades only stretches that are flat all together", {
  pdf(NULL)
  on.exit(dev.off())
  # the line: each stretch alone looks flat, so most would be shaded one by
  # one; together only a few can be
  out <- plot(line_fit)
  s <- out$shaded
  joint <- mean(apply(abs(curve_at(line_fit, s$to) - curve_at(line_fit, s$from)) < 1e-12,
                      1, all))
  expect_equal(unique(s$p_joint), joint)
  expect_gte(joint, 0.5)
  expect_lt(sum(s$to - s$from), 0.5)
  # flat, then rising: the flat half is shaded, the rise is not
  set.seed(4)
  x <- sort(runif(120))
  y <- ifelse(x < 0.5, 0, 2 * (x - 0.5)) + rnorm(120, sd = 0.1)
  fit <- monofit(x, y, basis = "step", M = 12, iter = 1000, seed = 2,
                 progress = FALSE)
  s <- plot(fit, flat_level = 0.5)$shaded
  covered <- function(lo, hi) sum(pmax(0, pmin(s$to, hi) - pmax(s$from, lo)))
  expect_gt(covered(0, 0.45) / 0.45, 0.5)
  expect_lt(covered(0.6, 1), 0.1)
})

test_that("step intervals between training x cover the rise still to come", {
  # held-out points of two of R's data sets, every other row fitted
  cases <- list(list(data = women, formula = weight ~ height),
                list(data = pressure, formula = pressure ~ temperature))
  for (case in cases) {
    n <- nrow(case$data)
    train <- case$data[seq(1, n, 2), ]
    test <- case$data[seq(2, n - 1, 2), ]
    fit <- monofit(case$formula, train, basis = "step", iter = 1000, seed = 1,
                   progress = FALSE)
    y <- test[[all.vars(case$formula)[1]]]
    p <- predict(fit, test, interval = "prediction")
    expect_gt(mean(p[, "lwr"] <= y & y <= p[, "upr"]), 0.85)
    # the limits are the left neighbour's lower one and the right one's upper
    cr <- predict(fit, test, interval = "credible")
    nb <- predict(fit, interval = "credible")
    i <- findInterval(test[[all.vars(case$formula)[2]]], fit$x)
    expect_equal(unname(cr[, "lwr"]), unname(nb[i, "lwr"]))
    expect_equal(unname(cr[, "upr"]), unname(nb[i + 1, "upr"]))
    expect_equal(unname(cr[, "fit"]), unname(nb[i, "fit"]))
    # and summary(at =) reads its limits the same way
    at <- test[[all.vars(case$formula)[2]]][1:3]
    s <- suppressWarnings(summary(fit, at = at))$curve
    expect_equal(unname(s[, c("mean", "lower", "upper")]), unname(cr[1:3, ]))
  }
})

test_that("p_flat() of a fit of mono() terms asks about one term, on its variable's scale", {
  skip_if_not_installed("rstantools")
  set.seed(6)
  d <- data.frame(x = runif(80), u = runif(80), z = rnorm(80))
  d$y <- 2 * pmax(d$x - 0.5, 0) - d$u + 0.3 * d$z + rnorm(80, sd = 0.2)
  d$b <- rbinom(80, 1, pnorm(2 * pmax(d$x - 0.5, 0) - 0.5))
  fits <- list(two = monofit(y ~ mono(x) + mono(u, "decreasing") + z, data = d,
                             iter = 1000, seed = 1, progress = FALSE),
               probit = monofit(b ~ x, data = d, family = binomial("probit"),
                                iter = 1000, seed = 1, progress = FALSE))
  a <- c(0.1, 0.1, 0.6)
  b <- c(0.4, 0.9, 0.9)
  for (nm in names(fits)) {
    fit <- fits[[nm]]
    p <- if (nm == "two") p_flat(fit, a, b, term = "x") else p_flat(fit, a, b)
    # a monotone term is flat over [a, b] in a draw exactly when the linear
    # predictor, the rest held, is the same at both ends
    eta <- function(x) rstantools::posterior_linpred(
      fit, newdata = data.frame(x = x, u = 0.5, z = 0))
    same <- abs(eta(b) - eta(a)) < 1e-10
    expect_equal(p, colMeans(same), label = nm)
  }
  expect_true(p[1] > 0.2 && p[3] < 0.05)
  expect_identical(p_flat(fits$two, 0.2, 0.8, term = "mono(u)"),
                   p_flat(fits$two, 0.2, 0.8, term = "u"))
  expect_error(p_flat(fits$two, 0.1, 0.4),
               "^term: the fit has 2 mono\\(\\) terms; name one of mono\\(x\\), mono\\(u\\)")
  expect_error(p_flat(fits$two, 0.1, 0.4, term = "z"), "^term: must name one of")
  expect_error(p_flat(fits$probit, 0.1, 0.4, term = 1), "^term: must name one of")
  expect_warning(p_flat(fits$probit, -1, 0.4), "^a, b: 1 interval\\(s\\) reach beyond .* of x")
  single <- monofit(y ~ x, data = d, iter = 200, seed = 1, progress = FALSE)
  expect_error(p_flat(single, 0.1, 0.4, term = "x"), "^term: only a fit of mono\\(\\) terms")
})
