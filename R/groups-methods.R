# coef(), predict() and plot() of a monofit_groups object: each group's fit
# asked in turn, a failed group answering with NA (coef, predict) or a clear
# error (plot) rather than a figure it does not have.

failed_group <- function(entry) inherits(entry, "monofit_error")

# The groups `which` names (keys or positions), checked; all by default.
pick_groups <- function(x, which, arg = "which") {
  keys <- names(x)
  if (is.null(which)) return(keys)
  if (is.numeric(which)) {
    if (anyNA(which) || any(which < 1 | which > length(keys) | which != round(which)))
      stop(sprintf("%s: positions must lie in 1..%d", arg, length(keys)), call. = FALSE)
    return(keys[which])
  }
  which <- as.character(which)
  unknown <- setdiff(which, keys)
  if (length(unknown))
    stop(sprintf("%s: no group %s", arg,
                 paste0("\"", unknown, "\"", collapse = ", ")), call. = FALSE)
  which
}

# One row per group: the posterior means of (Intercept) and of the basis
# coefficients b1, b2, ...; groups whose bases are smaller have NA past their
# last coefficient, failed groups NA throughout.
coef.monofit_groups <- function(object, ...) {
  fits <- as.list(object)
  cf <- lapply(fits, function(f) if (failed_group(f)) NULL else coef(f))
  width <- max(1L, lengths(cf))
  out <- matrix(NA_real_, length(fits), width,
                dimnames = list(names(fits),
                                c("(Intercept)", paste0("b", seq_len(width - 1L)))))
  for (k in seq_along(cf)) if (length(cf[[k]])) out[k, seq_along(cf[[k]])] <- cf[[k]]
  out
}

# With newdata holding the group column (or `group` given, one key per row),
# one prediction per row from that row's group, in the rows' order. Without
# either, a list of each group's predict() at newdata (its fitted values when
# newdata is missing). Failed groups give NA, with a warning.
predict.monofit_groups <- function(object, newdata, group = NULL, ...) {
  fits <- as.list(object)
  col <- group_column(object)
  if (missing(newdata)) newdata <- NULL
  if (is.null(group) && !is.null(col) && is.data.frame(newdata) && col %in% names(newdata))
    group <- newdata[[col]]
  failed <- names(fits)[vapply(fits, failed_group, NA)]
  if (is.null(group)) {
    if (length(failed))
      warning(sprintf("group: %s failed; NA for it", paste(failed, collapse = ", ")),
              call. = FALSE)
    return(lapply(fits, function(f)
      if (failed_group(f)) NA_real_ else predict(f, newdata, ...)))
  }
  if (is.null(newdata))
    stop("newdata: is needed with group, one row per value of the group", call. = FALSE)
  group <- as.character(group)
  if (length(group) != nrow(as.data.frame(newdata)))
    stop(sprintf("group: must hold one key per row of newdata (%d), not %d",
                 nrow(as.data.frame(newdata)), length(group)), call. = FALSE)
  unknown <- setdiff(stats::na.omit(group), names(fits))
  if (length(unknown))
    stop(sprintf("group: no group %s", paste0("\"", unknown, "\"", collapse = ", ")),
         call. = FALSE)
  hit <- intersect(failed, group)
  if (length(hit))
    warning(sprintf("group: %s failed; NA for its rows", paste(hit, collapse = ", ")),
            call. = FALSE)
  out <- NULL
  for (key in setdiff(unique(stats::na.omit(group)), failed)) {
    rows <- which(group == key)
    p <- predict(fits[[key]], newdata[rows, , drop = FALSE], ...)
    if (is.null(out)) out <- if (is.matrix(p))
      matrix(NA_real_, length(group), ncol(p), dimnames = list(NULL, colnames(p)))
      else rep(NA_real_, length(group))
    if (is.matrix(p)) out[rows, ] <- p else out[rows] <- p
  }
  if (is.null(out)) out <- rep(NA_real_, length(group))
  name_rows(out, rownames(newdata))
}

# The group column's name, when the groups came from a column of the data.
group_column <- function(object) {
  g <- .subset2(object, "call")$group
  if (is.name(g)) return(as.character(g))
  if (is.character(g) && length(g) == 1L) return(g)
  NULL
}

# One panel per group (or per group in `which`), in a grid; each is plot() of
# that group's fit, titled by its key, with the arguments in `...`. A failed
# group named in `which` is an error; by default failed groups are left out.
plot.monofit_groups <- function(x, which = NULL, max_panels = 16L,
                                legend = FALSE, ...) {
  keys <- pick_groups(x, which)
  max_panels <- check_count(max_panels, "max_panels", min = 1)
  failed <- keys[vapply(as.list(x)[keys], failed_group, NA)]
  if (is.null(which) && length(failed)) {
    message(sprintf("leaving out %d failed group(s): %s", length(failed),
                    paste(utils::head(failed, 5), collapse = ", ")))
    keys <- setdiff(keys, failed)
  }
  for (key in keys) {
    entry <- x[[key]]
    if (failed_group(entry))
      stop(sprintf("which: group \"%s\" failed (%s); it has no curve to plot",
                   key, conditionMessage(entry)), call. = FALSE)
  }
  if (length(keys) > max_panels) {
    message(sprintf("plotting the first %d of %d groups; choose others with which =",
                    max_panels, length(keys)))
    keys <- keys[seq_len(max_panels)]
  }
  cols <- ceiling(sqrt(length(keys)))
  old <- graphics::par(mfrow = c(ceiling(length(keys) / cols), cols))
  on.exit(graphics::par(old))
  out <- lapply(keys, function(key) plot(x[[key]], main = key, legend = legend, ...))
  invisible(stats::setNames(out, keys))
}

# A failed group's entry stands where its fit would be. Asked for what only a
# fit has (its curve, predictions, coefficients), it says that the group
# failed and why, rather than failing somewhere inside a method meant for
# something else.
no_fit <- function(object, what) {
  key <- object$group
  stop(sprintf("%s: %s failed (%s); it has no fit", what,
               if (is.null(key)) "this group" else sprintf("group \"%s\"", key),
               conditionMessage(object)), call. = FALSE)
}

plot.monofit_error <- function(x, ...) no_fit(x, "plot()")
predict.monofit_error <- function(object, ...) no_fit(object, "predict()")
summary.monofit_error <- function(object, ...) no_fit(object, "summary()")
coef.monofit_error <- function(object, ...) no_fit(object, "coef()")
fitted.monofit_error <- function(object, ...) no_fit(object, "fitted()")
residuals.monofit_error <- function(object, ...) no_fit(object, "residuals()")
