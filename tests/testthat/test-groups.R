backends <- local_backends(testthat::teardown_env())

# Four curves of 30 points: two rising, one flat, one rising late.
group_data <- local({
  x <- seq(0, 1, length.out = 30)
  rise <- list(a = x, b = pmin(x, 0.5), c = 0 * x, d = pmax(x - 0.7, 0))
  do.call(rbind, lapply(names(rise), function(g)
    data.frame(id = g, x = x, y = 2 * rise[[g]] + 0.1 * sin(23 * x + nchar(g)))))
})

fit_groups <- function(data, ...)
  monofit_groups(y ~ x, data, id, iter = 200, chains = 2, seed = 5,
                 progress = FALSE, ...)

full <- fit_groups(group_data)

test_that("a group's fit is the same alone, among others, on every backend, and as monofit() with its seed", {
  for (name in names(backends)) {
    among <- fit_groups(group_data, cores = backends[[name]])
    expect_identical(lapply(as.list(among), bare_fit),
                     lapply(as.list(full), bare_fit), info = name)
    expect_identical(summary(among), summary(full), info = name)
    alone <- fit_groups(group_data[group_data$id == "c", ],
                        cores = backends[[name]])
    expect_identical(names(alone), "c", info = name)
    expect_identical(bare_fit(alone[["c"]]), bare_fit(full[["c"]]), info = name)
  }
  tab <- summary(full)
  for (k in seq_len(nrow(tab))) {
    direct <- monofit(y ~ x, group_data[group_data$id == tab$group[k], ],
                      iter = 200, chains = 2, seed = tab$seed[k], progress = FALSE)
    expect_identical(bare_fit(full[[k]]), bare_fit(direct), info = tab$group[k])
  }
})

test_that("the table holds each group's curve at the chosen points, P(constant) and convergence", {
  skip_if_not_installed("posterior")
  at <- c(0.1, 0.45, 0.9)
  g <- fit_groups(group_data, at = at)
  tab <- summary(g)
  expect_identical(names(tab), c("group", "n", "status", "seed", "alpha+f(0.1)",
                                 "alpha+f(0.45)", "alpha+f(0.9)", "p_constant", "rhat",
                                 "ess", "error"))
  expect_identical(tab$group, c("a", "b", "c", "d"))
  expect_identical(tab$n, rep(30L, 4))
  for (k in seq_len(nrow(tab))) {
    s <- suppressWarnings(summary(g[[k]], at = at))  # short chains
    expect_equal(unlist(tab[k, 5:7], use.names = FALSE), unname(s$curve[, "mean"]),
                 info = tab$group[k])
    expect_identical(tab$p_constant[k], s$p_constant, info = tab$group[k])
    # The convergence figures of the group's own summary(): the largest
    # rank-normalised R-hat and the smallest bulk or tail effective size,
    # as posterior computes them
    fig <- rbind(s$parameters, s$curve)
    expect_equal(tab$rhat[k], max(fig[, "rhat"]), info = tab$group[k])
    expect_equal(tab$ess[k], min(fig[, c("ess_bulk", "ess_tail")]), info = tab$group[k])
    d <- g[[k]]$draws
    q <- cbind(d$alpha, d$sigma, d$alpha + d$coef %*% t(monofit:::basis_matrix(g[[k]]$basis, at)))
    m <- lapply(1:5, function(j) matrix(q[, j], ncol = 2))
    expect_equal(tab$rhat[k], max(vapply(m, posterior::rhat, 1)),
                 tolerance = 1e-8, info = tab$group[k])
    expect_equal(tab$ess[k], min(vapply(m, function(v)
      min(posterior::ess_bulk(v), posterior::ess_tail(v)), 1)),
      tolerance = 1e-8, info = tab$group[k])
  }
  # The flat group is the one whose curve is most probably constant.
  expect_identical(tab$group[which.max(tab$p_constant)], "c")
})

