# Random bad input thrown at monofit(): each call must end in an R error whose
# message names the argument the case broke ("iter: must be ...") or in a fit
# whose draws are all finite; never a crash, a hang or a fit full of NaN. Every case runs in a
# forked child with a time limit, so a crash or a hang fails its case instead
# of the suite. The cases come from a fixed seed: the same ones every run.

# Answers every call with fuzz_answer() in a forked child, which writes one
# line per call to a file as it goes. When the child dies, the call it was
# answering crashed; when no line comes for `timeout` seconds, that call
# hangs and the child is killed. Either way a new child carries on with the
# next call. One child for many calls keeps the fork cheap.
fuzz_batch <- function(calls, timeout) {
  out <- vector("list", length(calls))
  log <- tempfile("fuzz")
  on.exit(unlink(log))
  done <- function() {
    if (!file.exists(log)) return(0L)
    lines <- readLines(log, warn = FALSE)
    for (l in lines) {
      f <- strsplit(l, "\t")[[1]]
      out[[as.integer(f[1])]] <<- list(outcome = f[2], message = f[3])
    }
    length(lines)
  }
  next_case <- 1L
  while (next_case <= length(calls)) {
    unlink(log)
    first <- next_case
    job <- parallel::mcparallel({
      con <- file(log, "w")
      for (i in first:length(calls)) {
        a <- fuzz_answer(calls[[i]])
        writeLines(paste(i, a$outcome, gsub("[\t\n]", " ", a$message),
                         sep = "\t"), con)
        flush(con)
      }
      close(con)
      TRUE
    }, silent = TRUE)
    seen <- 0L
    last <- Sys.time()
    repeat {
      # a child that died is collected with a warning; it is a crash here
      res <- suppressWarnings(
        parallel::mccollect(job, wait = FALSE, timeout = 0.1))
      n <- done()
      if (n > seen) {
        seen <- n
        last <- Sys.time()
      }
      if (!is.null(res) || Sys.time() - last > timeout) break
    }
    stuck <- first + seen
    if (stuck > length(calls)) break
    if (is.null(res)) {
      tools::pskill(job$pid, tools::SIGKILL)
      suppressWarnings(parallel::mccollect(job, wait = TRUE))
      out[[stuck]] <- list(outcome = "hang",
                           message = sprintf("no answer within %g s", timeout))
    } else {
      out[[stuck]] <- list(outcome = "crash",
                           message = "the R process died")
    }
    next_case <- stuck + 1L
  }
  out
}

fuzz_arg_names <- c(names(formals(monofit:::monofit_fit)),
                    names(formals(monofit::monofit_groups)),
                    names(formals(monofit:::predict.monofit)),
                    names(formals(monofit:::summary.monofit)),
                    names(formals(monofit:::plot.monofit)),
                    names(formals(monofit::monofit_prior)),
                    "x", "y", "formula", "data", "subset", "na.action", "...")

# A case: the call, and the arguments it breaks (any of which its error may
# name; an error that names another argument fails the case).
breaking <- function(call, ...) structure(call, broke = c(...))

# R's own answers to a malformed call or model frame: they name the
# argument or the variable, as they do for lm().
fuzz_r_errors <- c("^unused argument", "^'data' must be",
                   "^object '[^']+' (of mode 'function' was )?not found",
                   "^object '[^']+' of mode 'function' was not found")

# Runs `calls` in forked children and expects each to end in an error or in
# `ok` ("fit" or "value"), never a crash or a hang. With MONOFIT_FUZZ_REPORT
# set, the answers are also saved there (file name + `suffix`).
expect_answered <- function(calls, ok, suffix) {
  answers <- fuzz_batch(calls, timeout = 30)
  outcome <- vapply(answers, `[[`, "", "outcome")
  for (i in seq_along(calls)) {
    expect(outcome[[i]] %in% c("error", "R error", ok),
           sprintf("%s: %s (%s)", names(calls)[i], outcome[[i]],
                   answers[[i]]$message))
  }
  report <- Sys.getenv("MONOFIT_FUZZ_REPORT")
  if (nzchar(report))
    saveRDS(list(calls = names(calls), answers = answers),
            paste0(report, suffix))
}


