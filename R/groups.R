# monofit_groups(): one monotone curve per group (compound, subject, site),
# fitted over the same backends as the chains. Each group's seed is derived
# from `seed` and the group's key alone, so a group's fit is the same whether
# it is fitted alone or among thousands, in whatever order and on whichever
# worker. A group whose fit fails keeps its error as its entry; the others are
# unaffected.

monofit_groups <- function(formula, data, group, ..., seed = NULL,
                           at = NULL, cores = getOption("monofit.cores", 1L),
                           progress = interactive()) {
  if (missing(formula) || !inherits(formula, "formula"))
    stop("formula: must be a formula of the form y ~ x", call. = FALSE)
  if (missing(data) || !is.data.frame(data))
    stop("data: must be a data frame holding the variables and the group",
         call. = FALSE)
  if (missing(group)) stop("group: is missing; name the column that identifies the groups",
                           call. = FALSE)
  g <- eval(substitute(group), data, parent.frame())
  group_expr <- substitute(group)
  if (is.character(g) && length(g) == 1L && nrow(data) != 1L) {
    if (!g %in% names(data))
      stop(sprintf("group: \"%s\" is not a column of data", g), call. = FALSE)
    group_expr <- as.name(g)
    g <- data[[g]]
  }
  if (is.null(g) || !is.atomic(g) || !is.null(dim(g)) || length(g) != nrow(data))
    stop(sprintf("group: must be a column of data or a vector of %d values, one per row",
                 nrow(data)), call. = FALSE)
  check_flag(progress, "progress")
  check_seed(seed)
  if (is.null(seed)) seed <- sample.int(.Machine$integer.max, 1L)
  # `...` is evaluated here and passed to each group's fit as values, so a
  # subset, which refers to the data's columns, cannot go along.
  if ("subset" %in% names(match.call(expand.dots = FALSE)$...))
    stop("subset: not taken here; subset `data` before monofit_groups()",
         call. = FALSE)
  mc <- match.call(expand.dots = FALSE)
  # Weights, like the group, are a column of data (or a vector of one value
  # per row); they travel with each group's rows.
  wexpr <- mc$...$weights
  dots <- names(mc$...) %||% rep("", ...length())
  args <- list()
  for (i in which(dots != "weights"))
    args[i] <- list(...elt(i))
  names(args) <- dots[seq_along(args)]
  args <- args[dots[seq_along(args)] != "weights"]
  if (!is.null(wexpr)) {
    w <- eval(wexpr, data, parent.frame())
    if (!is.numeric(w) || length(w) != nrow(data))
      arg_error("weights", "must be a column of data or a vector of %d numbers, one per row",
                nrow(data))
    data[["(weights)"]] <- w
  }
  backend <- chain_backend(cores)

  if (anyNA(g)) {
    warning(sprintf("group: %d row(s) with a missing group are left out",
                    sum(is.na(g))), call. = FALSE)
    data <- data[!is.na(g), , drop = FALSE]
    g <- g[!is.na(g)]
  }
  if (!length(g)) stop("group, data: no row of data has a group", call. = FALSE)
  keys <- if (is.factor(g)) levels(droplevels(g)) else as.character(sort(unique(g)))
  alike <- keys[duplicated(keys)]
  if (length(alike))
    stop(sprintf("group: %d different values print as \"%s\"; round the group (e.g. round(g, 10)) or make it a factor",
                 sum(keys == alike[1]), alike[1]), call. = FALSE)
  at <- check_at(at, formula, data)

  # Only the columns the formula names travel to the workers, and with the
  # formula the session's values it uses.
  data <- data[intersect(names(data), c(all.vars(formula), "(weights)"))]
  formula <- formula_with_globals(formula, names(data))
  rows <- split(seq_len(nrow(data)), factor(as.character(g), levels = keys))
  seeds <- vapply(keys, group_seed, integer(1), seed = seed, USE.NAMES = FALSE)
  jobs <- lapply(seq_along(keys), function(k)
    list(key = keys[k], data = data[rows[[k]], , drop = FALSE],
         seed = seeds[k], at = at))
  run <- function(report = NULL)
    with_user_rng(run_jobs(jobs, group_job(formula, args), backend,
                           report = report, many = TRUE, keep = TRUE))
  out <- if (progress) with_progress_report("groups", length(jobs), run) else run()

  fits <- vector("list", length(keys))
  names(fits) <- keys
  rows_out <- vector("list", length(keys))
  for (k in seq_along(keys)) {
    replay_conditions(out[[k]]$conditions, prefix = sprintf("group %s: ", keys[k]))
    v <- out[[k]]$value
    if (inherits(v, "monofit_error")) {
      v$group <- keys[k]
      fits[k] <- list(v)
    } else {
      v$fit$call <- group_call(mc, group_expr, keys[k], seeds[k])
      fits[k] <- list(v$fit)
      rows_out[k] <- list(v$row)
    }
  }
  unfinished <- vapply(fits, inherits, logical(1), what = "monofit_unfinished")
  if (!is.null(attr(out, "stopped")))
    warning(sprintf("monofit_groups: stopped after %d of %d groups (%s); the fitted ones are kept, the other %d are marked \"not fitted\" in summary()",
                    sum(!unfinished), length(keys), attr(out, "stopped"),
                    sum(unfinished)), call. = FALSE)
  failed <- vapply(fits, inherits, logical(1), what = "monofit_error") & !unfinished
  if (any(failed))
    warning(sprintf("%d of %d groups failed (the first, %s: %s); see summary()",
                    sum(failed), length(keys), keys[failed][1],
                    conditionMessage(fits[failed][[1]])), call. = FALSE)
  # `at` beyond a group's data reads the curve's end value there, as
  # summary(at =) does; said once for all the groups it concerns.
  beyond <- vapply(rows_out, function(r) r$outside %||% 0L, 1L)
  if (any(beyond > 0))
    warning(sprintf("at: %s lie%s outside the data of %d of %d groups (the first, %s); the curve is held at its end value there, which the data do not show",
                    if (length(at) == 1L) "the value" else "some values",
                    if (length(at) == 1L) "s" else "", sum(beyond > 0),
                    length(keys), keys[beyond > 0][1]), call. = FALSE)
  table <- group_table(keys, lengths(rows), seeds, fits, rows_out, at,
                       if (length(attr(with_mono(formula), "specials")$mono)) "f1"
                       else "alpha+f")
  structure(list(fits = fits, table = table, seed = seed, at = at,
                 formula = formula, call = match.call()),
            class = "monofit_groups")
}