test_that("a bad group gets an error entry and leaves the others' fits as they were", {
  good <- as.list(full)
  bad <- function(x, y) data.frame(id = "z", x = x, y = y)
  cases <- list(
    list(name = "constant x", rows = bad(rep(0.5, 10), 1:10), cores = 1L,
         error = "^x: is constant"),
    list(name = "two rows", rows = bad(1:2, 1:2), cores = backends$forked,
         error = "^x, y: 2 observation"),
    list(name = "infinite y", rows = bad(1:5, c(1:4, Inf)), cores = backends$psock,
         error = "^y: 1 infinite"),
    list(name = "all y missing", rows = bad(1:5, NA), cores = backends$multisession,
         error = "^x, y: 0 observation"))
  seen <- record_progress()
  for (case in cases) {
    expect_warning(
      g <- monofit_groups(y ~ x, rbind(group_data, case$rows), id, iter = 200,
                          chains = 2, seed = 5, cores = case$cores,
                          progress = TRUE),
      "^1 of 5 groups failed \\(the first, z: ")
    expect_identical(seen$messages[length(seen$messages)], "groups done: 5/5 (1 failed)",
                     info = case$name)
    tab <- summary(g)
    expect_identical(tab$status, c(rep("ok", 4), "error"), info = case$name)
    expect_match(tab$error[5], case$error, info = case$name)
    expect_true(all(is.na(tab$error[1:4])), info = case$name)
    expect_s3_class(g[["z"]], "monofit_error")
    expect_match(conditionMessage(g[["z"]]), case$error, info = case$name)
    expect_identical(lapply(as.list(g)[1:4], bare_fit), lapply(good, bare_fit),
                     info = case$name)
  }
})

test_that("the group is a column, its name or a vector; rows without a group are left out", {
  ref <- lapply(as.list(full), bare_fit)
  forms <- list(
    unquoted = function(d) monofit_groups(y ~ x, d, id, iter = 200, chains = 2,
                                          seed = 5, progress = FALSE),
    name = function(d) monofit_groups(y ~ x, d, "id", iter = 200, chains = 2,
                                      seed = 5, progress = FALSE),
    factor = function(d) monofit_groups(y ~ x, d, factor(d$id, c("a", "b", "q", "c", "d")),
                                        iter = 200, chains = 2, seed = 5,
                                        progress = FALSE))
  for (name in names(forms)) {
    g <- forms[[name]](group_data)
    expect_identical(lapply(as.list(g), bare_fit)[c("a", "b", "c", "d")], ref,
                     info = name)
  }
  holed <- group_data
  holed$id[c(3, 40)] <- NA
  expect_warning(g <- monofit_groups(y ~ x, holed, id, iter = 200, chains = 2,
                                     seed = 5, progress = FALSE),
                 "^group: 2 row\\(s\\) with a missing group are left out$")
  expect_identical(summary(g)$n, c(29L, 29L, 30L, 30L))
})

test_that("each group's call fits that group again where monofit_groups() was called", {
  holed <- group_data
  holed$id[3] <- NA
  ids <- holed$id
  data <- group_data[1:5, ] # a `data` of the caller's must not stand in
  calls <- list(
    column = quote(monofit_groups(y ~ x, holed, id, iter = 200, seed = 5,
                                  progress = FALSE)),
    name = quote(monofit_groups(y ~ x, holed, "id", iter = 200, seed = 5,
                                progress = FALSE)),
    vector = quote(monofit_groups(y ~ x, holed, ids, iter = 200, seed = 5,
                                  progress = FALSE)))
  for (name in names(calls)) {
    g <- suppressWarnings(eval(calls[[name]]))
    for (k in names(g))
      expect_identical(bare_fit(eval(g[[k]]$call)), bare_fit(g[[k]]),
                       info = paste(name, k))
  }
  expect_identical(paste(deparse(g[["b"]]$call, width.cutoff = 500), collapse = ""),
                   sprintf('monofit(y ~ x, data = subset(holed, ids == "b"), iter = 200, seed = %dL)',
                           summary(g)$seed[2]))
  longer <- update(g[["a"]], iter = 400, progress = FALSE)
  expect_identical(nobs(longer), 29L)
  expect_identical(longer$schedule$iter, 400L)
  expect_identical(longer$schedule$seed, g[["a"]]$schedule$seed)
})

