# autoplot(): what plot() draws (the data, the posterior mean curve, its
# credible band and the stretches where the curve is likely flat) as a
# ggplot, registered when ggplot2 is loaded. The figures come from a list of
# panels, one per term, so that a fit of several terms is drawn one facet
# per term.

autoplot.monofit <- function(object, level = 0.95, flat_level = 0.5,
                             grid = 200, ...) {
  level <- check_level(level)
  if (!is.numeric(flat_level) || length(flat_level) != 1 ||
      is.na(flat_level) || !(flat_level > 0 && flat_level <= 1))
    stop("flat_level: must be a single number in (0, 1]", call. = FALSE)
  grid <- check_count(grid, "grid", min = 2)
  panels <- curve_panels(object, level, grid)
  stack <- function(part) do.call(rbind, lapply(panels, function(p)
    if (nrow(p[[part]])) cbind(term = p$term, p[[part]], stringsAsFactors = FALSE)))
  curve <- stack("curve")
  points <- stack("points")
  flat <- stack("flat")
  if (!is.null(flat)) flat <- flat[flat$p_flat >= flat_level, , drop = FALSE]
  x <- y <- fit <- lwr <- upr <- gap <- p_flat <- NULL  # columns, for aes()
  g <- ggplot2::ggplot()
  if (!is.null(flat) && nrow(flat))
    g <- g + ggplot2::geom_ribbon(
      data = flat, ggplot2::aes(x = x, ymin = -Inf, ymax = fit, group = gap,
                                fill = p_flat)) +
      ggplot2::scale_fill_gradient(
        "P(flat)", limits = c(flat_level, 1),
        low = grDevices::adjustcolor("darkgreen", 0.6 * flat_level),
        high = grDevices::adjustcolor("darkgreen", 0.6))
  g <- g +
    ggplot2::geom_ribbon(data = curve, ggplot2::aes(x = x, ymin = lwr, ymax = upr),
                         fill = "steelblue", alpha = 0.3) +
    ggplot2::geom_point(data = points, ggplot2::aes(x = x, y = y), size = 1) +
    ggplot2::geom_line(data = curve, ggplot2::aes(x = x, y = fit),
                       colour = "steelblue4", linewidth = 1) +
    ggplot2::labs(x = panels[[1]]$xlab, y = panels[[1]]$ylab,
                  caption = sprintf("posterior mean and %g%% credible band",
                                    100 * level))
  if (length(panels) > 1)
    g <- g + ggplot2::facet_wrap(~term, scales = "free_x") +
      ggplot2::labs(x = NULL)
  g
}

# One panel per term: its name and axis labels, the points to show, the curve
# on a grid (posterior mean and credible band) and, for each gap between
# neighbouring data x with P(flat) in `flat`, the grid stretch under the
# curve across that gap (column `gap` numbers the gaps).
curve_panels <- function(object, level, grid) {
  xs <- object$x
  # The data x join the grid so that steps and knots fall on grid points.
  g <- sort(unique(c(seq(min(xs), max(xs), length.out = grid), xs)))
  band <- predict_at(object, g, "credible", level)
  gaps <- flat_gaps(object)
  under <- lapply(seq_len(nrow(gaps)), function(j) {
    i <- which(g >= gaps$from[j] & g <= gaps$to[j])
    data.frame(x = g[i], fit = band[i, "fit"], gap = j, p_flat = gaps$p_flat[j])
  })
  list(list(term = object$names[["x"]], xlab = object$names[["x"]],
            ylab = object$names[["y"]],
            points = data.frame(x = xs, y = object$y),
            curve = data.frame(x = g, fit = band[, "fit"], lwr = band[, "lwr"],
                               upr = band[, "upr"]),
            flat = do.call(rbind, c(under, list(data.frame(
              x = numeric(0), fit = numeric(0), gap = integer(0),
              p_flat = numeric(0)))))))
}
