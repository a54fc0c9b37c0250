# Where is the curve flat? A zero coefficient removes its column's rise, so f
# is constant over a stretch exactly when every coefficient whose column can
# rise there is zero; the probability of that is the share of draws in which
# they all are. Which columns can rise over a stretch is a property of the
# basis:
#   ispline, bernstein  those that change over it;
#   step                step k (at knot s_k) may rise anywhere in
#                       (s_{k-1}, s_k], s_0 being the smallest x: the data
#                       place a rise no closer than between two change
#                       points, so a stretch inside that interval is no
#                       surer to be flat than the interval itself.
# The answer is the data's only where the basis can rise: beyond the data
# (and, on the step basis, above its last step) the curve is flat by
# construction, so those parts are left out and said so.

# The range over which the basis can rise within the data.
flat_range <- function(object) {
  r <- range(object$x)
  if (object$basis$type == "step") r[2] <- max(object$basis$knots)
  r
}

# intervals x M: can column k rise somewhere in [a_i, b_i]? For a convex or
# concave term (see mono()) the question is whether the column bends there:
# a zero coefficient then leaves the term straight, not flat. A convex
# column is straight over [a, b] exactly when its midpoint lies on the chord.
can_rise <- function(object, a, b) {
  spec <- object$basis
  if (!is.null(spec$curve)) {
    chord <- (basis_matrix(spec, a) + basis_matrix(spec, b)) / 2
    return(abs(basis_matrix(spec, (a + b) / 2) - chord) > 1e-12)
  }
  if (spec$type == "step") {
    s <- spec$knots
    lo <- c(min(object$x), s[-length(s)])
    return(outer(a, s, `<`) & outer(b, lo, `>`))
  }
  (basis_matrix(spec, b) - basis_matrix(spec, a)) > 1e-12
}

# draws x intervals: is the curve of that draw flat over [a_i, b_i]?
flat_draws <- function(object, a, b) {
  rises <- can_rise(object, a, b)
  (!object$draws$zero + 0) %*% t(rises + 0) == 0
}

# The stretches between the basis's own change points, where the data can
# tell flat from rising: between knots on the ispline and step bases, the
# whole range on the bernstein basis (each of its columns rises everywhere).
flat_table <- function(object) {
  r <- flat_range(object)
  spec <- object$basis
  cp <- switch(spec$type,
    step = c(r[1], spec$knots),
    ispline = c(r[1], spec$knots[spec$knots > r[1] & spec$knots < r[2]], r[2]),
    bernstein = r)
  cp <- unique(cp)
  from <- cp[-length(cp)]
  to <- cp[-1]
  data.frame(from = from, to = to,
             p_flat = colMeans(flat_draws(object, from, to)))
}

