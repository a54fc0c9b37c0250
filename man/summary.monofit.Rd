\name{summary.monofit}
\alias{summary.monofit}
\alias{print.summary.monofit}
\alias{print.monofit}
\alias{coef.monofit}
\alias{fitted.monofit}
\alias{residuals.monofit}
\alias{nobs.monofit}
\alias{sigma.monofit}
\alias{deviance.monofit}
\alias{logLik.monofit}
\alias{AIC.monofit}
\alias{BIC.monofit}
\alias{AIC.logLik_monofit}
\alias{BIC.logLik_monofit}
\title{Summaries of a monotone fit}
\description{
Posterior summaries of a \code{\link{monofit}} fit, all computed from its
stored draws; none of these methods draws a random number.
}
\usage{
\method{summary}{monofit}(object, at = NULL, level = 0.95,
        outside = c("hold", "na"), ...)
\method{print}{summary.monofit}(x, digits = 4, rows = 10L, ...)
\method{print}{monofit}(x, ...)
\method{coef}{monofit}(object, ...)
\method{fitted}{monofit}(object, ...)
\method{residuals}{monofit}(object, ...)
\method{nobs}{monofit}(object, ...)
\method{sigma}{monofit}(object, ...)
\method{deviance}{monofit}(object, ...)
\method{logLik}{monofit}(object, ...)
\method{AIC}{monofit}(object, ..., k = 2)
\method{BIC}{monofit}(object, ...)
}
\arguments{
  \item{object, x}{a \code{"monofit"} fit (or its summary).}
  \item{at}{values at which to summarise the curve, read as
    \code{predict()} reads \code{newdata}: on the scale of the variable the
    formula names (for \code{y ~ log(conc)}, values of \code{conc}); or a
    data frame, as \code{newdata}. By default the minimum, quartiles and
    maximum of the fitted predictor.}
  \item{level}{probability of the credible intervals.}
  \item{outside}{points of \code{at} beyond the data: \code{"hold"} (the
    curve's end value, with a warning) or \code{"na"}.}
  \item{digits}{significant digits printed.}
  \item{rows}{the longest table printed in full; longer ones (the
    coefficients, the flat stretches) show their first \code{rows} rows,
    the flat stretches surest first, and say where the rest are.}
  \item{k}{unused: AIC is not defined for these fits.}
  \item{...}{unused.}
}
\details{
\code{summary} reports, for the intercept \eqn{\alpha}, the noise standard
deviation \eqn{\sigma} and the curve \eqn{\alpha + f(x)} at \code{at}: the
posterior mean, standard deviation, equal-tailed credible interval, the
rank-normalised split R-hat (the larger of the bulk and tail versions; it
needs two or more chains) and the bulk and tail effective sample sizes.

On the step basis, at a point of \code{at} strictly between two
neighbouring training \code{x}, the interval runs from the lower limit at
the left neighbour to the upper limit at the right one, as in
\code{\link{predict.monofit}}. The convergence figures are computed by
monofit itself, so they are the same whether or not
the \pkg{posterior} package is installed, and equal that package's
\code{rhat()}, \code{ess_bulk()} and \code{ess_tail()}.

\code{summary} warns, and its printout repeats, when any R-hat exceeds 1.05
or any bulk or tail effective sample size is below 400 (the draws of all
chains together): the means and 95\% limits are then not yet reliable. The
remedy is more iterations (\code{iter}, a longer \code{burnin} when R-hat is
high), more chains, or \code{method = "fast"}, whose sweeps cost less.

It also gives the posterior mean of each basis coefficient and the
probability that it is zero, the probability that \eqn{f} is constant (every
coefficient zero in the same draw), the \code{\link{DIC}}, and \code{flat}:
the probability that the curve does not rise over each stretch between the
basis's own change points (\code{from}, \code{to}, \code{p_flat}). On the
step basis there is one stretch per step, from the step before it (or the
smallest \code{x}) to it, and \code{p_flat} is the probability that this
step is zero: whether the curve jumps somewhere in that stretch. On the
I-spline basis the stretches run between knots; on the Bernstein basis there
is one, the whole range. The stretches come from the basis, not from the gaps
between data points, because where the basis puts no change point the curve
is flat by construction and the data say nothing about it. Each row is a
probability on its own: stretches that are each likely flat need not be
flat together (a straight line with noise has most rows above 0.5 and a
probability near 0 of being flat over its range). Whether the curve is flat
over a stretch of your choosing, several of these together, is
\code{\link{p_flat}}; the printout says so under the table.

When most of the posterior (more than half) is on a constant curve,
\code{print} and \code{summary} say so; when, in addition, the data's rank
correlation runs against \code{direction}, they suggest the other
direction.

\code{coef} gives the posterior means of \eqn{\alpha} and of the
coefficients, \code{fitted} the posterior mean of the curve at the data
(\code{NA} where \code{na.exclude} dropped a row), \code{residuals} the data
minus it, both named by the rows of the data. \code{sigma} is the posterior
mean of \eqn{\sigma}. \code{deviance} is the deviance (\eqn{-2} times the
log-likelihood) at the posterior means of \eqn{\alpha}, \eqn{\beta} and
\eqn{\sigma^2}, the \code{Dhat} of \code{\link{DIC}}: not a residual sum of
squares. \code{logLik} is the log-likelihood there, with \code{df = NA}: a
posterior with exact zeros has no fixed number of parameters. For the same
reason \code{AIC} and \code{BIC} stop with an error pointing to \code{DIC()}
and to \pkg{loo}; an \code{AIC()} table that mixes a monofit fit with other
models shows \code{NA} for it.
}
\value{\code{summary} returns an object of class \code{"summary.monofit"}
with components \code{parameters} and \code{curve} (columns \code{mean},
\code{sd}, \code{lower}, \code{upper}, \code{rhat}, \code{ess_bulk},
\code{ess_tail}), \code{x_at} (the points on the fitted predictor's scale),
\code{coefficients}, \code{p_constant}, \code{flat}, \code{dic} and
\code{notes} (what the printout says about direction and convergence).}
\seealso{\code{\link{monofit}}, \code{\link{predict.monofit}},
  \code{\link{p_flat}}, \code{\link{DIC}}, \code{\link{as.mcmc.list.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
s <- summary(fit, at = c(100, 500))
s$p_constant
s$flat
sigma(fit)
deviance(fit)
}
