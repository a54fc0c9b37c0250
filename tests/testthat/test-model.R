# The general model: mono() terms, covariates, weights, offset and shapes,
# from the formula to the methods of the fit.

model_data <- local({
  set.seed(31)
  n <- 60
  d <- data.frame(x = runif(n), u = runif(n), z = rnorm(n),
                  f = factor(rep(c("a", "b", "c"), length.out = n)),
                  o = runif(n), w = rep(c(0.5, 1, 2), length.out = n))
  d$y <- pmin(2 * d$x, 1) - d$u^2 + 0.3 * d$z + c(0, 0.5, -0.5)[d$f] +
    rnorm(n, 0, 0.2 / sqrt(d$w))
  d
})

# A short fit; its arguments reach monofit() unevaluated, so that weights
# are looked up in the data as lm() does.
quick <- function(formula, ..., data = model_data) {
  cl <- match.call()
  cl[[1L]] <- quote(monofit)
  cl$data <- data
  cl[c("iter", "seed", "progress")] <- list(300, 3, FALSE)
  eval(cl, parent.frame())
}

model_fixture <- quick(y ~ mono(x) + mono(u, "decreasing") + z + f, weights = w)

test_that("y ~ mono(x) is the one-curve fit bit for bit; the model picks the sampler", {
  a <- quick(y ~ x)
  expect_identical(quick(y ~ mono(x))$draws, a$draws)
  expect_identical(quick(I(-y) ~ mono(x, "decreasing"))$draws$coef, -a$draws$coef)
  expect_identical(quick(y ~ x, direction = "decreasing")$draws,
                   quick(y ~ mono(x, direction = "decreasing"))$draws)
  expect_identical(quick(y ~ monofit::mono(x) + z)$draws, quick(y ~ mono(x) + z)$draws)
  expect_identical(quick(y ~ mono(x, "dec", shape = "conc"))$mono[[1]][c("direction", "shape")],
                   list(direction = "decreasing", shape = "concave"))
  cases <- list(
    list(quote(quick(y ~ x)), "fast", "monofit"),
    list(quote(quick(y ~ x, method = "exact")), "exact", "monofit"),
    list(quote(quick(y ~ x, method = "fast")), "fast", "monofit"),
    list(quote(quick(y ~ x, weights = w)), "fast", "monofit_model"),
    list(quote(quick(y ~ mono(x) + z)), "fast", "monofit_model"),
    list(quote(quick(y ~ mono(x) + offset(o))), "fast", "monofit_model"),
    list(quote(quick(y ~ mono(x, shape = "concave"))), "fast", "monofit_model"))
  for (case in cases) {
    fit <- eval(case[[1]])
    info <- deparse(case[[1]])
    expect_identical(fit$schedule$method, case[[2]], info = info)
    expect_identical(class(fit)[1], case[[3]], info = info)
  }
  # monofit()'s own basis options are the defaults of every mono() term
  fit <- quick(y ~ mono(x) + mono(u, basis = "bernstein", M = 4), basis = "step", M = 5)
  expect_identical(fit$mono[[1]]$spec$type, "step")
  expect_identical(fit$mono[[1]]$spec$M, 5L)
  expect_identical(fit$mono[[2]]$spec[c("type", "M")], list(type = "bernstein", M = 4L))
})