p_flat <- function(fit, a, b, term = NULL) {
  if (!inherits(fit, "monofit"))
    stop("fit: must be a monofit fit", call. = FALSE)
  # A fit of mono() terms: the term's own stretches, on its variable's scale
  # (as summary(at = ) reads it); `term` names it when there are several.
  model <- inherits(fit, "monofit_model")
  k <- if (model) p_flat_term(fit, term)
  else if (!is.null(term))
    stop("term: only a fit of mono() terms has terms to choose from", call. = FALSE)
  scale <- if (model) fit$mono[[k]]$var else at_name(fit)
  for (arg in c("a", "b")) {
    v <- get(arg)
    if (!predictor_like(v) || !length(v) || any(!is.finite(v)))
      stop(sprintf("%s: must be finite numbers, ends of the intervals on the scale of %s",
                   arg, scale), call. = FALSE)
  }
  if (length(a) != length(b) && length(a) != 1L && length(b) != 1L)
    stop(sprintf("a, b: lengths differ (%d and %d); give one interval per pair, or one end for all",
                 length(a), length(b)), call. = FALSE)
  n <- max(length(a), length(b))
  a <- rep(a, length.out = n)  # rep() keeps a Date a Date
  b <- rep(b, length.out = n)
  if (any(a >= b)) stop("a, b: every interval needs a < b", call. = FALSE)
  if (model) {
    view <- term_view(fit, k)
    ta <- as.double(a)
    tb <- as.double(b)
  } else {
    view <- fit
    # On the fitted scale; a decreasing transformation swaps the ends.
    ta <- unname(at_x(fit, a, "a"))
    tb <- unname(at_x(fit, b, "b"))
    scale <- fit$names[["x"]]
  }
  if (any(!is.finite(c(ta, tb))))
    stop(sprintf("a, b: %d end(s) give no finite value of %s",
                 sum(!is.finite(c(ta, tb))), scale), call. = FALSE)
  lo <- pmin(ta, tb)
  hi <- pmax(ta, tb)
  r <- flat_range(view)
  clipped <- lo < r[1] | hi > r[2]
  lo <- pmax(lo, r[1])
  hi <- pmin(hi, r[2])
  none <- lo >= hi
  if (any(clipped))
    warning(sprintf("a, b: %d interval(s) reach beyond [%s, %s] of %s, where the curve is flat by construction; they are answered over the part inside (NA when none is)",
                    sum(clipped), format(r[1], digits = 4),
                    format(r[2], digits = 4), scale), call. = FALSE)
  out <- rep(NA_real_, n)
  if (any(!none))
    out[!none] <- colMeans(flat_draws(view, lo[!none], hi[!none]))
  out
}

# The number of the mono() term p_flat() asks about: the only one, or the
# one `term` names (as "mono(x)" or by its variable, "x").
p_flat_term <- function(fit, term) {
  terms <- names(fit$mono)
  vars <- vapply(fit$mono, `[[`, "", "var")
  if (!length(terms))
    stop("fit: has no mono() term to be flat", call. = FALSE)
  if (is.null(term)) {
    if (length(terms) == 1L) return(1L)
    stop(sprintf("term: the fit has %d mono() terms; name one of %s",
                 length(terms), paste(terms, collapse = ", ")), call. = FALSE)
  }
  k <- if (is.character(term) && length(term) == 1L && !is.na(term))
    match(term, terms, nomatch = match(term, vars))
  if (is.null(k) || is.na(k))
    stop(sprintf("term: must name one of the fit's mono() terms, %s",
                 paste(terms, collapse = ", ")), call. = FALSE)
  k
}

# The stretches to shade as flat: stretches of the flat table chosen, surest
# first, as long as the curve is flat over all chosen ones together with
# posterior probability at least `level`. Many short stretches each likely
# flat do not add up to a flat curve; this joint reading shows only what the
# posterior supports at once. Returns the chosen stretches, neighbours
# merged, each with the joint probability of all of them.
flat_shading <- function(object, level) {
  tab <- flat_table(object)
  tab <- tab[tab$p_flat >= level, , drop = FALSE]
  none <- data.frame(from = numeric(0), to = numeric(0), p_joint = numeric(0))
  if (!nrow(tab)) return(none)
  tab <- tab[order(-tab$p_flat), , drop = FALSE]
  flat <- flat_draws(object, tab$from, tab$to)
  all_flat <- rep(TRUE, nrow(flat))
  chosen <- logical(nrow(tab))
  for (j in seq_len(nrow(tab))) {
    both <- all_flat & flat[, j]
    if (mean(both) >= level) {
      all_flat <- both
      chosen[j] <- TRUE
    }
  }
  tab <- tab[chosen, , drop = FALSE]
  tab <- tab[order(tab$from), , drop = FALSE]
  # Stretches that meet are drawn as one.
  run <- cumsum(c(TRUE, tab$from[-1] > tab$to[-nrow(tab)]))
  data.frame(from = unname(tapply(tab$from, run, min)),
             to = unname(tapply(tab$to, run, max)), p_joint = mean(all_flat))
}
