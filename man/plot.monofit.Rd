\name{plot.monofit}
\alias{plot.monofit}
\title{Plot a monotone fit}
\description{
Draws the data, the posterior mean curve and its credible band, and shades
beneath the curve the gaps between neighbouring distinct \code{x} across which
the curve is flat with posterior probability at least \code{flat_level}; the
deeper the shade, the higher the probability.
}
\usage{
\method{plot}{monofit}(x, level = 0.95, flat_level = 0.5, grid = 200,
     xlab = x$names[["x"]], ylab = x$names[["y"]], main = NULL, ...)
}
\arguments{
  \item{x}{a \code{"monofit"} fit.}
  \item{level}{probability of the credible band.}
  \item{flat_level}{gaps whose probability of being flat reaches this are
    shaded.}
  \item{grid}{number of points of \code{x} at which the curve is drawn
    (the data's \code{x} values are added).}
  \item{xlab, ylab, main, ...}{passed to \code{\link[graphics]{plot}}.}
}
\value{Invisibly, a list: \code{curve}, a data frame of the grid with the
posterior mean and band, and \code{flat}, a data frame of the gaps
(\code{from}, \code{to}, \code{p_flat}).}
\seealso{\code{\link{monofit}}, \code{\link{summary.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
plot(fit)
}
