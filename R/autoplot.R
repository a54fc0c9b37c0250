# autoplot(): what plot() draws (the data, the posterior mean curve, its
# credible band and the stretches where the curve is likely flat) as a
# ggplot, registered when ggplot2 is loaded. The figures come from a list of
# panels, one per term, so that a fit of several terms is drawn one facet
# per term.

autoplot.monofit <- function(object, level = 0.95, flat_level = 0.5,
                             grid = 200, ...) {
  level <- check_level(level)
  flat_level <- check_flat_level(flat_level)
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
# as plot() draws it (posterior mean and credible band) and, for each
# stretch of the flat table with its P(flat), the part of the curve over it
# (column `gap` numbers the stretches).
curve_panels <- function(object, level, grid) {
  if (inherits(object, "monofit_model")) return(model_panels(object, level, grid))
  curve <- plot_curve(object, grid, level)
  list(list(term = object$names[["x"]], xlab = object$names[["x"]],
            ylab = object$names[["y"]],
            points = data.frame(x = object$x, y = object$y), curve = curve,
            flat = under_curve(curve, flat_table(object))))
}

# The curve's points over each stretch of a flat table `st` (from, to, and
# its probability in the third column), stacked.
under_curve <- function(curve, st) {
  under <- lapply(seq_len(nrow(st)), function(j) {
    i <- which(curve$x >= st$from[j] & curve$x <= st$to[j])
    data.frame(x = curve$x[i], fit = curve$fit[i], gap = rep(j, length(i)),
               p_flat = rep(st[[3]][j], length(i)))
  })
  do.call(rbind, c(under, list(data.frame(x = numeric(0), fit = numeric(0),
                                          gap = integer(0), p_flat = numeric(0)))))
}