test_that("bad arguments are refused with the argument's name", {
  d <- group_data
  cases <- list(
    list(call = quote(monofit_groups(y ~ x, d)), error = "^group: is missing"),
    list(call = quote(monofit_groups(y ~ x, d, "nope")),
         error = "^group: \"nope\" is not a column of data$"),
    list(call = quote(monofit_groups(y ~ x, d, 1:3)),
         error = "^group: must be a column of data or a vector of 120 values"),
    list(call = quote(monofit_groups(y ~ x, as.list(d), id)), error = "^data: "),
    list(call = quote(monofit_groups("y ~ x", d, id)), error = "^formula: "),
    list(call = quote(monofit_groups(y ~ x, d, id, cores = 0)), error = "^cores: "),
    list(call = quote(monofit_groups(y ~ x, d, id, seed = 1.5)), error = "^seed: "),
    list(call = quote(monofit_groups(y ~ x, d, id, at = c(1, NA))), error = "^at: "),
    list(call = quote(monofit_groups(y ~ x, d, id, progress = NA)),
         error = "^progress: "),
    list(call = quote(monofit_groups(y ~ x, d, id, subset = x > 0)),
         error = "^subset: not taken here"))
  for (case in cases)
    expect_error(eval(case$call), case$error, info = deparse(case$call))
  expect_error(full[["nope"]], "no group \"nope\"")
})

test_that("a group's seed is an FNV-1a hash of the seed and the key alone", {
  # Published 32-bit FNV-1a values.
  vectors <- data.frame(text = c("", "a", "foobar"),
                        hash = c(0x811c9dc5, 0xe40c292c, 0xbf9cf968))
  for (k in seq_len(nrow(vectors)))
    expect_identical(monofit:::fnv1a32(vectors$text[k]), vectors$hash[k],
                     info = vectors$text[k])
  expect_identical(monofit:::group_seed("a", 5),
                   as.integer(monofit:::fnv1a32("5\ta") %% .Machine$integer.max))
  expect_identical(monofit:::group_seed("a", 5L), monofit:::group_seed("a", 5))
  expect_false(monofit:::group_seed("a", 5) == monofit:::group_seed("a", 6))
  expect_false(monofit:::group_seed("a", 5) == monofit:::group_seed("b", 5))
})

test_that("numeric groups that print alike are refused with what to do", {
  d <- rbind(transform(group_data[group_data$id == "a", ], id = 0.1 + 0.2),
             transform(group_data[group_data$id == "b", ], id = 0.3))
  expect_error(fit_groups(d),
               "^group: 2 different values print as \"0.3\"; round the group .* or make it a factor$")
  d$id <- round(d$id, 10)
  expect_identical(names(fit_groups(d)), "0.3")
})

