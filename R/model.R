# The model a formula (or x and y) describes, and its design: the stages
# "terms" and "design" of the pipeline (R/pipeline.R).

# The model frame of a monofit() call: `mf` is the call to stats::model.frame
# (formula, data, subset, na.action, weights), evaluated in `env`. mono()
# terms are marked as specials, and the formula's environment gets a child
# that holds mono(), so a formula finds it wherever it was written.
mono_frame <- function(mf, env) {
  f <- eval(mf$formula, env)
  if (!inherits(f, "formula"))
    arg_error("formula", "must be a formula such as y ~ x or y ~ mono(x) + z")
  data <- if (!is.null(mf$data)) eval(mf$data, env)
  mf$formula <- with_mono(f, data, env)
  mf[[1L]] <- quote(stats::model.frame)
  tryCatch(eval(mf, env), error = function(e) {
    msg <- conditionMessage(e)
    if (grepl("missing values", msg))
      arg_error("na.action", "%s (x or y has NA values)", msg)
    if (grepl("invalid type .*'\\(weights\\)'", msg)) arg_error("weights", "must be a numeric vector")
    if (grepl("(weights)", msg, fixed = TRUE))
      arg_error("weights", "must have one value per observation, not %d",
                length(eval(mf$weights, as.list(data), env)))
    stop(e)
  })
}

# The terms of formula `f` with mono() marked as a special and found from
# the formula's environment (a child of it that holds mono()).
with_mono <- function(f, data = NULL, env = parent.frame()) {
  fenv <- new.env(parent = environment(f) %||% env)
  assign("mono", mono, envir = fenv)
  f <- plain_mono(f)
  tt <- tryCatch(stats::terms(f, specials = "mono", data = data),
                 error = function(e) arg_error("formula", conditionMessage(e)))
  environment(tt) <- fenv
  tt
}

