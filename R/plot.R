# plot() of a fit: the data, the posterior mean and its credible band on a
# grid (never at every data x, so it stays fast for any n), and the stretches
# where the curve is jointly flat (see flat_shading()).

# Point styles taken from `...` for the data; the rest go to plot().
point_args <- c("pch", "col", "bg", "cex")  # pch 16 draws far faster than 19 at large n

plot.monofit <- function(x, level = 0.95, flat_level = 0.5, grid = 200,
                         xlab = x$names[["x"]], ylab = x$names[["y"]],
                         main = NULL, legend = "auto", ...) {
  level <- check_level(level)
  flat_level <- check_flat_level(flat_level)
  grid <- check_count(grid, "grid", min = 2)
  legend <- check_legend(legend)
  dots <- list(...)
  # Many points would bury the band: they fade as n grows (opaque up to a
  # thousand, a tenth at a hundred thousand).
  fade <- min(1, sqrt(1000 / max(1, length(x$y))))
  pts <- utils::modifyList(list(pch = 16, cex = 0.7,
                                col = grDevices::adjustcolor("black", fade)),
                           dots[intersect(names(dots), point_args)])
  dots <- dots[setdiff(names(dots), point_args)]
  colours <- plot_colours()
  flat_colour <- colours$flat
  band_colour <- colours$band
  curve <- plot_curve(x, grid, level)
  shade <- flat_shading(x, flat_level)
  ylim <- if (is.null(dots$ylim)) range(curve[, c("lwr", "upr")], x$y) else dots$ylim
  dots$ylim <- NULL
  # The frame from the range alone: plot() deparses its x, which for the
  # data themselves would cost more than the whole drawing.
  tc <- x$time_class
  dated <- !is.null(tc) && tc$class != "difftime"
  do.call(graphics::plot, c(list(range(x$x), ylim, type = "n", xlab = xlab,
                                 ylab = ylab, ylim = ylim, main = main),
                            if (dated) list(xaxt = "n"), dots))
  if (dated) time_axis(range(x$x), tc)
  bottom <- graphics::par("usr")[3]
  shaded <- nrow(shade) > 0
  draw_band(curve, shade)
  do.call(graphics::points, c(list(x$x, x$y), pts))
  graphics::lines(curve$x, curve$fit, lwd = 2, col = "steelblue4")
  if (!isFALSE(legend)) {
    labels <- c("posterior mean", sprintf("%g%% band", 100 * level),
                if (shaded) sprintf("jointly flat, P = %.2f", shade$p_joint[1]))
    key <- function(where, plot = TRUE)
      graphics::legend(where, legend = labels, lwd = c(2, NA, if (shaded) NA),
                       pch = c(NA, 15, if (shaded) 15),
                       col = c("steelblue4", band_colour, if (shaded) flat_colour),
                       pt.cex = 2, bty = "n", plot = plot)
    if (legend == "auto") {
      # The shading fills the bottom of the plot where it lies: there it
      # counts as a dense row of points.
      sx <- unlist(lapply(seq_len(nrow(shade)), function(j)
        seq(shade$from[j], shade$to[j], length.out = 50)))
      # The curve and its band count too.
      sy <- bottom + 0.02 * diff(graphics::par("usr")[3:4])
      legend <- emptiest_corner(c(x$x, sx, rep(curve$x, 3)),
                                c(x$y, rep(sy, length(sx)), curve$fit, curve$lwr,
                                  curve$upr),
                                function(where) key(where, plot = FALSE)$rect)
    }
    key(legend)
  }
  invisible(list(curve = curve, flat = flat_table(x), shaded = shade,
                 legend = legend, points = pts))
}

# The shades of the flat stretches and of the band.
plot_colours <- function()
  list(flat = grDevices::adjustcolor("darkgreen", 0.35),
       band = grDevices::adjustcolor("steelblue", 0.3))

# The shaded stretches (from, to) under the curve, then its band.
draw_band <- function(curve, shade) {
  colours <- plot_colours()
  bottom <- graphics::par("usr")[3]
  for (j in seq_len(nrow(shade))) {
    i <- curve$x >= shade$from[j] & curve$x <= shade$to[j]
    graphics::polygon(c(curve$x[i], rev(curve$x[i])),
                      c(curve$fit[i], rep(bottom, sum(i))),
                      col = colours$flat, border = NA)
  }
  graphics::polygon(c(curve$x, rev(curve$x)), c(curve$lwr, rev(curve$upr)),
                    col = colours$band, border = NA)
}

# The x axis of a fit to dates or date-times, labelled as such.
time_axis <- function(r, tc) {
  if (tc$class == "Date") graphics::axis.Date(1, x = as_time(r, tc))
  else graphics::axis.POSIXct(1, x = as_time(r, tc))
}


check_legend <- function(legend) {
  corners <- c("auto", "bottomright", "bottom", "bottomleft", "left",
               "topleft", "top", "topright", "right", "center")
  if (isFALSE(legend)) return(FALSE)
  check_choice(legend, "legend", corners)
}

# The curve and its band where plot() draws them: an even grid with the
# basis's change points added. The step basis is drawn as stairs: each step
# level held up to the next change point.
plot_curve <- function(object, grid, level) {
  r <- range(object$x)
  spec <- object$basis
  if (spec$type == "step") {
    g <- sort(unique(c(r, spec$knots)))
    band <- predict_at(object, g, "credible", level)
    n <- length(g)
    stairs <- c(1, rep(seq_len(n)[-1], each = 2))
    held <- c(rep(seq_len(n - 1), each = 2), n)
    return(data.frame(x = g[stairs], fit = band[held, "fit"],
                      lwr = band[held, "lwr"], upr = band[held, "upr"]))
  }
  inner <- spec$knots[spec$knots > r[1] & spec$knots < r[2]]
  g <- sort(unique(c(seq(r[1], r[2], length.out = grid), inner)))
  band <- predict_at(object, g, "credible", level)
  data.frame(x = g, fit = band[, "fit"], lwr = band[, "lwr"],
             upr = band[, "upr"])
}

# The corner whose legend box, as `box(corner)` places it, covers the
# fewest points.
emptiest_corner <- function(x, y, box) {
  corners <- c("bottomright", "topleft", "bottomleft", "topright")
  inside <- vapply(corners, function(where) {
    r <- box(where)
    sum(x >= r$left & x <= r$left + r$w & y <= r$top & y >= r$top - r$h)
  }, 1)
  corners[which.min(inside)]
}