# "error" when the message leads with the arguments it is about (after a
# "chain N: " when one chain failed) and one of them is among `broke`,
# "wrong argument" when it names only others, "R error" for one of R's own
# above.
fuzz_error_kind <- function(msg, broke) {
  body <- sub("^chain [0-9]+: ", "", msg)
  lead <- regmatches(body, regexpr("^[A-Za-z_.]+(, [A-Za-z_.]+)*:", body))
  named <- if (length(lead) == 1) strsplit(sub(":$", "", lead), ", ")[[1]]
  if (length(named) && all(named %in% fuzz_arg_names)) {
    if (any(named %in% broke)) "error" else "wrong argument"
  } else if (any(vapply(fuzz_r_errors, grepl, NA, body))) "R error"
  else "unclear error"
}

# A method's result, for fuzz_answer(): its numbers must be finite, except
# for NA where `na_ok` (a missing or infinite x asked for asks for NA).
fuzz_value <- function(value, na_ok = FALSE)
  structure(list(value = value, na_ok = na_ok), class = "fuzz_value")

# Classifies one case (or an object already made), in the child: "error" or
# "R error" (fuzz_error_kind(), against the arguments the case broke), "fit" (every draw finite; for many groups,
# every group a fit or an error entry that names its argument), "value" (a
# method's result, finite as fuzz_value() asks), or a failure.
fuzz_answer <- function(call) {
  broke <- attr(call, "broke")
  warned <- character(0)
  fit <- withCallingHandlers(
    tryCatch(eval(call), error = function(e) e),
    warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  if (inherits(fit, "error")) {
    msg <- conditionMessage(fit)
    return(list(outcome = fuzz_error_kind(msg, broke), message = msg,
                warnings = warned))
  }
  if (inherits(fit, "monofit_groups")) {
    # every group is a fit that passes, or an error entry that names an
    # argument the case broke
    kinds <- vapply(as.list(fit), function(g) {
      if (inherits(g, "monofit_error")) {
        fuzz_error_kind(conditionMessage(g), broke)
      } else fuzz_answer(g)$outcome
    }, "")
    ok <- kinds %in% c("fit", "error", "R error")
    return(list(outcome = if (all(ok)) "fit" else "bad group",
                message = paste(names(kinds)[!ok], kinds[!ok], collapse = "; "),
                warnings = warned))
  }
  if (inherits(fit, "fuzz_value")) {
    v <- rapply(list(fit$value), as.double, classes = c("numeric", "integer"),
                how = "unlist")
    bad <- is.nan(v) | is.infinite(v) | (is.na(v) & !fit$na_ok)
    if (any(bad))
      return(list(outcome = "non-finite value",
                  message = sprintf("%d of %d values not finite", sum(bad),
                                    length(v)), warnings = warned))
    return(list(outcome = "value", message = "", warnings = warned))
  }
  if (!inherits(fit, "monofit"))
    return(list(outcome = "not a fit", message = class(fit)[1],
                warnings = warned))
  d <- fit$draws
  values <- c(d$alpha, d$coef, d$sigma, d$slab_var, d$zero_prob, d$deviance,
              fit$fitted.values)
  if (!length(d$alpha) || any(!is.finite(values)))
    return(list(outcome = "non-finite fit",
                message = sprintf("%d of %d values not finite",
                                  sum(!is.finite(values)), length(values)),
                warnings = warned))
  list(outcome = "fit", message = "", warnings = warned)
}

# The cases: a valid call with one (or two) arguments replaced by bad values.
fuzz_cases <- function(seed) {
  set.seed(seed)
  n <- 30
  x0 <- sort(runif(n, 0, 10))
  y0 <- log1p(x0) + rnorm(n, 0, 0.2)
  base <- list(x = x0, y = y0, iter = 40, burnin = 10, thin = 1, chains = 1,
               seed = 1, progress = FALSE)

  # values wrong for any argument
  junk <- list(
    null = NULL, na = NA, na_real = NA_real_, nan = NaN, inf = Inf,
    minus_inf = -Inf, zero = 0, minus_one = -1, half = 0.5, frac = 2.5,
    huge = 1e300, tiny = 1e-300, int_max = .Machine$integer.max,
    past_int = 2^31, big = 1e10, true = TRUE, string = "a",
    empty_num = numeric(0), empty_chr = character(0), two = c(1, 2),
    factor = factor("a"), complex = 1i, list = list(1), matrix = matrix(1),
    fun = function() 1, date = as.Date("2020-01-01"),
    formula = y ~ x, env = globalenv())
  scalar_args <- c("iter", "burnin", "thin", "chains", "seed", "progress",
                   "direction", "basis", "method", "M", "knots", "boundary",
                   "prior", "init", "cores")
  cases <- list()
  broke <- list()
  add <- function(name, args, ...) {
    cases[[name]] <<- args
    broke[[name]] <<- c(...)
  }
  for (a in scalar_args) for (j in names(junk)) {
    args <- base
    args[a] <- list(junk[[j]])
    add(paste(a, "=", j), args, a)
  }

  # x and y: the ways data go wrong
  vec_bad <- list(
    one_NA = function(v) replace(v, 3, NA),
    one_NaN = function(v) replace(v, 3, NaN),
    one_Inf = function(v) replace(v, 3, Inf),
    one_minus_Inf = function(v) replace(v, 3, -Inf),
    all_NA = function(v) rep(NA_real_, length(v)),
    times_1e300 = function(v) v * 1e300,
    times_1e308 = function(v) v * 1e308,
    plus_1e300 = function(v) v + 1e300,
    times_1e_300 = function(v) v * 1e-300,
    times_1e_320 = function(v) v * 1e-320,
    one_1e300 = function(v) replace(v, 3, 1e300),
    one_minus_1e300 = function(v) replace(v, 3, -1e300),
    one_1e_300 = function(v) replace(v, 3, 1e-300),
    constant = function(v) rep(1, length(v)),
    zero_length = function(v) numeric(0),
    length_one = function(v) v[1],
    length_two = function(v) v[1:2],
    shorter = function(v) v[-1],
    longer = function(v) c(v, 1),
    character = function(v) as.character(v),
    factor = function(v) factor(v),
    logical = function(v) v > mean(v),
    integer = function(v) as.integer(round(v)),
    complex = function(v) as.complex(v),
    matrix = function(v) matrix(v, ncol = 1),
    list = function(v) as.list(v),
    two_values = function(v) rep(c(0, 1), length.out = length(v)),
    three_values = function(v) rep(c(0, 1, 2), length.out = length(v)),
    all_zero = function(v) rep(0, length(v)),
    negative = function(v) -abs(v) * 1e6,
    with_names = function(v) setNames(v, paste0("o", seq_along(v))))
  for (a in c("x", "y")) for (j in names(vec_bad)) {
    args <- base
    args[[a]] <- vec_bad[[j]](base[[a]])
    add(paste(a, "=", j), args, a)
  }
  # huge sizes: many observations with few sweeps, and many coefficients
  big_x <- sort(runif(2e5, 0, 10))
  add("x, y = 2e5 observations",
      modifyList(base, list(x = big_x, y = log1p(big_x) + rnorm(2e5), iter = 3,
                            burnin = 0, M = 4)), "x", "y")
  for (b in c("ispline", "bernstein", "step"))
    for (M in c(29, 1e3, 1e5))
      add(sprintf("basis = %s, M = %g", b, M),
          modifyList(base, list(basis = b, M = M)), "basis", "M")
  add("knots = 1e5 inside the range",
      modifyList(base, list(knots = seq(0.5, 9.5, length.out = 1e5))),
      "knots")

  # priors: every entry of monofit_prior() given each bad value
  prior_bad <- junk[c("null", "na", "nan", "inf", "zero", "minus_one", "huge",
                      "tiny", "string", "two", "empty_num", "true")]
  prior_args <- names(formals(monofit::monofit_prior))
  for (p in prior_args) for (j in names(prior_bad)) {
    args <- base
    args$prior <- list(prior_bad[[j]])
    names(args$prior) <- p
    add(sprintf("prior$%s = %s", p, j), args, "prior", p)
  }
  add("prior = list(foo = 1)", modifyList(base, list(prior = list(foo = 1))),
      "prior")
  add("prior = list(1, 2)", modifyList(base, list(prior = list(1, 2))),
      "prior")
  # init: each entry wrong
  init_bad <- list(
    intercept = list(NA, Inf, 1e300, -1e300, "a", c(1, 2)),
    coef = list(-1, rep(-1, 4), rep(1e300, 4), rep(NA, 4), 1:50, "a"),
    slab_var = list(0, -1, 1e300, 1e-300, NaN),
    zero_prob = list(-0.1, 1.1, NaN, 0, 1))
  for (p in names(init_bad)) for (k in seq_along(init_bad[[p]])) {
    args <- base
    args$init <- setNames(list(init_bad[[p]][[k]]), p)
    add(sprintf("init$%s = %s", p, deparse(init_bad[[p]][[k]])[1]), args,
        "init", p)
  }
  add("init = function returning 1",
      modifyList(base, list(init = function(i) 1)), "init")

  # the schedule: counts that fit together badly
  add("burnin = iter", modifyList(base, list(burnin = 40)), "burnin")
  add("thin > iter", modifyList(base, list(thin = 41)), "thin")
  add("iter = 21474837", modifyList(base, list(iter = 21474837)), "iter")
  add("iter = 1e9, thin = 1e8", modifyList(base, list(iter = 1e9, thin = 1e8)),
      "iter", "thin")
  add("chains = 1e7", modifyList(base, list(chains = 1e7)), "chains")

  # two arguments wrong at once, at random
  pick <- function() {
    a <- sample(scalar_args, 1)
    j <- sample(names(junk)[-1], 1)
    list(a = a, v = junk[[j]], name = paste(a, "=", j))
  }
  for (i in 1:60) {
    p1 <- pick()
    p2 <- pick()
    args <- base
    args[[p1$a]] <- p1$v
    args[[p2$a]] <- p2$v
    add(paste0("random ", i, ": ", p1$name, ", ", p2$name), args, p1$a, p2$a)
  }

  calls <- Map(function(args, b) {
    breaking(as.call(c(quote(monofit::monofit), args)), b)
  }, cases, broke)

  # the formula method: bad formulas and bad data
  d0 <- data.frame(x = x0, y = y0, z = rnorm(n), g = factor(rep(1:3, 10)),
                   s = as.character(x0), stringsAsFactors = FALSE)
  formula_bad <- list(
    "y ~ x + z", "y ~ 0 + x", "y ~ -1 + x", "~ x", "y ~ 1", "y ~ g", "y ~ s",
    "g ~ x", "s ~ x", "cbind(y, z) ~ x", "y ~ x:z", "y ~ log(x - 5)",
    "y ~ I(x * 1e300)", "I(y * 1e300) ~ x", "y ~ I(x * 1e-300)",
    "y ~ nothere", "y ~ I(x > 5)", "y ~ poly(x, 2)", "y ~ .",
    "y ~ mono(g)", "y ~ mono(s)", "y ~ mono(x):z", "y ~ mono(mono(x))",
    "y ~ log(mono(x))", "y ~ mono(x) + x", "y ~ mono(x) + mono(x, 'decreasing')",
    "y ~ mono(x, M = 1e5)", "y ~ mono(x, shape = 'convex', M = 3)",
    "y ~ mono(x, direction = NA)", "y ~ mono(x, knots = c(2, 1))",
    "y ~ mono(x) + z + g", "y ~ mono(x, shape = 'concave') + mono(z, 'decreasing')",
    "mono(y) ~ x", "y ~ mono(x) + offset(z * 1e300)")
  # a formula or data frame makes x and y: an error may name either
  fcalls <- lapply(formula_bad, function(f) breaking(
    bquote(monofit::monofit(.(stats::as.formula(f)), data = .(d0), iter = 40,
                            burnin = 10, chains = 1, seed = 1,
                            progress = FALSE)), "formula", "x", "y"))
  names(fcalls) <- paste("formula", formula_bad)
  data_bad <- list(
    "data = list()" = list(), "data = 1:3" = 1:3, "data = 'a'" = "a",
    "data = zero rows" = d0[0, ],
    "data = NA in y" = replace(d0, cbind(3, 2), NA),
    "data = two rows" = d0[1:2, ], "data = matrix" = as.matrix(d0[, 1:2]))
  dcalls <- lapply(data_bad, function(d) breaking(
    bquote(monofit::monofit(y ~ x, data = .(d), iter = 40, burnin = 10,
                            chains = 1, seed = 1, progress = FALSE)),
    "data", "x", "y"))
  extra <- list(
    "subset = all FALSE" = breaking(bquote(monofit::monofit(y ~ x,
      data = .(d0), subset = rep(FALSE, 30), iter = 40, chains = 1,
      progress = FALSE)), "subset", "x", "y"),
    "subset = 'a'" = breaking(bquote(monofit::monofit(y ~ x, data = .(d0),
      subset = "a", iter = 40, chains = 1, progress = FALSE)),
      "subset", "x", "y"),
    "na.action = na.fail with NA" = breaking(bquote(monofit::monofit(y ~ x,
      data = .(replace(d0, cbind(3, 2), NA)), na.action = na.fail, iter = 40,
      chains = 1, progress = FALSE)), "na.action", "x", "y"),
    "na.action = 'nothere'" = breaking(bquote(monofit::monofit(.(x0), .(y0),
      na.action = "nothere", iter = 40, chains = 1, progress = FALSE)),
      "na.action"),
    "na.action = na.pass with NA" = breaking(bquote(monofit::monofit(
      .(replace(x0, 3, NA)), .(y0), na.action = na.pass, iter = 40,
      chains = 1, progress = FALSE)), "na.action", "x"),
    "y missing" = breaking(bquote(monofit::monofit(.(x0), iter = 40,
      chains = 1, progress = FALSE)), "y"),
    "unknown argument" = breaking(bquote(monofit::monofit(.(x0), .(y0),
      iterations = 40, chains = 1, progress = FALSE)), "..."))
  c(calls, fcalls, dcalls, extra)
}

test_that("bad input to monofit() gives a clear error or a finite fit", {
  skip_on_os("windows")  # forked children
  calls <- fuzz_cases(seed = 11)
  expect_answered(calls, "fit", "")
})

test_that("bad input to a fit's methods gives a clear error or finite values", {
  skip_on_os("windows")
  set.seed(12)
  d <- data.frame(u = sort(runif(30, 0, 10)))
  d$v <- log1p(d$u) + rnorm(30, 0, 0.2)
  fits <- list(
    default = monofit(d$u, d$v, iter = 60, burnin = 20, chains = 2, seed = 1,
                      progress = FALSE),
    formula = monofit(v ~ u, data = d, iter = 60, burnin = 20, chains = 2,
                      seed = 1, progress = FALSE))
  newdata_bad <- list(
    na = NA, nan = NaN, inf = Inf, minus_inf = -Inf, huge = 1e300,
    minus_huge = -1e300, tiny = 1e-300, beyond = c(-1e6, 1e6),
    empty = numeric(0), string = "a", factor = factor(1), true = TRUE,
    complex = 1i, list = list(1), matrix = matrix(1:4, 2), fun = function() 1,
    long = seq(0, 10, length.out = 5000))
  level_bad <- list(zero = 0, one = 1, minus = -0.5, two = 2, na = NA,
                    nan = NaN, string = "a", vec = c(0.5, 0.9),
                    empty = numeric(0), tiny = 1e-300,
                    near_one = 1 - 1e-16)
  calls <- list()
  for (f in names(fits)) {
    fit <- fits[[f]]
    # the formula fit is asked through a data frame (a list where none fits)
    wrap <- function(x) {
      if (f != "formula") return(x)
      tryCatch(data.frame(u = x), error = function(e) list(u = x))
    }
    intervals <- c("none", "credible", "prediction")
    for (j in names(newdata_bad)) for (iv in intervals) {
      nd <- newdata_bad[[j]]
      na_ok <- is.numeric(nd) && any(!is.finite(nd))
      calls[[sprintf("%s: predict(newdata = %s, interval = %s)", f, j, iv)]] <-
        breaking(bquote(fuzz_value(predict(.(fit), newdata = .(wrap(nd)),
                                           interval = .(iv)), .(na_ok))),
                 "newdata")
    }
    for (j in names(level_bad)) {
      calls[[sprintf("%s: predict(level = %s)", f, j)]] <-
        breaking(bquote(fuzz_value(predict(.(fit), interval = "credible",
                                           level = .(level_bad[[j]])))),
                 "level")
      calls[[sprintf("%s: summary(level = %s)", f, j)]] <-
        breaking(bquote(fuzz_value(summary(.(fit),
                                           level = .(level_bad[[j]])))),
                 "level")
      calls[[sprintf("%s: plot(flat_level = %s)", f, j)]] <-
        breaking(bquote(fuzz_value({
          grDevices::pdf(NULL)
          on.exit(grDevices::dev.off())
          plot(.(fit), flat_level = .(level_bad[[j]]))
        })), "flat_level")
    }
    for (j in names(newdata_bad)) {
      # summary() works out R-hat and effective sizes at every point, about
      # a millisecond and a half each: its long case is shorter
      at <- if (j == "long") seq(0, 10, length.out = 50) else newdata_bad[[j]]
      calls[[sprintf("%s: summary(at = %s)", f, j)]] <-
        breaking(bquote(fuzz_value(summary(.(fit), at = .(at)))), "at")
      calls[[sprintf("%s: plot(grid = %s)", f, j)]] <-
        breaking(bquote(fuzz_value({
          grDevices::pdf(NULL)
          on.exit(grDevices::dev.off())
          plot(.(fit), grid = .(newdata_bad[[j]]))
        })), "grid")
    }
    calls[[paste0(f, ": predict(interval = 'a')")]] <-
      breaking(bquote(fuzz_value(predict(.(fit), interval = "a"))), "interval")
    calls[[paste0(f, ": predict(newdata, no column)")]] <-
      breaking(bquote(fuzz_value(predict(.(fit), newdata = data.frame(z = 1)))),
               "newdata")
  }
  expect_answered(calls, "value", ".methods")
})

test_that("bad input to monofit_groups() gives clear errors or finite fits", {
  skip_on_os("windows")
  set.seed(13)
  n <- 60
  d <- data.frame(u = runif(n, 0, 10), id = rep(c("a", "b", "c"), each = 20))
  d$v <- log1p(d$u) + rnorm(n, 0, 0.2)
  one_bad <- d
  one_bad$u[d$id == "b"] <- 1  # group b has a constant x
  tiny <- d[c(1:2, 21:40), ]   # group a has 2 rows
  group_bad <- list(
    "group = id" = quote(id), "group = 'id'" = "id",
    "group = 'nothere'" = "nothere",
    "group = NA column" = replace(d$id, 5, NA), "group = all NA" = rep(NA, n),
    "group = too short" = d$id[-1], "group = matrix" = matrix(d$id),
    "group = one per row" = seq_len(n), "group = factor, empty level" =
      factor(d$id, levels = c("a", "b", "c", "z")),
    "group = doubles" = rep(c(0.1, 1e300, -Inf), each = 20),
    "group = NULL" = NULL, "group = list" = as.list(d$id),
    "group = function" = function() 1)
  base <- list(v ~ u, data = d, iter = 40, burnin = 10, chains = 1, seed = 1,
               progress = FALSE)
  calls <- list()
  for (j in names(group_bad)) {
    args <- c(base, list(group = group_bad[[j]]))
    # a group's rows make its x and y: a group's own error may name them
    calls[[j]] <- breaking(as.call(c(quote(monofit::monofit_groups), args)),
                           "group", "x", "y")
  }
  extra <- list(
    "data: one group with a constant x" = list(data = one_bad),
    "data: one group of 2 rows" = list(data = tiny),
    "data = zero rows" = list(data = d[0, ]),
    "data = list" = list(data = as.list(d)),
    "formula = 'a'" = list(formula = "a"),
    "formula: unknown variable" = list(formula = v ~ nothere),
    "at = 'a'" = list(at = "a"), "at = Inf" = list(at = Inf),
    "at = empty" = list(at = numeric(0)), "seed = 'a'" = list(seed = "a"),
    "cores = 0" = list(cores = 0), "progress = NA" = list(progress = NA),
    "subset given" = list(subset = TRUE), "iter = -1" = list(iter = -1),
    "prior bad" = list(prior = list(noise_rate = -1)))
  for (j in names(extra)) {
    args <- c(base, list(group = quote(id)))
    e <- extra[[j]]
    if (!is.null(e$formula)) args[[1]] <- e$formula
    e$formula <- NULL
    args[names(e)] <- e
    # the rows make x and y; a prior's error names its entry
    broke <- c(names(extra[[j]]), if (!is.null(e$data)) c("x", "y"),
               names(e$prior))
    calls[[j]] <- breaking(as.call(c(quote(monofit::monofit_groups), args)),
                           broke)
  }
  expect_answered(calls, "fit", ".groups")
})

test_that("the harness tells a crash and a hang from an answer", {
  skip_on_os("windows")
  calls <- list(breaking(quote(stop("iter: bad")), "iter"),
                breaking(quote(stop("thin: bad")), "iter"),
                quote(tools::pskill(Sys.getpid(), tools::SIGKILL)),
                quote(stop("no argument named")),
                quote(Sys.sleep(60)),
                quote(NaN))
  got <- vapply(fuzz_batch(calls, timeout = 2), `[[`, "", "outcome")
  expect_identical(got, c("error", "wrong argument", "crash", "unclear error",
                          "hang", "not a fit"))
})
