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
  panels <- curve_panels(object, level, flat_level, grid)
  terms <- vapply(panels, `[[`, "", "term")
  stack <- function(part) do.call(rbind, lapply(panels, function(p)
    if (nrow(p[[part]])) cbind(term = factor(p$term, terms), p[[part]])))
  curve <- stack("curve")
  points <- stack("points")
  flat <- stack("flat")
  x <- y <- fit <- lwr <- upr <- gap <- label <- NULL  # columns, for aes()
  g <- ggplot2::ggplot()
  if (!is.null(flat))
    g <- g + ggplot2::geom_ribbon(
      data = flat, ggplot2::aes(x = x, ymin = -Inf, ymax = fit, group = gap,
                                fill = label)) +
      ggplot2::scale_fill_manual(
        NULL, values = rep(grDevices::adjustcolor("darkgreen", 0.35),
                           length(unique(flat$label))))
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
      ggplot2::labs(x = NULL, y = "partial effect")
  g
}

# One panel per term: its name and axis labels, the points to show, the curve
# (posterior mean and credible band) as plot() draws it, and the stretches
# plot() shades as jointly flat, each as the part of the curve over it
# (column `gap` numbers them, `label` says how sure the shading is). A fit
# of mono() terms has one panel per term (model_panels()).
curve_panels <- function(object, level, flat_level, grid) {
  if (inherits(object, "monofit_model"))
    return(model_panels(object, level, flat_level, grid))
  curve <- plot_curve(object, grid, level)
  list(list(term = object$names[["x"]], xlab = object$names[["x"]],
            ylab = object$names[["y"]],
            points = data.frame(x = object$x, y = object$y), curve = curve,
            flat = under_curve(curve, flat_shading(object, flat_level))))
}

# The parts of the curve under the shaded stretches `shade` (from, to,
# p_joint), stacked.
under_curve <- function(curve, shade) {
  under <- lapply(seq_len(nrow(shade)), function(j) {
    i <- curve$x >= shade$from[j] & curve$x <= shade$to[j]
    data.frame(x = curve$x[i], fit = curve$fit[i], gap = j,
               label = sprintf("jointly flat, P = %.2f", shade$p_joint[j]))
  })
  do.call(rbind, c(under, list(data.frame(
    x = numeric(0), fit = numeric(0), gap = integer(0), label = character(0)))))
}
