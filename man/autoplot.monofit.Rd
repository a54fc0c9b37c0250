\name{autoplot.monofit}
\alias{autoplot.monofit}
\title{Plot a monotone fit with ggplot2}
\description{
What \code{\link{plot.monofit}} draws (the data, the posterior mean curve,
its credible band and the stretches where the curve is jointly flat with
probability at least \code{flat_level}) as a ggplot, to which layers,
scales and themes can be added. Registered when \pkg{ggplot2} is loaded.
}
\usage{
\method{autoplot}{monofit}(object, level = 0.95, flat_level = 0.5,
         grid = 200, ...)
}
\arguments{
  \item{object}{a \code{"monofit"} fit.}
  \item{level}{probability of the credible band.}
  \item{flat_level}{the stretches shaded are those \code{plot()} shades: the
    curve is flat over all of them at once with posterior probability at
    least this.}
  \item{grid}{number of points of the grid on which the curve is drawn, as
    in \code{plot()}.}
  \item{...}{unused.}
}
\value{A ggplot. Its layers are the flat stretches (when any is shaded,
with a fill legend giving their joint probability), the band, the points
and the curve; a fit of several terms has one facet per term.}
\seealso{\code{\link{plot.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               basis = "step", iter = 1000, seed = 1, progress = FALSE)
if (requireNamespace("ggplot2", quietly = TRUE))
  ggplot2::autoplot(fit) + ggplot2::theme_minimal()
}
