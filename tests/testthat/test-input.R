# Every bad input stops in R with a message naming the argument, before the
# native sampler sees it.

test_that("bad input gives a clear error naming the argument", {
  x <- seq(0, 1, length.out = 20)
  y <- x + sin(7 * x) / 10
  d <- data.frame(x = x, y = y, z = rev(x))
  with_na <- replace(y, 3, NA)
  long <- 21474836L
  xl <- seq(0, 1, length.out = 200)
  yl <- sqrt(xl)
  cases <- list(
    list("NA with na.fail", quote(monofit(x, with_na, na.action = na.fail)), "^na\\.action:"),
    list("NaN with na.fail", quote(monofit(replace(x, 2, NaN), y, na.action = na.fail)), "^na\\.action:"),
    list("NA in formula data, na.fail", quote(monofit(y ~ x, data = transform(d, y = with_na), na.action = na.fail)), "^na\\.action:"),
    list("infinite x", quote(monofit(replace(x, 4, Inf), y)), "^x: 1 infinite"),
    list("infinite y", quote(monofit(x, replace(y, 5, -Inf))), "^y: 1 infinite"),
    list("two observations", quote(monofit(1:2, c(1, 2))), "^x, y: 2 observation.*at least 3"),
    list("three left after NA", quote(monofit(c(1, 2, 3, 4), c(1, NA, 2, NA))), "^x, y: 2 observation.*at least 3"),
    list("constant x", quote(monofit(rep(1, 10), 1:10)), "^x: is constant"),
    list("x not numeric", quote(monofit(letters[1:5], 1:5)), "^x: must be a numeric"),
    list("y not numeric", quote(monofit(1:5, letters[1:5])), "^y: must be a numeric"),
    list("lengths differ", quote(monofit(1:5, 1:6)), "^x, y: lengths differ"),
    list("y missing", quote(monofit(1:5)), "^y: is missing"),
    list("two predictors", quote(monofit(y ~ x + z, data = d)), "^formula:"),
    list("no intercept", quote(monofit(y ~ x - 1, data = d)), "^formula: the intercept"),
    list("factor predictor", quote(monofit(y ~ f, data = transform(d, f = factor(x > 0.5)))), "^formula: the predictor"),
    list("step column of zeros", quote(monofit(x, y, basis = "step", knots = c(0.5, 2))), "^knots: basis column 2 is zero"),
    list("step column constant", quote(monofit(x, y, basis = "step", knots = c(0, 0.5))), "^knots: basis column 1 is constant"),
    list("ispline column of zeros", quote(monofit(x, y, boundary = c(0, 100), knots = c(50, 80))), "^knots: basis column .* is zero"),
    list("boundary inside the data", quote(monofit(x, y, boundary = c(0.2, 1))), "^boundary: .*must cover"),
    list("knots unsorted", quote(monofit(x, y, knots = c(0.6, 0.3))), "^knots: must be strictly increasing"),
    list("ispline with M = 2", quote(monofit(x, y, M = 2)), "^M: the ispline basis needs at least 3"),
    list("too many steps", quote(monofit(x, y, basis = "step", M = 20)), "^M: the step basis allows at most 19"),
    list("thin 0", quote(monofit(x, y, thin = 0)), "^thin: must be at least 1"),
    list("thin fractional", quote(monofit(x, y, thin = 1.5)), "^thin: must be a single whole number"),
    list("iter 0", quote(monofit(x, y, iter = 0)), "^iter: must be at least 1"),
    list("iter NA", quote(monofit(x, y, iter = NA)), "^iter: must be a single whole number"),
    list("iter past the bar's limit", quote(monofit(x, y, iter = long + 1)), "^iter: at most 21474836"),
    list("burnin negative", quote(monofit(x, y, burnin = -1)), "^burnin: must be at least 0"),
    list("burnin stores nothing", quote(monofit(x, y, iter = 100, burnin = 100)), "^iter, burnin, thin: .*store no draw"),
    list("thin stores nothing", quote(monofit(x, y, iter = 100, burnin = 0, thin = 101)), "^iter, burnin, thin: .*store no draw"),
    list("more values than .C returns", quote(monofit(xl, yl, basis = "bernstein", M = 101, iter = long, burnin = 0)), "^iter, thin: .*2\\^31 - 1"),
    list("chains 0", quote(monofit(x, y, chains = 0)), "^chains: must be at least 1"),
    list("cores 0", quote(monofit(x, y, cores = 0)), "^cores: must be"),
    list("seed text", quote(monofit(x, y, seed = "a")), "^seed:"),
    list("progress NA", quote(monofit(x, y, progress = NA)), "^progress:"),
    list("direction unknown", quote(monofit(x, y, direction = "up")), "^direction: must be one of"),
    list("basis unknown", quote(monofit(x, y, basis = "cubic")), "^basis: must be one of"),
    list("method unknown", quote(monofit(x, y, method = "quick")), "^method: must be one of"),
    list("prior noise_rate 0", quote(monofit(x, y, prior = monofit_prior(noise_rate = 0))), "^noise_rate: must be positive"),
    list("prior noise_shape negative", quote(monofit_prior(noise_shape = -1)), "^noise_shape: must be positive"),
    list("prior slab_rate NA", quote(monofit_prior(slab_rate = NA)), "^slab_rate: must be a single finite"),
    list("prior slab_shape 0", quote(monofit_prior(slab_shape = 0)), "^slab_shape: must be positive"),
    list("prior intercept_var Inf", quote(monofit_prior(intercept_var = Inf)), "^intercept_var: must be a single finite"),
    list("prior zero_prob_a 0", quote(monofit_prior(zero_prob_a = 0)), "^zero_prob_a: must be positive"),
    list("prior zero_prob_b negative", quote(monofit(x, y, prior = list(zero_prob_b = -2))), "^zero_prob_b: must be positive"),
    list("prior unknown entry", quote(monofit(x, y, prior = list(tau = 1))), "^prior: unknown entries tau"),
    list("init negative coef", quote(monofit(x, y, M = 4, init = list(coef = c(1, -1, 0, 0)))), "^init: coef must be >= 0"),
    list("init positive coef, decreasing", quote(monofit(x, y, M = 4, direction = "decreasing", init = list(coef = c(1, 0, 0, 0)))), "^init: coef must be <= 0"),
    list("init coef length", quote(monofit(x, y, M = 4, init = list(coef = 1))), "^init: coef must be 4"),
    list("init unknown entry", quote(monofit(x, y, init = list(sigma = 1))), "^init: unknown entries sigma"),
    list("init zero_prob above 1", quote(monofit(x, y, init = list(zero_prob = 2))), "^init: zero_prob must lie"),
    list("unknown argument", quote(monofit(x, y, iters = 10)), "^\\.\\.\\.: iters is not an argument"),
    list("weights text", quote(monofit(y ~ x, data = d, weights = rep("a", 20))), "^weights: must be a numeric vector"),
    list("weights too short", quote(monofit(y ~ x, data = d, weights = 1:3)), "^weights: must have one value per observation"),
    list("init from a function", quote(monofit(x, y, init = function(i) list(slab_var = -i))), "chain 1: init: slab_var must be positive")
  )
  # The free memory is known where /proc/meminfo is (Linux).
  if (!is.na(monofit:::available_memory()))
    cases <- c(cases, list(list("more memory than there is",
      quote(monofit(xl, yl, basis = "bernstein", M = 50, iter = long, burnin = 0,
                    chains = 1000)), "^chains, iter, thin, M: .*memory")))
  # A check that stops the call comes before the seed is drawn, so R's
  # generator does not move; only an init function fails inside a chain.
  set.seed(1)
  before <- .Random.seed
  for (case in cases) {
    expect_error(eval(case[[2]]), case[[3]], info = case[[1]])
    if (grepl("^chain", case[[3]])) before <- .Random.seed
    else expect_identical(.Random.seed, before, info = case[[1]])
  }
  fit <- monofit(x, y, iter = 50, seed = 1, chains = 1)
  bad_use <- list(
    list("predict level 1", quote(predict(fit, x, interval = "credible", level = 1)), "^level:"),
    list("predict interval", quote(predict(fit, x, interval = "both")), "^interval: must be one of"),
    list("predict newdata text", quote(predict(fit, "a")), "^newdata:"),
    list("summary at NA", quote(summary(fit, at = NA_real_)), "^at:"),
    list("plot flat_level 0", quote(plot(fit, flat_level = 0)), "^flat_level:")
  )
  for (case in bad_use) {
    expect_error(eval(case[[2]]), case[[3]], info = case[[1]])
  }
})

