# mono(): a shape-constrained term in a monofit() formula, and the bases of
# its shapes. mono() runs inside the model frame: it checks its variable and
# options and hands the variable on with them attached, so that the term's
# basis is built later, from the rows the fit keeps.

mono <- function(x, direction = c("increasing", "decreasing"),
                 basis = c("ispline", "bernstein", "step"), M = NULL,
                 knots = NULL, boundary = NULL,
                 shape = c("monotone", "convex", "concave")) {
  label <- paste0("mono(", paste(deparse(substitute(x), width.cutoff = 500L),
                                 collapse = " "), ")")
  if (inherits(x, "monofit_mono"))
    term_error(label, "nests mono() terms; a mono() term takes a plain variable")
  if (is.factor(x) || is.character(x) || is.logical(x))
    term_error(label, "is of a %s; mono() takes a numeric variable",
               if (is.factor(x)) "factor" else paste(class(x)[1], "vector"))
  if (!is.numeric(x) || !is.null(dim(x)))
    term_error(label, "must be of a numeric vector")
  # Only the options written in the term are kept: the others fall back to
  # monofit()'s own arguments (see term_options()).
  given <- names(match.call())[-(1:2)]
  opts <- mget(intersect(given, names(formals(sys.function()))), environment())
  for (nm in intersect(names(opts), c("direction", "basis", "shape")))
    opts[[nm]] <- term_choice(opts[[nm]], nm, eval(formals(mono)[[nm]]), label)
  structure(as.double(x), class = "monofit_mono",
            mono = c(list(label = label,
                          var = paste(deparse(substitute(x), width.cutoff = 500L),
                                      collapse = " ")), opts))
}

# Keeps a term's options when the model frame drops rows.
`[.monofit_mono` <- function(x, i) {
  structure(unclass(x)[i], class = "monofit_mono", mono = attr(x, "mono"))
}

term_error <- function(label, fmt, ...)
  arg_error("formula", paste(label, if (...length()) sprintf(fmt, ...) else fmt))

# check_choice() (a unique abbreviation is taken) with the error led by the
# term.
term_choice <- function(v, name, choices, label)
  tryCatch(check_choice(v, name, choices), error = function(e)
    term_error(label, "%s must be one of %s", name,
               paste0("\"", choices, "\"", collapse = ", ")))

# Evaluates `expr` (a term's basis and design) with its errors led by the
# term: "formula: mono(x), M: at most ...".
within_term <- function(label, expr) {
  if (is.null(label)) return(expr)
  tryCatch(expr, error = function(e)
    stop(sprintf("formula: %s, %s", label, conditionMessage(e)), call. = FALSE))
}

# A term's options: its own, else monofit()'s `defaults` (direction, basis,
# M, knots, boundary), else mono()'s.
term_options <- function(own, defaults) {
  out <- list(direction = "increasing", basis = "ispline", M = NULL,
              knots = NULL, boundary = NULL, shape = "monotone")
  for (nm in names(out)) {
    v <- if (nm %in% names(own)) own[[nm]] else defaults[[nm]]
    if (!is.null(v)) out[[nm]] <- v
  }
  out
}

# The basis spec of a term with options `o` at the training x. A monotone
# term takes basis_spec(); a convex or concave one a shape basis. Either way
# the columns rise from 0 to 1 over the boundary, and the term's coefficients
# carry the sign of its direction.
term_spec <- function(x, o) {
  if (o$shape == "monotone") {
    spec <- basis_spec(x, o$basis, o$M, o$knots, o$boundary)
    return(c(spec, list(shape = "monotone", direction = o$direction)))
  }
  shape_spec(x, o)
}

# Convex and concave terms. Column 1 is the line from 0 to 1 over the
# boundary; the others are integrals of quadratic I-splines
# (splines2::cSpline), convex, rising from 0 with zero slope at the lower
# boundary to 1 at the upper one. Their non-negative combinations are exactly
# increasing convex curves made of cubic pieces, and a zero coefficient takes
# away that column's curvature, so the curve can be exactly straight over a
# stretch. Reflected (1 - C(lo + hi - x)) they are increasing concave. A
# decreasing term takes the coefficients <= 0 on the columns of the opposite
# curvature: -(concave rising) is convex falling.
shape_spec <- function(x, o) {
  if (o$basis != "ispline")
    arg_error("basis", "a %s term needs the \"ispline\" basis, not \"%s\"",
              o$shape, o$basis)
  d <- length(unique(x))
  spec <- basis_spec(x, "ispline", NULL, o$knots, o$boundary)
  if (is.null(o$knots)) {
    M <- if (is.null(o$M)) max(4L, default_basis_size("ispline", length(x), d))
         else check_count(o$M, "M", min = 1)
    if (M < 4) arg_error("M", "a %s term needs at least 4 functions", o$shape)
    if (M > max(4L, d))
      arg_error("M", "at most %d basis functions for %d distinct x values, not %d",
                max(4L, d), d, M)
    K <- M - 4L
    knots <- if (K > 0)
      unique(stats::quantile(x, seq_len(K) / (K + 1), names = FALSE)) else numeric(0)
    spec$knots <- knots[knots > spec$boundary[1] & knots < spec$boundary[2]]
  }
  increasing_curve <- if (xor(o$shape == "convex", o$direction == "decreasing"))
    "convex" else "concave"
  list(type = "ispline", M = length(spec$knots) + 4L, knots = spec$knots,
       boundary = spec$boundary, degree = 2L, shape = o$shape,
       direction = o$direction, curve = increasing_curve)
}

# The columns of a convex or concave spec at x. Past the boundary each column
# goes on as the straight line of its end slope, so the curve keeps its shape.
shape_matrix <- function(spec, x) {
  lo <- spec$boundary[1]
  hi <- spec$boundary[2]
  u <- if (spec$curve == "convex") x else lo + hi - x
  conv <- function(v, derivs = 0L) {
    B <- splines2::cSpline(v, knots = spec$knots, degree = spec$degree,
                           intercept = TRUE, Boundary.knots = spec$boundary,
                           scale = FALSE, derivs = derivs)
    B <- matrix(as.double(B), length(v))
    line <- if (derivs == 0L) (v - lo) / (hi - lo) else rep(1 / (hi - lo), length(v))
    cbind(line, B)
  }
  end <- conv(c(lo, hi))
  top <- end[2, ]
  top[1] <- 1
  inside <- pmin(pmax(u, lo), hi)
  C <- conv(inside)
  slope <- conv(c(lo, hi), derivs = 1L)
  below <- u < lo
  above <- u > hi
  if (any(below)) C[below, ] <- C[below, , drop = FALSE] +
    outer(u[below] - lo, slope[1, ])
  if (any(above)) C[above, ] <- C[above, , drop = FALSE] +
    outer(u[above] - hi, slope[2, ])
  C <- sweep(C, 2L, top, "/")
  if (spec$curve == "concave") C <- 1 - C
  X <- matrix(as.double(C), length(x), spec$M)
  colnames(X) <- paste0("b", seq_len(spec$M))
  X
}