test_that("the design: centred terms, treatment contrasts, an offset, signs by direction", {
  fit <- model_fixture
  X <- fit$design
  expect_identical(colnames(X)[fit$term == 0L], c("z", "fb", "fc"))
  expect_equal(unname(X[, c("fb", "fc")]),
               unname(model.matrix(~ f, model_data)[, -1]))
  # the sampler's columns are centred over the data; a decreasing term's
  # columns rise and its coefficients are <= 0
  expect_equal(fit$scaling$col_means, colMeans(X))
  down <- fit$mono[["mono(u)"]]$cols
  expect_true(all(fit$draws$coef[, down] <= 0))
  expect_true(all(fit$draws$coef[, fit$mono[["mono(x)"]]$cols] >= 0))
  # the intercept is the fit with every term at its lower boundary, every
  # covariate at 0: fitted values are alpha + X beta
  expect_equal(unname(fitted(fit)), drop(mean(fit$draws$alpha) + X %*% colMeans(fit$draws$coef)))
  # interactions among ordinary terms, a character variable as a factor
  inter <- quick(y ~ mono(x) + z * s, data = transform(model_data, s = as.character(f)))
  expect_identical(colnames(inter$design)[inter$term == 0L],
                   c("z", "sb", "sc", "z:sb", "z:sc"))
  one <- data.frame(x = 0.5, z = 2, s = "c", stringsAsFactors = FALSE)
  b <- colMeans(inter$draws$coef)
  expect_equal(unname(predict(inter, one)),
               mean(inter$draws$alpha) + sum(b[inter$mono[[1]]$cols] *
                 monofit:::basis_matrix(inter$mono[[1]]$spec, 0.5)) +
                 2 * b[["z"]] + b[["sc"]] + 2 * b[["z:sc"]])
  # an offset is y's known part: the same draws as y less the offset
  with_offset <- quick(y ~ mono(x) + z + offset(o))
  without <- quick(I(y - o) ~ mono(x) + z)
  expect_identical(with_offset$draws, without$draws)
  expect_equal(fitted(with_offset), fitted(without) + model_data$o)
  expect_equal(predict(with_offset, model_data), fitted(with_offset))
})

test_that("weights: zero weights drop their rows; the rest weigh in variances, residuals and logLik", {
  wt <- model_data$w
  wt[c(2, 7, 30)] <- 0
  full <- quick(y ~ mono(x) + z, weights = wt)
  part <- quick(y ~ mono(x) + z, weights = w, data = model_data[wt > 0, ])
  expect_identical(full$draws, part$draws)
  expect_identical(nobs(full), 57L)
  expect_length(fitted(full), 60)
  expect_equal(fitted(full)[wt > 0], fitted(part))
  expect_equal(residuals(full, type = "pearson"), residuals(full) * sqrt(wt))
  expect_equal(residuals(full), model_data$y - fitted(full))
  ll <- logLik(full)
  s2 <- mean(full$draws$sigma^2)
  expect_equal(as.numeric(ll), sum(dnorm(part$y, fitted(part), sqrt(s2 / wt[wt > 0]),
                                         log = TRUE)))
  expect_identical(attr(ll, "nobs"), 57L)
  # the stored deviances are those of the weighted model, per draw
  d <- full$draws
  keep <- wt > 0
  dev <- vapply(seq_along(d$alpha), function(s)
    -2 * sum(dnorm(model_data$y[keep], d$alpha[s] + full$design[keep, ] %*% d$coef[s, ],
                   d$sigma[s] / sqrt(wt[keep]), log = TRUE)), 1)
  expect_equal(d$deviance, dev, tolerance = 1e-8)
})

test_that("predict needs every variable of the formula and rebuilds the fit's design", {
  fit <- model_fixture
  expect_equal(predict(fit, model_data), fitted(fit))
  nd <- model_data[1:4, ]
  nd$z[2] <- NA
  nd$x[3] <- 5    # past the data a monotone term stays at its end value
  p <- predict(fit, nd, interval = "credible")
  expect_true(all(is.na(p[2, ])))
  expect_equal(p[3, "fit"], unname(predict(fit, transform(nd[3, ], x = max(model_data$x)))))
  expect_true(all(p[-2, "lwr"] <= p[-2, "fit"] & p[-2, "fit"] <= p[-2, "upr"]))
  pr <- predict(fit, nd, interval = "prediction")
  expect_true(all(pr[-2, "lwr"] < p[-2, "lwr"]))
  bad <- list(
    list(quote(predict(fit, model_data[, c("x", "u", "f")])), "^newdata: .*'z'"),
    list(quote(predict(fit, transform(model_data, f = "d"))), "^newdata: .*new level"),
    list(quote(predict(fit, 1:3)), "^newdata: must be a data frame"))
  for (case in bad) expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
})

