# Monotone bases. Every column rises from 0 at the lower boundary of x to 1 at
# the upper one, so the curve sum_k beta_k B_k(x) is non-decreasing whenever
# the coefficients are non-negative, and a zero coefficient removes that
# column's rise. A basis is described by a small list (its "spec") that the
# fitted object keeps, so that predict() rebuilds exactly the same columns.

basis_types <- c("ispline", "bernstein", "step")

# Default number of basis functions for n observations with d distinct x:
# ceiling(2 n^(1/3)), at least 3 and at most d - 1 (more columns than distinct
# x values add nothing the data can tell apart). The step basis puts a step at
# every distinct x above the smallest, up to 100 steps.
default_basis_size <- function(type, n, d) {
  if (type == "step") return(min(d - 1L, 100L))
  as.integer(max(3, min(d - 1, ceiling(2 * n^(1 / 3)))))
}

# Builds the spec from the training x. `M`, `knots` and `boundary` are the
# user's (NULL for defaults); they are checked here, before any column exists.
basis_spec <- function(x, type, M = NULL, knots = NULL, boundary = NULL) {
  d <- length(unique(x))
  if (!is.null(M)) M <- check_count(M, "M", min = 1)
  # More columns than distinct x cannot be told apart, and a sweep costs
  # n M^2: a huge M would only hang the sampler.
  if (!is.null(M) && M > max(3L, d))
    stop(sprintf("M: at most %d basis functions for %d distinct x values, not %d",
                 max(3L, d), d, M), call. = FALSE)
  if (!is.null(knots) && length(knots) > d)
    stop(sprintf("knots: at most %d knots for %d distinct x values, not %d",
                 d, d, length(knots)), call. = FALSE)
  if (!is.null(boundary)) {
    if (type == "step")
      stop("boundary: the step basis has no boundary; give knots instead",
           call. = FALSE)
    if (!is.numeric(boundary) || length(boundary) != 2 ||
        any(!is.finite(boundary)) || boundary[1] >= boundary[2])
      stop("boundary: must be two finite increasing numbers", call. = FALSE)
    if (boundary[1] > min(x) || boundary[2] < max(x))
      stop(sprintf("boundary: [%g, %g] must cover the range of x [%g, %g]",
                   boundary[1], boundary[2], min(x), max(x)), call. = FALSE)
  } else {
    boundary <- range(x)
  }
  if (!is.null(knots)) {
    if (type == "bernstein")
      stop("knots: the bernstein basis has no knots; give M instead",
           call. = FALSE)
    if (!is.numeric(knots) || length(knots) < 1 || any(!is.finite(knots)))
      stop("knots: must be finite numbers", call. = FALSE)
    if (is.unsorted(knots, strictly = TRUE))
      stop("knots: must be strictly increasing", call. = FALSE)
    knots <- as.double(knots)
  }
  switch(type,
    ispline = {
      if (is.null(knots)) {
        if (is.null(M)) M <- default_basis_size(type, length(x), d)
        if (M < 3)
          stop("M: the ispline basis needs at least 3 functions", call. = FALSE)
        K <- M - 3L
        knots <- if (K > 0)
          unique(stats::quantile(x, seq_len(K) / (K + 1), names = FALSE))
        else numeric(0)
        # Ties in x can put a quantile on the boundary; such a knot adds nothing.
        knots <- knots[knots > boundary[1] & knots < boundary[2]]
      } else if (any(knots <= boundary[1] | knots >= boundary[2])) {
        stop(sprintf("knots: must lie strictly inside the boundary [%g, %g]",
                     boundary[1], boundary[2]), call. = FALSE)
      }
      list(type = type, M = length(knots) + 3L, knots = knots,
           boundary = boundary, degree = 2L)
    },
    bernstein = {
      if (is.null(M)) M <- default_basis_size(type, length(x), d)
      list(type = type, M = M, knots = NULL, boundary = boundary)
    },
    step = {
      if (is.null(knots)) {
        v <- sort(unique(x))[-1]
        if (is.null(M)) M <- default_basis_size(type, length(x), d)
        if (M > length(v))
          stop(sprintf("M: the step basis allows at most %d steps here (one per distinct x above the smallest)",
                       length(v)), call. = FALSE)
        # M steps spread evenly in rank, none at the ends unless all are used
        knots <- v[round(seq_len(M) * (length(v) + 1) / (M + 1))]
      } else if (!is.null(M) && M != length(knots)) {
        stop("M: must equal length(knots) for the step basis", call. = FALSE)
      }
      list(type = type, M = length(knots), knots = knots,
           boundary = range(x))
    })
}

# The n x M design at x. Values of x beyond the boundary are clamped to it, so
# the curve stays flat past the data instead of following a polynomial.
basis_matrix <- function(spec, x) {
  if (!is.null(spec$curve)) return(shape_matrix(spec, x))
  if (spec$type != "step")
    x <- pmin(pmax(x, spec$boundary[1]), spec$boundary[2])
  X <- switch(spec$type,
    ispline = unclass(splines2::iSpline(x, knots = spec$knots,
                                        degree = spec$degree, intercept = TRUE,
                                        Boundary.knots = spec$boundary)),
    bernstein = {
      u <- (x - spec$boundary[1]) / (spec$boundary[2] - spec$boundary[1])
      M <- spec$M
      vapply(seq_len(M), function(k) stats::pbeta(u, k, M - k + 1), numeric(length(x)))
    },
    step = vapply(spec$knots, function(s) as.double(x >= s), numeric(length(x))))
  X <- matrix(as.double(X), length(x), spec$M)
  colnames(X) <- paste0("b", seq_len(spec$M))
  X
}

# A column of zeros leaves its coefficient undefined (the sampler would turn
# the whole state into NaN); a constant column duplicates the intercept.
check_design <- function(X, arg) {
  if (any(!is.finite(X)))
    stop("x: the basis is not finite at every observation; x spans too narrow or too wide a range for double precision, so rescale x",
         call. = FALSE)
  for (k in seq_len(ncol(X))) {
    col <- X[, k]
    if (all(col == 0))
      stop(sprintf("%s: basis column %d is zero at every observation (its rise lies outside the data)",
                   arg, k), call. = FALSE)
    if (all(col == col[1]))
      stop(sprintf("%s: basis column %d is constant over the data, so it cannot be told apart from the intercept",
                   arg, k), call. = FALSE)
  }
  invisible(X)
}
