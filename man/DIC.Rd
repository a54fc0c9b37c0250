\name{DIC}
\alias{DIC}
\alias{DIC.monofit}
\title{Deviance information criterion}
\description{
The DIC of a fit, from the deviances the sampler stored with each draw.
}
\usage{
DIC(object, ...)
\method{DIC}{monofit}(object, ...)
}
\arguments{
  \item{object}{a \code{"monofit"} fit.}
  \item{...}{unused.}
}
\value{A named vector: \code{Dbar}, the posterior mean deviance;
\code{Dhat}, the deviance at the posterior means of \eqn{\alpha},
\eqn{\beta} and \eqn{\sigma^2}; \code{pD = Dbar - Dhat}, the effective number
of parameters; and \code{DIC = Dbar + pD}. Deviances are those of \code{y} on
its own scale.}
\note{To compare fits, prefer leave-one-out cross-validation
(\code{\link{loo.monofit}}): DIC plugs in the posterior mean of the
coefficients, which for a curve with exact flat stretches is not a curve the
posterior holds, and its pD can mislead.}
\seealso{\code{\link{loo.monofit}}, \code{\link{logLik.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
DIC(fit)
}
