\name{plot.monofit}
\alias{plot.monofit}
\title{Plot a monotone fit}
\description{
Draws the data, the posterior mean curve and its credible band, and shades
beneath the curve the stretches over which the curve is flat, all of them
together, with posterior probability at least \code{flat_level}.
}
\usage{
\method{plot}{monofit}(x, level = 0.95, flat_level = 0.5, grid = 200,
     xlab = x$names[["x"]], ylab = x$names[["y"]], main = NULL,
     legend = "auto", ...)
}
\arguments{
  \item{x}{a \code{"monofit"} fit.}
  \item{level}{probability of the credible band.}
  \item{flat_level}{the joint probability the shaded stretches must reach.}
  \item{grid}{number of points of \code{x} at which the curve is drawn; the
    basis's knots are added. The step basis is drawn as stairs through its
    steps. The band is never computed at every data point, so the plot is as
    fast for a hundred thousand points as for a hundred.}
  \item{legend}{\code{"auto"} (the corner where the legend covers the
    fewest data points, and least of the curve, band and shading), a
    position as in \code{\link[graphics]{legend}} (\code{"topleft"}, ...),
    or \code{FALSE} for none.}
  \item{xlab, ylab, main}{labels.}
  \item{...}{\code{pch}, \code{col}, \code{bg} and \code{cex} style the data
    points (default \code{pch = 16, cex = 0.7}, black, made translucent
    beyond a thousand points so that they do not bury the curve and its
    band: opacity \eqn{\sqrt{1000/n}}{sqrt(1000/n)}); anything else goes to
    \code{\link[graphics]{plot}} (\code{xlim}, \code{ylim}, \code{log}, ...).}
}
\details{
The candidates are the stretches between the basis's change points (the
\code{flat} table of \code{\link{summary.monofit}}) whose own probability of
being flat reaches \code{flat_level}. They are taken surest first, each
kept only if the curve is still flat over all kept ones together with
probability at least \code{flat_level}. Many short stretches each likely
flat on its own do not make a flat curve: under a curve that rises in many
small steps each stretch may be flat with probability 0.9 while the curve
is flat over all of them with probability near 0. What is shaded is what the
posterior supports at once; the legend gives that joint probability.
}
\value{Invisibly, a list: \code{curve}, a data frame of the points drawn
(\code{x}, \code{fit}, \code{lwr}, \code{upr}); \code{flat}, the stretches
between change points (\code{from}, \code{to}, \code{p_flat}); and
\code{shaded}, the stretches shaded (\code{from}, \code{to}, and
\code{p_joint}, the probability that the curve is flat over all of them);
\code{legend}, where the legend went (\code{FALSE} for none); and
\code{points}, the style the data points were drawn in.}
\seealso{\code{\link{monofit}}, \code{\link{p_flat}},
  \code{\link{summary.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
plot(fit)
plot(fit, legend = "topleft", pch = 1, col = "grey30")
}