# The formula with an environment of its own that holds the values it takes
# from the caller's session (not from `columns`, the data's): a worker process
# has a global environment of its own, so `y ~ I(x * k)` typed at the prompt
# would find no `k` there. Functions among them take the values they use
# too, and see them through the new environment. Whatever a package or base R
# provides is left to the worker. In the caller's process the formula means
# what it meant: the new environment's parent is the old one.
formula_with_globals <- function(formula, columns) {
  home <- environment(formula)
  if (is.null(home)) return(formula)
  env <- new.env(parent = home)
  todo <- setdiff(all.names(formula), columns)
  seen <- character(0)
  while (length(todo)) {
    nm <- todo[1L]
    todo <- todo[-1L]
    if (nm %in% seen) next
    seen <- c(seen, nm)
    where <- home
    while (!identical(where, emptyenv()) && !exists(nm, envir = where, inherits = FALSE))
      where <- parent.env(where)
    if (identical(where, emptyenv()) || identical(where, baseenv()) ||
        isNamespace(where) || startsWith(environmentName(where), "package:"))
      next
    value <- get(nm, envir = where, inherits = FALSE)
    if (is.function(value) && !is.primitive(value)) {
      todo <- c(todo, setdiff(all.names(body(value)), names(formals(value))))
      if (identical(environment(value), globalenv())) environment(value) <- env
    }
    assign(nm, value, envir = env)
  }
  environment(formula) <- env
  formula
}

# The job of one group, run in a worker: the fit, and its summary row computed
# there so that only the row's figures are needed to tabulate.
group_job <- function(formula, args) {
  force(formula)
  force(args)
  function(job) {
    env <- list2env(list(formula = formula, data = job$data, seed = job$seed),
                    parent = asNamespace("monofit"))
    weights <- if (!is.null(job$data[["(weights)"]])) list(weights = as.name("(weights)"))
    call <- as.call(c(list(quote(monofit), quote(formula), data = quote(data)),
                      weights, args, list(seed = quote(seed), cores = 1L,
                                 progress = FALSE)))
    fit <- eval(call, env)
    list(fit = fit, row = group_row(fit, job$at))
  }
}

