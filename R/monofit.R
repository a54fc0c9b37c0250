# monofit(): y = alpha + the sum of shape-constrained terms f_k(x_k) + the
# covariates' linear part + noise, fitted by a spike-and-slab Gibbs sampler
# on a monotone (or convex, or concave) basis per term. y ~ x is one
# increasing monotone curve. Everything the user gives is checked before the
# native code sees it: the samplers trust their caller and would turn bad
# input into NaN, a hang or a crash. The stages of a fit are in R/pipeline.R.

monofit <- function(x, ...) UseMethod("monofit")

monofit.formula <- function(formula, data = NULL, subset, na.action, weights) {
  no_extra_args(...)
  cl <- generic_call(match.call())
  mf <- match.call(expand.dots = FALSE)
  mf <- mf[c(1L, match(c("formula", "data", "subset", "na.action", "weights"),
                       names(mf), 0L))]
  input <- frame_input(mono_frame(mf, parent.frame()))
  opts <- mget(names(fit_defaults), environment())
  fit <- do.call(monofit_fit, c(list(input), opts))
  fit$call <- cl
  fit$terms <- input$terms
  if (!inherits(fit, "monofit_model")) {
    fit$time_class <- input$time_class
    # the predictor's variables that are columns of the data, so that `at`
    # is read on the right one even when the session has a variable of the
    # same name as well
    if (is.data.frame(data) || is.list(data))
      fit$data_vars <- intersect(all.vars(stats::delete.response(input$terms)),
                                 names(data))
  }
  fit
}
formals(monofit.formula) <- c(formals(monofit.formula), fit_defaults,
                              alist(... = ))

monofit.default <- function(x, y) {
  no_extra_args(...)
  cl <- generic_call(match.call())
  if (missing(y))
    arg_error("y", "is missing; call monofit(x, y) or monofit(y ~ x, data)")
  tc <- time_class(x)
  x <- as_predictor(x, "x:")
  check_variable(y, "y:")
  if (length(x) != length(y))
    arg_error("x, y", "lengths differ (%d and %d)", length(x), length(y))
  if (!is.null(weights) && (!is.numeric(weights) || length(weights) != length(y)))
    arg_error("weights", "must be a numeric vector of one value per observation (%d)",
              length(y))
  if (missing(na.action)) na.action <- getOption("na.action", "na.omit")
  na.action <- match.fun(na.action)
  frame <- data.frame(x = as.double(x), y = as.double(y))
  if (!is.null(weights)) frame$w <- as.double(weights)
  df <- tryCatch(na.action(frame),
                 error = function(e)
                   arg_error("na.action", "%s (x or y has NA values)",
                             conditionMessage(e)))
  input <- xy_input(df$x, df$y, df$w, attr(df, "na.action"), rownames(df))
  opts <- mget(names(fit_defaults), environment())
  fit <- do.call(monofit_fit, c(list(input), opts))
  fit$call <- cl
  fit$time_class <- tc
  fit
}
formals(monofit.default) <- c(formals(monofit.default), fit_defaults,
                              alist(na.action = , weights = NULL, ... = ))

# data |> monofit(y ~ x): the data frame arrives first. The fit is made, and
# its call kept, as monofit(formula, data = <the data>, ...).
monofit.data.frame <- function(x, formula, ...) {
  if (missing(formula) || !inherits(formula, "formula"))
    arg_error("formula", "a data frame comes first only with a formula after it, as in data |> monofit(y ~ x)")
  cl <- as.list(match.call())[-1L]
  rest <- cl[setdiff(names(cl), c("x", "formula"))]
  if ("data" %in% names(rest))
    arg_error("data", "is the data frame that comes first (data |> monofit(y ~ x)); give it once")
  eval(as.call(c(list(quote(monofit), formula = cl$formula, data = cl$x), rest)),
       parent.frame())
}

# The call as the user would write it, monofit(...) rather than the method,
# so that update() and eval() dispatch again.
generic_call <- function(cl) {
  cl[[1L]] <- quote(monofit)
  cl
}