# monofit::mono(x) written as mono(x), so that terms() sees the special.
plain_mono <- function(e) {
  if (!is.call(e)) return(e)
  head <- e[[1L]]
  if (is.call(head) && identical(head[[3L]], quote(mono)) &&
      (identical(head[[1L]], quote(`::`)) || identical(head[[1L]], quote(`:::`))) &&
      identical(head[[2L]], quote(monofit)))
    e[[1L]] <- quote(mono)
  for (i in seq_along(e)[-1L]) if (is.call(e[[i]])) e[[i]] <- plain_mono(e[[i]])
  e
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# The input of the worker from a model frame.
frame_input <- function(mf) {
  tt <- attr(mf, "terms")
  if (attr(tt, "response") != 1L)
    arg_error("formula", "must be of the form y ~ x, with one response and one predictor")
  if (attr(tt, "intercept") != 1L)
    arg_error("formula", "the intercept cannot be removed; the curve always has one")
  y <- mf[[1L]]
  # a logical, factor or two-column response may be binomial's:
  # family_input() checks the response against the family
  binomial_like <- is.logical(y) || is.factor(y) ||
    (is.matrix(y) && is.numeric(y) && ncol(y) == 2L)
  if (!binomial_like)
    check_variable(y, sprintf("formula: the response %s", names(mf)[1L]))
  w <- stats::model.weights(mf)
  list(frame = mf, terms = tt, y = if (binomial_like) y else as.double(y),
       rows = rownames(mf),
       time_class = if (!length(attr(tt, "specials")$mono) &&
                        length(attr(tt, "term.labels")) == 1L)
         time_class(mf[[attr(tt, "term.labels")]]),
       weights = check_weights(w, NROW(y)),
       weights_given = !is.null(w),
       offset = stats::model.offset(mf), na_action = attr(mf, "na.action"),
       names = c(y = names(mf)[1L]))
}

# The input of the worker from x and y (the default method).
xy_input <- function(x, y, weights, na_action, rows) {
  list(frame = NULL, x = x, y = y, rows = rows,
       weights = check_weights(weights, length(y)),
       weights_given = !is.null(weights), offset = NULL,
       na_action = na_action, names = c(x = "x", y = "y"))
}

# terms: the response, weights and offset, the mono() terms (each with its
# variable and resolved options) and the covariates' columns. A formula with
# no mono() term and one numeric predictor, and the default method, make one
# plain monotone term whose options are monofit()'s own; its errors name x.
model_terms <- function(input, opts) {
  defaults <- opts[c("direction", "basis", "M", "knots", "boundary")]
  mf <- input$frame
  if (is.null(mf)) {
    mono <- list(plain_term(input$x, "x", defaults))
    covariates <- NULL
    names <- input$names
  } else {
    parts <- split_terms(mf, defaults)
    mono <- parts$mono
    covariates <- parts$covariates
    names <- c(x = mono[[1L]]$var, y = input$names[["y"]])
  }
  y <- input$y
  w <- input$weights
  keep <- if (is.null(w)) rep(TRUE, length(y)) else w > 0
  for (t in mono) {
    if (any(is.infinite(t$x)))
      data_error(t, "%d infinite value(s); remove them or make them NA",
                 sum(is.infinite(t$x)))
  }
  if (any(is.infinite(y)))
    arg_error("y", "%d infinite value(s); remove them or make them NA",
              sum(is.infinite(y)))
  if (anyNA(y) || any(vapply(mono, function(t) anyNA(t$x), NA)))
    arg_error("na.action", "left missing values in x or y; use na.omit or na.exclude")
  if (!is.null(input$offset) && any(!is.finite(input$offset)))
    arg_error("formula", "the offset has %d value(s) that are not finite",
              sum(!is.finite(input$offset)))
  n <- sum(keep)
  if (n < 3) {
    dropped <- c(if (length(input$na_action))
                   sprintf("%d with missing values", length(input$na_action)),
                 if (n < length(y)) sprintf("%d with zero weights", length(y) - n))
    arg_error("x, y", "%d observation(s)%s; at least 3 are needed", n,
              if (length(dropped)) paste(" after removing", paste(dropped, collapse = " and "))
              else "")
  }
  for (t in mono) {
    xk <- t$x[keep]
    if (all(xk == xk[1])) data_error(t, "is constant, so no curve in %s can be fitted",
                                     t$var)
  }
  list(y = y, weights = if (input$weights_given) w, offset = input$offset,
       keep = keep, mono = mono, covariates = covariates, names = names,
       terms = input$terms, na_action = input$na_action, rows = input$rows)
}

# An error about a term's data: "x: ..." for the plain curve, else
# "formula: mono(x) ...".
data_error <- function(t, fmt, ...) {
  if (t$plain) arg_error("x", fmt, ...)
  else term_error(t$name, fmt, ...)
}

plain_term <- function(x, var, defaults) {
  list(index = 1L, name = NULL, label = var, var = var, column = var,
       x = as.double(x), opts = term_options(list(), defaults), plain = TRUE)
}

# The mono() terms and the covariates of a model frame.
split_terms <- function(mf, defaults) {
  tt <- attr(mf, "terms")
  vars <- as.list(attr(tt, "variables"))[-1L]
  vnames <- vapply(vars, function(v) paste(deparse(v, width.cutoff = 500L),
                                           collapse = " "), "")
  special <- attr(tt, "specials")$mono
  factors <- attr(tt, "factors")
  labels <- attr(tt, "term.labels")
  order <- attr(tt, "order")
  if (1L %in% special)
    arg_error("formula", "mono() belongs on the right-hand side, not in the response")
  for (v in setdiff(seq_along(vars)[-1L], c(special, attr(tt, "offset")))) {
    if ("mono" %in% all.names(vars[[v]]))
      arg_error("formula", "%s: a mono() term must stand alone, not inside another expression",
                vnames[v])
  }
  mono_terms <- integer(0)
  for (v in special) {
    cols <- which(factors[vnames[v], ] > 0)
    long <- cols[order[cols] > 1L]
    if (length(long))
      term_error(attr(mf[[vnames[v]]], "mono")$label,
                 "cannot be part of the interaction %s; a mono() term enters alone",
                 labels[long[1L]])
    mono_terms <- c(mono_terms, cols)
  }
  if (!length(special)) {
    # y ~ x: one plain monotone term, as monofit() has always fitted
    if (length(labels) != 1L || order[1L] != 1L)
      arg_error("formula", "must be of the form y ~ x, with one response and one predictor, or mark the monotone terms with mono(), as in y ~ mono(x) + z")
    x <- as_predictor(mf[[labels]], sprintf("formula: the predictor %s", labels))
    return(list(mono = list(plain_term(x, labels, defaults)), covariates = NULL))
  }
  mono <- lapply(seq_along(special), function(k) {
    col <- mf[[vnames[special[k]]]]
    a <- attr(col, "mono")
    list(index = k, name = a$label, label = a$label, var = a$var,
         x = as.double(col), column = vnames[special[k]],
         opts = term_options(a[setdiff(names(a), c("label", "var"))], defaults),
         plain = FALSE)
  })
  list(mono = mono, covariates = covariate_columns(mf, tt, mono_terms))
}

# The covariates' columns: the model matrix of the formula without its mono()
# terms and intercept, factors coded by treatment contrasts. Kept with it:
# what rebuilds the same columns from new data.
covariate_columns <- function(mf, tt, mono_terms) {
  others <- setdiff(seq_along(attr(tt, "term.labels")), mono_terms)
  if (!length(others)) return(NULL)
  used <- unique(unlist(lapply(others, function(j)
    rownames(attr(tt, "factors"))[attr(tt, "factors")[, j] > 0])))
  discrete <- used[vapply(used, function(v) {
    x <- mf[[v]]
    is.factor(x) || is.character(x)
  }, NA)]
  for (v in discrete) {
    if (is.factor(mf[[v]])) mf[[v]] <- droplevels(mf[[v]])
    if (length(unique(mf[[v]])) < 2L)
      arg_error("formula", "the factor %s has a single level in the data, so it cannot be told apart from the intercept",
                v)
  }
  contrasts <- stats::setNames(rep(list("contr.treatment"), length(discrete)),
                               discrete)
  Z <- plain_model_matrix(tt, mf, contrasts)
  keep <- attr(Z, "assign") %in% others
  cols <- colnames(Z)[keep]
  Z <- Z[, keep, drop = FALSE]
  if (any(!is.finite(Z)))
    arg_error("formula", "the covariate %s has values that are not finite",
              cols[which(colSums(!is.finite(Z)) > 0)[1L]])
  list(Z = unname(Z), names = cols, contrasts = contrasts,
       xlevels = stats::.getXlevels(tt, mf))
}

# model.matrix() of a frame whose mono() columns are plain numbers again.
plain_model_matrix <- function(tt, mf, contrasts) {
  for (v in names(mf)) if (inherits(mf[[v]], "monofit_mono")) mf[[v]] <- unclass(mf[[v]])
  stats::model.matrix(tt, mf, contrasts.arg = if (length(contrasts)) contrasts)
}

# design: each term's basis (built from the rows the fit keeps) and columns,
# then the covariates; term[j] says which mono() term column j belongs to (0
# for a covariate). Everything is checked here: a basis column that is zero
# or constant over the data, a covariate constant over it, and covariates or
# terms that the others already span.
model_design <- function(model, opts) {
  keep <- model$keep
  # the exact sampler's one curve keeps its columns' names b1, b2, ...
  general <- !is.null(exact_obstacle(model))
  specs <- list()
  blocks <- list()
  term <- integer(0)
  for (t in model$mono) {
    xk <- t$x[keep]
    specs[[t$index]] <- within_term(t$name,
      if (t$plain) basis_spec(xk, t$opts$basis, t$opts$M, t$opts$knots,
                              t$opts$boundary)
      else term_spec(xk, t$opts))
  }
  # The whole peak is checked before the first large allocation: the columns
  # each basis makes, read from its value at one point.
  cols <- sum(vapply(model$mono, function(t)
    ncol(basis_matrix(specs[[t$index]], t$x[keep][1L])), 1)) +
    if (is.null(model$covariates$Z)) 0 else ncol(model$covariates$Z)
  check_memory(stored_draws(opts$iter, opts$thin, opts$burnin), cols,
               opts$chains, sum(keep), chains_together(opts$cores, opts$chains))
  for (t in model$mono) {
    spec <- specs[[t$index]]
    within_term(t$name, {
      Xk <- with_memory_errors(basis_matrix(spec, t$x), "the basis")
      o <- t$opts
      check_design(Xk[keep, , drop = FALSE],
                   if (!is.null(o$knots)) "knots" else if (!is.null(o$boundary))
                     "boundary" else "M")
    })
    if (general) colnames(Xk) <- paste0(t$label, ".", colnames(Xk))
    blocks[[t$index]] <- Xk
    term <- c(term, rep(t$index, ncol(Xk)))
  }
  Z <- model$covariates$Z
  if (!is.null(Z)) {
    colnames(Z) <- model$covariates$names
    blocks <- c(blocks, list(Z))
    term <- c(term, rep(0L, ncol(Z)))
  }
  X <- do.call(cbind, blocks)
  design <- list(X = X[keep, , drop = FALSE], X_all = X, term = term,
                 specs = specs,
                 term_names = vapply(model$mono, `[[`, "", "label"))
  check_span(design, model)
  design
}

# Refuses covariates the intercept and the terms already span, and terms
# that overlap one another (the same variable twice, say): their
# coefficients could not be told apart.
check_span <- function(design, model) {
  if (length(model$mono) == 1L && !any(design$term == 0L)) return(invisible())
  X <- sweep(design$X, 2L, colMeans(design$X))
  z <- design$term == 0L
  for (j in which(z)) {
    if (all(abs(X[, j]) <= 1e-12 * max(1, abs(design$X[, j]))))
      arg_error("formula", "the covariate %s is constant over the data, so it cannot be told apart from the intercept",
                colnames(X)[j])
  }
  rank <- function(cols) {
    if (!any(cols)) return(0L)
    A <- X[, cols, drop = FALSE]
    qr(sweep(A, 2L, sqrt(colSums(A^2)), "/"), tol = 1e-7)$rank
  }
  own <- vapply(seq_along(model$mono), function(k) rank(design$term == k), 1L)
  for (k in seq_along(model$mono)[-1L]) {
    before <- design$term > 0L & design$term < k
    if (rank(before | design$term == k) < rank(before) + own[k])
      term_error(model$mono[[k]]$name, "overlaps an earlier mono() term (each curve could trade off against the other); give each variable one term")
  }
  base <- design$term > 0L
  have <- rank(base)
  for (j in which(z)) {
    now <- rank(base | seq_along(z) == j)
    if (now <= have)
      arg_error("formula", "the covariate %s is collinear with the intercept, the mono() terms or the covariates before it; drop it",
                colnames(X)[j])
    base[j] <- TRUE
    have <- now
  }
  invisible()
}