test_that("missing values are dropped by na.omit as in lm", {
  x <- c(1:10, NA)
  y <- c(sqrt(1:10), 3)
  fit <- monofit(x, y, iter = 50, seed = 1, chains = 1)
  expect_equal(nobs(fit), 10)
  ex <- monofit(y ~ x, data = data.frame(x, y), na.action = na.exclude,
                iter = 50, seed = 1, chains = 1)
  expect_length(fitted(ex), 11)
  expect_true(is.na(fitted(ex)[11]) && is.na(residuals(ex)[11]))
  expect_equal(unname(fitted(ex)[1:10]), unname(fitted(fit)))
})

test_that("a prior edited after monofit_prior() is checked where it is used", {
  x <- seq(0, 1, length.out = 20)
  y <- x + sin(7 * x) / 10
  edit <- function(name, value) {
    p <- monofit_prior()
    p[[name]] <- value
    p
  }
  emptied <- structure(list(), class = "monofit_prior")
  cases <- list(
    list(edit("noise_shape", -0.5), "^prior: noise_shape must be positive, not -0.5$"),
    list(edit("zero_prob_a", Inf), "^prior: zero_prob_a must be a single finite number$"),
    list(edit("noise_rate", numeric(0)), "^prior: noise_rate must be a single finite number$"),
    list(edit("slab_rate", "1"), "^prior: slab_rate must be a single finite number$"),
    list(edit("intercept_var", NULL), "^prior: intercept_var is missing$"),
    list(emptied, "^prior: intercept_mean is missing$"),
    list(c(monofit_prior(), tau = 1), "^prior: unknown entries tau$"))
  d <- list(y = y, X = cbind(x, x^2), init = list(coef = c(0.1, 0.1), slab_var = 1,
                                                  zero_prob = 0.5, intercept = 0))
  for (case in cases) {
    info <- paste(deparse(unclass(case[[1]])), collapse = "")
    expect_error(monofit(x, y, prior = case[[1]], iter = 20, seed = 1,
                         progress = FALSE), case[[2]], info = info)
    expect_error(monofit:::isogibbs_run(d$y, d$X, 10, 1, 0, d$init, case[[1]]),
                 case[[2]], info = info)
  }
  # A plain list may name some of the entries; the others keep their defaults.
  expect_identical(monofit:::as_prior(list(noise_rate = 0.5)),
                   monofit_prior(noise_rate = 0.5))
})