# The call that fits one group by itself, as a user would write it:
# monofit(formula, subset(data, group == key), <the other arguments>, seed =
# <the group's seed>). It refers to the caller's data and arguments, so
# update() and eval() of a group's fit, where monofit_groups() was called,
# give that fit again.
group_call <- function(mc, group_expr, key, seed) {
  rows <- call("subset", mc$data, call("==", group_expr, key))
  as.call(c(list(quote(monofit), mc$formula, data = rows), mc$...,
            list(seed = seed)))
}

# The seed of the group with key `key`: the FNV-1a hash of the text of `seed`
# and the key, reduced to a non-negative integer. It depends on nothing else,
# so the same group gets the same seed in any set of groups.
group_seed <- function(key, seed) {
  text <- paste0(format(seed, scientific = FALSE), "\t", key)
  as.integer(fnv1a32(text) %% .Machine$integer.max)
}

# The 32-bit FNV-1a hash of a string's UTF-8 bytes, as a double.
fnv1a32 <- function(text) {
  h <- 2166136261
  for (b in as.integer(charToRaw(enc2utf8(text)))) {
    low <- h %% 256
    h <- h - low + bitwXor(as.integer(low), b)
    # h * 16777619 mod 2^32, split so that every product stays exact in a
    # double: 16777619 = 2^24 + 403.
    h <- ((h %% 256) * 2^24 + h * 403) %% 2^32
  }
  h
}

# `at` is read on the scale of the variable the formula names (conc in
# log(conc)), as predict() reads newdata; by default its quartiles.
check_at <- function(at, formula, data) {
  if (is.null(at)) {
    mf <- stats::model.frame(with_mono(formula, data), data,
                             na.action = stats::na.omit)
    first <- attr(attr(mf, "terms"), "specials")$mono
    # with mono() terms, the first term's variable as it enters the term
    x <- mf[[if (length(first)) first[1L] else 2L]]
    if (length(first)) x <- as.double(x)
    if (!predictor_like(x)) stop("formula: the predictor must be numeric", call. = FALSE)
    # the one column of data the predictor is made of (y ~ I(k * x) with k
    # the session's: x), as summary(at =) of a group's fit reads it
    v <- intersect(all.vars(formula[[3L]]), names(data))
    if (!length(first) && length(v) == 1L && predictor_like(data[[v]]))
      x <- data[[v]][stats::complete.cases(data[intersect(all.vars(formula), names(data))])]
    tc <- time_class(x)
    if (is.null(tc)) return(stats::quantile(x, c(0.25, 0.5, 0.75), names = FALSE))
    return(as_time(stats::quantile(time_number(x, tc), c(0.25, 0.5, 0.75),
                                   names = FALSE), tc))
  }
  if (!predictor_like(at) || !length(at) || any(!is.finite(at)))
    stop("at: must be finite numbers, the x values at which to report the curve",
         call. = FALSE)
  if (is.null(time_class(at))) as.double(at) else at
}

# The figures of one fitted group: the posterior mean of the curve at `at`,
# the probability that the curve is constant, and the worst R-hat and the
# smallest effective sample size over the intercept, sigma and the curve at
# `at`: the rank-normalised R-hat and the smaller of the bulk and tail
# effective sizes, the figures summary() of the group's fit reports and
# warns on. `outside` counts the values of `at` beyond the group's data.
group_row <- function(fit, at) {
  d <- fit$draws
  f <- group_curve(fit, at)
  q <- cbind(d$alpha, d$sigma, f)
  m <- lapply(seq_len(ncol(q)), function(j) chain_matrix(q[, j], d$chain))
  rhat <- if (max(d$chain) > 1) vapply(m, rank_rhat, 1) else NA_real_
  ess <- vapply(m, function(v) min(ess_bulk(v), ess_tail(v)), 1)
  list(f = colMeans(f), p_constant = group_constant(fit),
       rhat = if (all(is.na(rhat))) NA_real_ else max(rhat, na.rm = TRUE),
       ess = if (all(is.na(ess))) NA_real_ else min(ess, na.rm = TRUE),
       outside = group_outside(fit, at))
}

