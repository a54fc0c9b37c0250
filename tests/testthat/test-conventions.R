# The conventions of R's modelling functions: calls that update() reruns,
# abbreviated choices, padding by na.exclude, row names, a data frame piped in
# first, and errors that name the real cause.

conv_data <- local({
  set.seed(21)
  x <- sort(runif(40, 1, 10))
  data.frame(x = x, y = log(x) + rnorm(40, sd = 0.2),
             row.names = sprintf("r%02d", 1:40))
})

test_that("the call is monofit(...), which print() shows and update() and eval() rerun", {
  d <- conv_data
  fits <- list(
    formula = monofit(y ~ x, d, iter = 100, seed = 3, progress = FALSE),
    default = monofit(d$x, d$y, iter = 100, seed = 3, progress = FALSE),
    piped = d |> monofit(y ~ x, iter = 100, seed = 3, progress = FALSE))
  for (name in names(fits)) {
    fit <- fits[[name]]
    expect_identical(fit$call[[1]], quote(monofit), info = name)
    expect_identical(eval(fit$call)$draws, fit$draws, info = name)
    longer <- update(fit, iter = 200)
    expect_identical(longer$schedule$iter, 200L, info = name)
    expect_equal(longer$schedule$seed, 3, info = name)
    expect_output(print(fit), "^Call: monofit\\(", info = name)
  }
  # the pipe gives the fit of the formula method, bit for bit
  expect_identical(fits$piped$draws, fits$formula$draws)
  expect_identical(deparse(fits$piped$call[1:3]), "monofit(formula = y ~ x, data = d)")
  expect_error(monofit(d), "^formula: a data frame comes first only with a formula")
  expect_error(monofit(d, "y ~ x"), "^formula: ")
  expect_error(d |> monofit(y ~ x, data = d), "^data: is the data frame that comes first")
})

test_that("choices may be abbreviated as with match.arg", {
  d <- conv_data
  full <- monofit(y ~ x, d, direction = "decreasing", iter = 60, seed = 1,
                  progress = FALSE)
  short <- monofit(y ~ x, d, direction = "dec", iter = 60, seed = 1,
                   progress = FALSE)
  expect_identical(short$draws, full$draws)
  fit <- monofit(y ~ x, d, iter = 60, seed = 1, progress = FALSE)
  cases <- list(c("pred", "prediction"), c("conf", "credible"),
                c("confidence", "credible"), c("cred", "credible"),
                c("n", "none"))
  for (case in cases)
    expect_identical(predict(fit, d[1:5, ], interval = case[1]),
                     predict(fit, d[1:5, ], interval = case[2]), info = case[1])
  expect_error(predict(fit, interval = "c"), "^interval: must be one of")
  expect_error(monofit(y ~ x, d, basis = "s", method = "f", iter = 10, seed = 1,
                       progress = FALSE, M = 4)$basis$type, NA)
})

test_that("predict() honours se.fit and refuses what it does not do", {
  fit <- monofit(y ~ x, conv_data, iter = 200, seed = 2, progress = FALSE)
  p <- predict(fit, conv_data[c(3, 30), ], se.fit = TRUE)
  mu <- monofit:::curve_draws(fit, fit$design[c(3, 30), ])
  expect_equal(unname(p$se.fit), apply(mu, 2, sd))
  expect_identical(p$fit, predict(fit, conv_data[c(3, 30), ]))
  expect_equal(p$residual.scale, sigma(fit))
  expect_identical(names(p$fit), c("r03", "r30"))
  expect_error(predict(fit, type = "link"), "^type: only \"response\"")
  expect_error(predict(fit, sefit = TRUE), "^\\.\\.\\.: sefit is not an argument of predict\\(\\)")
  expect_error(predict(fit, se.fit = NA), "^se.fit: ")
})