test_that("summary and print report each covariate and, per term, its curve, stretches and P(constant)", {
  fit <- model_fixture
  # (short chains: summary() warns of their effective sample sizes)
  s <- suppressWarnings(summary(fit, at = list(x = c(0.2, 0.8), "mono(u)" = 0.5)))
  expect_identical(rownames(s$parameters), c("(Intercept)", "sigma", "z", "fb", "fc"))
  expect_equal(unname(s$parameters["z", c("mean", "sd")]),
               c(mean(fit$draws$coef[, "z"]), sd(fit$draws$coef[, "z"])))
  # a partial effect is centred over the data
  B <- monofit:::basis_matrix(fit$mono[[1]]$spec, c(0.2, 0.8))
  cols <- fit$mono[[1]]$cols
  f <- fit$draws$coef[, cols] %*% t(sweep(B, 2, colMeans(fit$design[, cols])))
  expect_equal(unname(s$terms[["mono(x)"]]$curve[, "mean"]), colMeans(f))
  expect_identical(s$terms[["mono(u)"]]$at, 0.5)
  st <- s$terms[["mono(x)"]]$stretches
  expect_identical(names(st), c("from", "to", "p_flat"))
  # the stretches run between the basis's change points across the data
  expect_equal(c(st$from[1], st$to[nrow(st)]), range(model_data$x))
  expect_identical(st$to[-nrow(st)], st$from[-1])
  expect_output(print(s), "P\\(term constant\\)")
  expect_output(print(fit), "mono\\(u\\): decreasing monotone")
  # the truth is never constant in u
  expect_identical(s$terms[["mono(u)"]]$p_constant, 0)
  # a term of pure noise is often exactly constant
  noise <- transform(model_data, v = runif(60))
  expect_gt(suppressWarnings(summary(quick(y ~ mono(x) + mono(v), data = noise)))$terms[["mono(v)"]]$p_constant,
            0.1)
  expect_error(summary(fit, at = 0.5), "^at: give a list naming the terms")
  # every draw reaches coda and posterior, one slab variance per term
  dr <- posterior::as_draws(fit)
  expect_true(all(c("z", "slab_var[mono(x)]", "zero_prob[mono(u)]") %in%
                    posterior::variables(dr)))
  expect_equal(as.numeric(posterior::extract_variable(dr, "slab_var[mono(u)]")),
               fit$draws$slab_var[, "mono(u)"])
  expect_identical(update(fit, iter = 100)$schedule$iter, 100L)
})

test_that("every draw of a shaped term has its shape, inside the data and past it", {
  g <- seq(-0.5, 1.5, length.out = 121)
  cases <- expand.grid(shape = c("monotone", "convex", "concave"),
                       direction = c("increasing", "decreasing"),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    sh <- cases$shape[i]
    dir <- cases$direction[i]
    sgn <- if (dir == "increasing") 1 else -1
    d <- transform(model_data, y = sgn * x^(if (sh == "concave") 0.5 else 2) +
                     rnorm(60, 0, 0.1))
    fit <- quick(y ~ mono(x, direction = dir, shape = sh) + z, data = d)
    f <- monofit:::partial_draws(fit, 1, g)
    info <- paste(dir, sh)
    expect_true(all(sgn * apply(f, 1, diff) >= -1e-10), info = info)
    if (sh != "monotone") {
      curv <- if (sh == "convex") 1 else -1
      expect_true(all(curv * apply(f, 1, diff, differences = 2) >= -1e-10), info = info)
    }
  }
})

test_that("a convex term is exactly straight where the truth is", {
  set.seed(5)
  d <- data.frame(x = sort(runif(120)))
  d$y <- d$x + 4 * pmax(d$x - 0.6, 0)^2 + rnorm(120, 0, 0.05)
  fit <- monofit(y ~ mono(x, shape = "convex", M = 8), data = d, weights = rep(1, 120),
                 iter = 1000, seed = 1, progress = FALSE)
  st <- suppressWarnings(summary(fit))$terms[[1]]$stretches
  expect_identical(names(st)[3], "p_linear")
  expect_gt(mean(st$p_linear[st$from > 0.2 & st$to < 0.4]), 0.5)
  expect_lt(max(st$p_linear[st$from > 0.6]), 0.05)
})

test_that("plot draws one panel per term, or the chosen ones, or the curve of a lone term", {
  fit <- model_fixture
  pdf(NULL)
  on.exit(dev.off())
  out <- plot(fit)
  expect_identical(names(out), c("mono(x)", "mono(u)"))
  expect_identical(names(out[[1]]$curve), c("x", "fit", "lwr", "upr"))
  expect_identical(names(plot(fit, terms = "u")), "mono(u)")
  expect_identical(names(plot(fit, terms = 2)), "mono(u)")
  expect_error(plot(fit, terms = "nope"), "^terms: must name")
  lone <- quick(y ~ x, weights = w)
  curve <- plot(lone)[[1]]$curve
  expect_equal(curve$fit, unname(predict(lone, data.frame(x = curve$x))))
  xy <- monofit(model_data$x, model_data$y, weights = model_data$w, iter = 300,
                seed = 3, progress = FALSE)
  expect_equal(unname(predict(xy, c(0.2, 0.7))), unname(predict(lone, data.frame(x = c(0.2, 0.7)))))
})