group_outside <- function(fit, at) {
  if (inherits(fit, "monofit_model")) return(0L)
  x <- at_x(fit, at)
  r <- range(fit$x)
  sum(x < r[1] | x > r[2])
}

# The figures of a group's curve: alpha + f(x) for one curve; for a fit of
# several terms, the partial effect of the first mono() term.
group_curve <- function(fit, at) {
  if (inherits(fit, "monofit_model")) partial_draws(fit, 1L, as.double(at))
  else curve_draws(fit, design_at(fit, at_x(fit, at)))
}

group_constant <- function(fit) {
  if (inherits(fit, "monofit_model")) return(term_constant(fit, 1L))
  mean(rowSums(fit$draws$zero) == ncol(fit$draws$zero))
}

# With mono() terms the figures are the first term's partial effect, "f1".
group_table <- function(keys, n, seeds, fits, rows, at, curve = "alpha+f") {
  ok <- !vapply(fits, inherits, logical(1), what = "monofit_error")
  fcols <- matrix(NA_real_, length(keys), length(at))
  for (k in which(ok)) fcols[k, ] <- rows[[k]]$f
  colnames(fcols) <- sprintf("%s(%s)", curve, vapply(seq_along(at), function(i)
    format(at[i], digits = 4), ""))
  pick <- function(name) vapply(seq_along(keys), function(k)
    if (ok[k]) as.double(rows[[k]][[name]]) else NA_real_, 1)
  unfinished <- vapply(fits, inherits, logical(1), what = "monofit_unfinished")
  out <- data.frame(group = keys, n = as.integer(n),
                    status = ifelse(ok, "ok", ifelse(unfinished, "not fitted", "error")),
                    seed = seeds,
                    stringsAsFactors = FALSE)
  out <- cbind(out, as.data.frame(fcols, check.names = FALSE))
  out$p_constant <- pick("p_constant")
  out$rhat <- pick("rhat")
  out$ess <- pick("ess")
  out$error <- ifelse(ok, NA_character_,
                      vapply(fits, function(f)
                        if (inherits(f, "monofit_error")) conditionMessage(f)
                        else NA_character_, ""))
  rownames(out) <- NULL
  out
}

# One group's fit (or its error entry), by key or position.
`[[.monofit_groups` <- function(x, i, ...) {
  fits <- .subset2(x, "fits")
  if (is.character(i) && !i %in% names(fits))
    stop(sprintf("no group \"%s\"", i), call. = FALSE)
  fits[[i]]
}

length.monofit_groups <- function(x) length(.subset2(x, "fits"))

names.monofit_groups <- function(x) names(.subset2(x, "fits"))

as.list.monofit_groups <- function(x, ...) .subset2(x, "fits")

summary.monofit_groups <- function(object, ...) .subset2(object, "table")

as.data.frame.monofit_groups <- function(x, ...) .subset2(x, "table")

print.monofit_groups <- function(x, n = 10L, ...) {
  tab <- .subset2(x, "table")
  failed <- sum(tab$status != "ok")
  cat(sprintf("monofit_groups: %d group(s) of %s, seed %s%s\n", nrow(tab),
              deparse(.subset2(x, "formula")), format(.subset2(x, "seed")),
              if (failed) sprintf(", %d failed", failed) else ""))
  shown <- tab[seq_len(min(n, nrow(tab))), setdiff(names(tab), "error"),
               drop = FALSE]
  print(shown, digits = 3, row.names = FALSE)
  if (nrow(tab) > n) cat(sprintf("... %d more; summary() gives the whole table\n",
                                 nrow(tab) - n))
  if (failed) cat("failed:", paste(sprintf("%s (%s)", tab$group[tab$status != "ok"],
                                           tab$error[tab$status != "ok"])[seq_len(min(failed, 3))],
                                   collapse = "; "), "\n")
  invisible(x)
}

print.monofit_error <- function(x, ...) {
  cat("<monofit error: ", conditionMessage(x), ">\n", sep = "")
  invisible(x)
}