test_that("a forked fit works after the session's temporary folder is removed", {
  res <- run_child('
    library(monofit)
    x <- seq(0, 1, length.out = 30)
    unlink(tempdir(), recursive = TRUE)
    fit <- tryCatch(monofit(x, sqrt(x), iter = 100, seed = 1, cores = 2,
                            progress = FALSE), error = conditionMessage)
    report(fit)')
  expect_s3_class(res, "monofit")
})

test_that("a formula that uses the session's variables and functions fits alike on every backend", {
  # As typed at the prompt: the formula's environment is the global one,
  # which a worker process has of its own.
  assign("mf_k", 2, envir = globalenv())
  assign("mf_shift", eval(quote(function(v) v + mf_k), globalenv()),
         envir = globalenv())
  # and a variable of the session named as the data's column, which the
  # fit must not take for it
  assign("x", c(-5, 7), envir = globalenv())
  withr::defer(rm("mf_k", "mf_shift", "x", envir = globalenv()))
  form <- stats::as.formula("y ~ I(mf_shift(x) * mf_k)", env = globalenv())
  one <- monofit(form, group_data[group_data$id == "a", ], iter = 200, seed = 5,
                 progress = FALSE)
  expect_equal(suppressWarnings(summary(one, at = 0.5))$curve[, "mean"],
               unname(predict(one, data.frame(x = 0.5))))
  expect_warning(ref <- monofit_groups(form, group_data, id, iter = 200, seed = 5,
                                       progress = FALSE), NA)
  expect_identical(summary(ref)$status, rep("ok", 4))
  # the default `at` is the quartiles of x, the one column the predictor uses
  expect_identical(names(summary(ref))[5:7],
                   sprintf("alpha+f(%s)", vapply(quantile(group_data$x, c(0.25, 0.5, 0.75)),
                                                 format, "", digits = 4)))
  for (name in names(backends)) {
    got <- monofit_groups(form, group_data, id, iter = 200, seed = 5,
                          progress = FALSE, cores = backends[[name]])
    expect_identical(lapply(as.list(got), bare_fit), lapply(as.list(ref), bare_fit),
                     info = name)
  }
})

test_that("an interrupt keeps the groups fitted so far and marks the others", {
  skip_on_os(c("windows", "mac", "solaris"))
  res <- run_child('
    library(monofit)
    x <- seq(0, 1, length.out = 40)
    d <- do.call(rbind, lapply(1:40, function(g)
      data.frame(g = g, x = x, y = sqrt(x) * g + sin(g * x))))
    out <- list()
    # The interrupt comes after the time of a few groups on this machine
    # (several times longer under the sanitizers): past the first group one
    # after another, past several in parallel, and long before all 40.
    one <- system.time(monofit(y ~ x, d[d$g == 1, ], iter = 20000, seed = 1,
                               progress = FALSE))[["elapsed"]]
    cl <- parallel::makePSOCKcluster(2L)
    future::plan(future::multisession, workers = 2L)
    backends <- list(sequential = 1L, forked = 2L, psock = cl, multisession = "future")
    for (name in names(backends)) {
      cores <- backends[[name]]
      # Started, so that their start-up is not timed.
      invisible(monofit_groups(y ~ x, d[d$g == 1, ], g, iter = 10, cores = cores,
                               progress = FALSE))
      wait <- if (name == "sequential") max(1.5, 2.5 * one) else max(2, 8 * one)
      system(sprintf("(sleep %g; /bin/kill -INT %d)", wait, Sys.getpid()), wait = FALSE)
      start <- proc.time()[[3]]
      warned <- NULL
      fit <- withCallingHandlers(
        tryCatch(monofit_groups(y ~ x, d, g, iter = 20000, seed = 3, cores = cores,
                                progress = FALSE),
                 interrupt = function(e) "interrupted"),
        warning = function(w) {
          warned <<- conditionMessage(w)
          invokeRestart("muffleWarning")
        })
      elapsed <- proc.time()[[3]] - start - wait
      first <- if (inherits(fit, "monofit_groups")) which(summary(fit)$status == "ok")[1]
      alone <- if (!is.null(first) && !is.na(first))
        identical(fit[[first]]$draws,
                  monofit(y ~ x, d[d$g == first, ], iter = 20000,
                          seed = summary(fit)$seed[first], progress = FALSE)$draws)
      out[[name]] <- list(fit = fit, warned = warned, elapsed = elapsed, alone = alone)
    }
    parallel::stopCluster(cl)
    future::plan(future::sequential)
    report(out)', timeout = 150)
  for (name in names(res)) {
    r <- res[[name]]
    expect_s3_class(r$fit, "monofit_groups")
    tab <- summary(r$fit)
    done <- sum(tab$status == "ok")
    expect_gt(done, 0)
    expect_lt(done, 40)
    # Parallel workers run their groups in chunks of five to ten; those done
    # within a chunk that was stopped are kept too.
    if (name != "sequential") expect_gte(done, 3)
    expect_true(all(tab$status %in% c("ok", "not fitted")), info = name)
    # One after another, the groups done are the first ones.
    if (name == "sequential")
      expect_identical(tab$status, rep(c("ok", "not fitted"), c(done, 40 - done)))
    expect_match(tab$error[tab$status == "not fitted"],
                 "^not fitted: the (call|worker) was interrupted$")
    expect_match(r$warned, sprintf("^monofit_groups: stopped after %d of 40 groups \\(the call was interrupted\\); the fitted ones are kept, the other %d are marked \"not fitted\" in summary\\(\\)$",
                                   done, 40 - done))
    expect_true(r$alone, info = name)
    expect_lt(r$elapsed, 5)  # after the interrupt
  }
})

test_that("a formula of mono() terms and covariates, with weights, is fitted per group", {
  d <- transform(group_data, u = cos(7 * x), w = rep(c(0.5, 2), 60))
  g <- monofit_groups(y ~ mono(x) + u, d, id, weights = w, iter = 200,
                      seed = 5, progress = FALSE)
  tab <- summary(g)
  expect_identical(tab$status, rep("ok", 4))
  for (k in c("a", "c")) {
    direct <- monofit(y ~ mono(x) + u, d[d$id == k, ], weights = w, iter = 200,
                      seed = tab$seed[tab$group == k], progress = FALSE)
    expect_identical(bare_fit(g[[k]])$draws, direct$draws, info = k)
    expect_identical(bare_fit(eval(g[[k]]$call))$draws, direct$draws, info = k)
  }
  expect_identical(tab$p_constant[tab$group == "a"], 0)
  expect_error(monofit_groups(y ~ mono(x), d, id, weights = 1:3),
               "^weights: must be a column of data or a vector of 120 numbers")
})

test_that("coef(), predict() and plot() of the groups ask each group's fit", {
  bad <- data.frame(id = "z", x = rep(0.5, 10), y = 1:10)
  g <- suppressWarnings(fit_groups(rbind(group_data, bad)))
  cf <- coef(g)
  expect_identical(rownames(cf), c("a", "b", "c", "d", "z"))
  expect_identical(colnames(cf)[1], "(Intercept)")
  expect_equal(cf["b", ], coef(g[["b"]]))
  expect_true(all(is.na(cf["z", ])))
  # rows predicted by their own group's fit, in their order
  nd <- data.frame(id = c("d", "a", "d", "z"), x = c(0.2, 0.5, 0.9, 0.5),
                   row.names = c("p", "q", "r", "s"))
  expect_warning(p <- predict(g, nd, interval = "credible"),
                 "^group: z failed; NA for its rows$")
  expect_identical(rownames(p), c("p", "q", "r", "s"))
  expect_equal(p["q", ], predict(g[["a"]], nd[2, ], interval = "credible")[1, ])
  expect_equal(p[c("p", "r"), ], predict(g[["d"]], nd[c(1, 3), ], interval = "credible"))
  expect_true(all(is.na(p["s", ])))
  # without the group column: every group at the same x
  each <- suppressWarnings(predict(g, data.frame(x = c(0.1, 0.6))))
  expect_identical(names(each), names(g))
  expect_equal(each$c, predict(g[["c"]], data.frame(x = c(0.1, 0.6))))
  expect_error(predict(g, nd, group = "a"), "^group: must hold one key per row")
  expect_error(predict(g, data.frame(id = "q", x = 1)), "^group: no group \"q\"")
  pdf(NULL)
  on.exit(dev.off())
  drawn <- plot(g, which = c("a", "c"), pch = 1)
  expect_identical(names(drawn), c("a", "c"))
  expect_equal(drawn$c$curve, plot(g[["c"]])$curve)
  expect_identical(names(plot(g, which = 1:4)), c("a", "b", "c", "d"))
  expect_error(plot(g, which = "z"), "^which: group \"z\" failed \\(x: is constant")
  expect_message(all <- plot(g), "^leaving out 1 failed group\\(s\\): z")
  expect_identical(names(all), c("a", "b", "c", "d"))
  expect_error(plot(g, which = "q"), "^which: no group \"q\"")
  # the failed group's own entry, asked for what only a fit has
  for (f in list(plot, predict, summary, coef, fitted, residuals))
    expect_error(f(g[["z"]]), "^[a-z]+\\(\\): group \"z\" failed \\(x: is constant.*\\); it has no fit$")
  expect_error(plot(g, which = 9), "^which: positions must lie in 1..5")
})

test_that("`at` is read on the scale of the variable the formula names", {
  d <- transform(group_data, x = x + 1)
  at <- c(1.2, 1.8)
  g <- monofit_groups(y ~ log(x), d, id, at = at, iter = 100, chains = 2,
                      seed = 5, progress = FALSE)
  tab <- summary(g)
  for (k in names(g))
    expect_equal(unlist(tab[tab$group == k, c("alpha+f(1.2)", "alpha+f(1.8)")],
                        use.names = FALSE),
                 unname(predict(g[[k]], data.frame(x = at))), info = k)
  # beyond a group's data: held at the end value, said once for all groups
  short <- d[!(d$id == "b" & d$x > 1.5), ]
  expect_warning(g2 <- monofit_groups(y ~ log(x), short, id, at = at, iter = 100,
                                      chains = 2, seed = 5, progress = FALSE),
                 "^at: some values lie outside the data of 1 of 4 groups \\(the first, b\\); the curve is held at its end value")
  expect_equal(summary(g2)[["alpha+f(1.8)"]][2],
               unname(predict(g2[["b"]], data.frame(x = max(short$x[short$id == "b"])))))
  # by default the quartiles of x itself
  expect_identical(grep("alpha", names(summary(monofit_groups(
    y ~ log(x), d, id, iter = 100, seed = 5, progress = FALSE))), value = TRUE),
    sprintf("alpha+f(%s)", vapply(quantile(d$x, c(0.25, 0.5, 0.75)), format, "",
                                  digits = 4)))
})