test_that("every malformed term or covariate is an error naming it", {
  d <- transform(model_data, k = 3, s = as.character(f))
  wrong <- rep(1, 3)
  cases <- list(
    list(quote(quick(y ~ mono(f), data = d)), "^formula: mono\\(f\\) is of a factor"),
    list(quote(quick(y ~ mono(s), data = d)), "^formula: mono\\(s\\) is of a character"),
    list(quote(quick(y ~ mono(k), data = d)), "^formula: mono\\(k\\) is constant"),
    list(quote(quick(y ~ mono(mono(x)), data = d)), "^formula: mono\\(mono\\(x\\)\\) nests"),
    list(quote(quick(y ~ mono(x):z, data = d)), "^formula: mono\\(x\\) cannot be part of the interaction mono\\(x\\):z"),
    list(quote(quick(y ~ mono(x) * f, data = d)), "^formula: mono\\(x\\) cannot be part of the interaction"),
    list(quote(quick(y ~ log(mono(x)), data = d)), "^formula: log\\(mono\\(x\\)\\): a mono\\(\\) term must stand alone"),
    list(quote(quick(mono(y) ~ x, data = d)), "^formula: mono\\(\\) belongs on the right-hand side"),
    list(quote(quick(y ~ mono(x) + x, data = d)), "^formula: the covariate x is collinear"),
    list(quote(quick(y ~ mono(x) + k, data = d)), "^formula: the covariate k is constant"),
    list(quote(quick(y ~ mono(x) + z + I(2 * z), data = d)), "^formula: the covariate I\\(2 \\* z\\) is collinear"),
    list(quote(quick(y ~ mono(x) + mono(x, "decreasing"), data = d)), "^formula: mono\\(x\\) overlaps an earlier"),
    list(quote(quick(y ~ mono(x) + f, data = d[d$f == "a", ])), "^formula: the factor f has a single level"),
    list(quote(quick(y ~ mono(x, direction = "up"), data = d)), "^formula: mono\\(x\\) direction must be one of"),
    list(quote(quick(y ~ mono(x, shape = "wavy"), data = d)), "^formula: mono\\(x\\) shape must be one of"),
    list(quote(quick(y ~ mono(x, M = 1000), data = d)), "^formula: mono\\(x\\), M: at most 60"),
    list(quote(quick(y ~ mono(x, shape = "convex", M = 3), data = d)), "^formula: mono\\(x\\), M: a convex term needs at least 4"),
    list(quote(quick(y ~ mono(x, basis = "step", shape = "convex"), data = d)), "^formula: mono\\(x\\), basis: a convex term needs the \"ispline\""),
    list(quote(quick(y ~ mono(x) + z, data = transform(d, z = replace(z, 1, Inf)))), "^formula: the covariate z has values that are not finite"),
    list(quote(quick(y ~ mono(x) + offset(replace(o, 1, Inf)), data = d)), "^formula: the offset has 1 value"),
    list(quote(quick(y ~ x + z, data = d)), "^formula: must be of the form y ~ x.*mono\\(\\)"),
    list(quote(quick(y ~ mono(x), data = d, weights = wrong)), "^weights: must have one value per observation, not 3"),
    list(quote(quick(y ~ mono(x), data = d, weights = -w)), "^weights: 60 negative"),
    list(quote(quick(y ~ mono(x), data = d, weights = w * Inf)), "^weights: 60 infinite"),
    list(quote(quick(y ~ mono(x), data = d, weights = 0 * w)), "^weights: are all zero"),
    list(quote(quick(y ~ mono(x), data = d, weights = s)), "^weights: must be a numeric vector"),
    list(quote(monofit(d$x, d$y, weights = 1:3)), "^weights: must be a numeric vector of one value per observation \\(60\\)"),
    list(quote(quick(y ~ mono(x), data = d, weights = replace(w, 1:58, 0))), "^x, y: 2 observation\\(s\\) after removing 58 with zero weights"),
    list(quote(quick(y ~ mono(x) + z, data = d, method = "exact")), "^method: the exact sampler cannot fit the covariate z; use method = \"fast\""),
    list(quote(quick(y ~ mono(x) + mono(u), data = d, method = "exact")), "^method: .*more than one mono\\(\\) term \\(mono\\(u\\)\\)"),
    list(quote(quick(y ~ mono(x, shape = "convex"), data = d, method = "exact")), "^method: .*the convex shape of mono\\(x\\)"),
    list(quote(quick(y ~ x, data = d, weights = w, method = "exact")), "^method: .*weights"),
    list(quote(quick(y ~ x + offset(o), data = d, method = "exact")), "^method: .*an offset"),
    list(quote(quick(y ~ mono(x) + z, data = d, init = list(coef = 1))), "^init: coef must be 9 finite"),
    list(quote(quick(y ~ mono(x) + mono(u), data = d, init = list(zero_prob = c(0.5, 2)))), "^init: zero_prob must lie in"),
    list(quote(quick(y ~ mono(x) + mono(u, "decreasing"), data = d, init = list(coef = rep(1, 16)))), "^init: coef must be <= 0 for a decreasing"),
    list(quote(quick(y ~ mono(x) + z, data = d, prior = list(coef_var = 0))), "^coef_var: must be positive"))
  set.seed(1)
  before <- .Random.seed
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]])[1])
    expect_identical(.Random.seed, before, info = deparse(case[[1]])[1])
  }
})

