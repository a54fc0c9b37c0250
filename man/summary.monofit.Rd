\name{summary.monofit}
\alias{summary.monofit}
\alias{print.summary.monofit}
\alias{print.monofit}
\alias{coef.monofit}
\alias{fitted.monofit}
\alias{residuals.monofit}
\alias{nobs.monofit}
\alias{logLik.monofit}
\title{Summaries of a monotone fit}
\description{
Posterior summaries of a \code{\link{monofit}} fit, all computed from its
stored draws; none of these methods draws a random number.
}
\usage{
\method{summary}{monofit}(object, at = NULL, level = 0.95, ...)
\method{print}{summary.monofit}(x, digits = 4, ...)
\method{print}{monofit}(x, ...)
\method{coef}{monofit}(object, ...)
\method{fitted}{monofit}(object, ...)
\method{residuals}{monofit}(object, ...)
\method{nobs}{monofit}(object, ...)
\method{logLik}{monofit}(object, ...)
}
\arguments{
  \item{object, x}{a \code{"monofit"} fit (or its summary).}
  \item{at}{values of \code{x} at which to summarise the curve; by default
    the minimum, quartiles and maximum of the data.}
  \item{level}{probability of the credible intervals.}
  \item{digits}{significant digits printed.}
  \item{...}{unused.}
}
\details{
\code{summary} reports, for the intercept \eqn{\alpha}, the noise standard
deviation \eqn{\sigma} and the curve \eqn{\alpha + f(x)} at \code{at}: the
posterior mean, standard deviation, equal-tailed credible interval, R-hat and
effective sample size (rank-normalised R-hat and bulk ESS of the
\pkg{posterior} package when it is installed, otherwise the classic split
R-hat and Geyer's ESS; R-hat needs two or more chains). It also gives the
posterior mean of each basis coefficient and the probability that it is
zero, the probability that \eqn{f} is constant (every coefficient zero in the
same draw), the probability that the curve is flat across each gap between
neighbouring distinct \code{x} (every coefficient whose column changes over
the gap is zero), and the \code{\link{DIC}}.

\code{coef} gives the posterior means of \eqn{\alpha} and of the
coefficients, \code{fitted} the posterior mean of the curve at the data
(\code{NA} where \code{na.exclude} dropped a row), \code{residuals} the data
minus it. \code{logLik} is the log-likelihood at the posterior means of
\eqn{\alpha}, \eqn{\beta} and \eqn{\sigma^2}, with the effective number of
parameters \eqn{p_D} as its \code{df}.
}
\value{\code{summary} returns an object of class \code{"summary.monofit"}
with components \code{parameters}, \code{curve}, \code{coefficients},
\code{p_constant}, \code{flat} and \code{dic}.}
\seealso{\code{\link{monofit}}, \code{\link{predict.monofit}},
  \code{\link{DIC}}, \code{\link{as.mcmc.list.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
s <- summary(fit)
s$p_constant
s$flat
logLik(fit)
}