test_that("na.exclude pads predict(), fitted() and residuals(); row names are kept", {
  d <- conv_data
  d$y[c(2, 7)] <- NA
  ex <- monofit(y ~ x, d, na.action = na.exclude, iter = 60, seed = 1,
                progress = FALSE)
  om <- monofit(y ~ x, d, iter = 60, seed = 1, progress = FALSE)
  for (f in list(predict, fitted, residuals)) {
    v <- f(ex)
    expect_identical(names(v), rownames(d))
    expect_true(all(is.na(v[c(2, 7)])) && !anyNA(v[-c(2, 7)]))
    expect_identical(f(om), v[-c(2, 7)])
  }
  band <- predict(ex, interval = "credible")
  expect_identical(dim(band), c(40L, 3L))
  expect_identical(rownames(band), rownames(d))
  lm_like <- lm(y ~ x, d, na.action = na.exclude)
  expect_identical(names(fitted(ex)), names(fitted(lm_like)))
})

test_that("dates, date-times and time differences are used as numbers of their class", {
  d <- conv_data
  day <- as.Date("2020-01-01") + round(d$x * 30)
  noon <- as.POSIXct("2020-03-01 12:00", tz = "UTC")
  cases <- list(
    Date = list(t = day, new = as.Date("2020-03-01"),
                num = as.numeric(as.Date("2020-03-01"))),
    POSIXct = list(t = as.POSIXct(day, tz = "UTC") + 3600, new = noon,
                   num = as.numeric(noon)),
    difftime = list(t = difftime(day, as.Date("2020-01-01"), units = "weeks"),
                    new = as.difftime(70, units = "days"), num = 10))
  pdf(NULL)
  on.exit(dev.off())
  for (name in names(cases)) {
    cs <- cases[[name]]
    dd <- data.frame(t = cs$t, y = d$y)
    fit <- monofit(y ~ t, dd, iter = 60, seed = 1, progress = FALSE)
    as_num <- monofit(y ~ t, transform(dd, t = as.numeric(t)), iter = 60, seed = 1,
                      progress = FALSE)
    expect_identical(fit$draws, as_num$draws, info = name)
    expect_equal(predict(fit, data.frame(t = cs$new)),
                 predict(as_num, data.frame(t = cs$num)), info = name)
    expect_equal(suppressWarnings(summary(fit, at = cs$new))$curve,
                 suppressWarnings(summary(as_num, at = cs$num))$curve,
                 ignore_attr = TRUE, info = name)
    expect_equal(p_flat(fit, min(cs$t), cs$new), p_flat(as_num, min(as.numeric(cs$t)), cs$num),
                 info = name)
    expect_error(predict(fit, data.frame(t = 3)),
                 sprintf("^newdata: t must be a %s, as the predictor of the fit is", name),
                 info = name)
    expect_silent(plot(fit))
  }
})

test_that("errors name the real cause", {
  d <- conv_data
  stamp <- as.Date("2020-01-01") + 0:39
  cases <- list(
    list(quote(monofit(y ~ x, d, subset = 1:2)), "^x, y: 2 observation\\(s\\); at least 3"),
    list(quote(monofit(y ~ x, transform(d, y = replace(y, 3:40, NA)))),
         "^x, y: 2 observation\\(s\\) after removing 38 with missing values"),
    list(quote(monofit(t ~ x, data.frame(t = stamp, x = d$x))),
         "^formula: the response t must be a numeric vector, not a Date; use as.numeric"),
    list(quote(monofit(d$x > 5, d$y)), "^x: must be a numeric vector, not logical; use as.numeric"),
    list(quote(monofit(y ~ o, data.frame(y = d$y, o = factor(rep(1:4, 10), ordered = TRUE)))),
         "^formula: the predictor o must be a numeric vector, not an ordered factor; use as.integer"),
    list(quote(monofit(ok ~ x, data.frame(ok = d$y > 1, x = d$x))),
         "^formula: the response ok must be a numeric vector, not logical"))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
  fit <- monofit(y ~ x, d, iter = 60, seed = 1, progress = FALSE)
  expect_error(predict(fit, data.frame(x = letters[1:3])),
               "^newdata: x must be a numeric vector, not character")
  raw <- monofit(d$x, d$y, iter = 60, seed = 1, progress = FALSE)
  expect_error(predict(raw, c("1", "2")), "^newdata: x must be a numeric vector, not character")
})