test_that("the exact sampler's entry checks every field it reads", {
  X <- matrix(seq(0, 1, length.out = 20), 20, 1)
  init <- list(coef = 0.1, slab_var = 1, zero_prob = 0.5, intercept = 0)
  prior <- unclass(monofit_prior())
  run <- function(init, prior)
    monofit:::isogibbs_run(sin(1:20), X, 10, 1, 0, init, prior)
  expect_error(run(init[-2], prior), "^init: slab_var must be 1 number")
  expect_error(run(replace(init, "coef", list(c(1, 2))), prior), "^init: coef must be 1 number")
  expect_error(run(init, prior[-3]), "^prior: noise_shape is missing")
  expect_error(run(init, replace(prior, "slab_rate", NA)), "^prior: slab_rate must be a single finite number")
})

test_that("the draws' accessors (linpred, log_lik, loo, tidiers, autoplot) see every term, the offset and the weights", {
  skip_if_not_installed("rstantools")
  skip_if_not_installed("loo")
  wt <- replace(model_data$w, 5, 0)
  fit <- quick(y ~ mono(x) + mono(u, "decreasing") + z + offset(o), weights = wt)
  keep <- wt > 0
  eta <- rstantools::posterior_linpred(fit)
  expect_identical(dim(eta), c(length(fit$draws$alpha), 59L))
  expect_equal(colMeans(eta), unname(fitted(fit)[keep]))
  nd <- model_data[c(2, 9), ]
  expect_equal(colMeans(rstantools::posterior_linpred(fit, newdata = nd)),
               unname(predict(fit, nd)))
  ll <- rstantools::log_lik(fit)
  s <- 7
  expect_equal(ll[s, ], dnorm(model_data$y[keep], eta[s, ],
                              fit$draws$sigma[s] / sqrt(wt[keep]), log = TRUE))
  # (short chains: loo and summary() warn of them)
  expect_identical(dim(suppressWarnings(loo::loo(fit))$pointwise), c(59L, 5L))
  skip_if_not_installed("generics")
  td <- suppressWarnings(generics::tidy(fit, effects = c("fixed", "curve")))
  expect_identical(unique(td$term[td$effect == "curve"]), c("mono(x)", "mono(u)"))
  expect_true(all(c("z", "sigma") %in% td$term[td$effect == "fixed"]))
  aug <- generics::augment(fit)
  expect_equal(aug$.fitted, unname(fitted(fit)[keep]))
  skip_if_not_installed("ggplot2")
  g <- ggplot2::autoplot(fit)
  expect_s3_class(g, "ggplot")
  expect_identical(sort(as.character(unique(g$layers[[length(g$layers)]]$data$term))),
                   sort(c("mono(x)", "mono(u)")))
})
