\name{predict.monofit}
\alias{predict.monofit}
\title{Predictions from a monotone fit}
\description{
The posterior mean of the curve \eqn{\alpha + f(x)} at new values of
\code{x}, with credible or prediction intervals, from the stored draws.
}
\usage{
\method{predict}{monofit}(object, newdata,
        interval = c("none", "credible", "prediction"), level = 0.95,
        outside = c("hold", "na"), se.fit = FALSE, type = "response", ...)
}
\arguments{
  \item{object}{a \code{"monofit"} fit.}
  \item{newdata}{for a formula fit, a data frame holding the variable the
    predictor is made of, on its own scale (\code{conc} for
    \code{y ~ log(conc)}); for a fit by \code{monofit(x, y)}, a numeric
    vector (or a data frame with a column \code{x}). A fit to dates (or
    date-times, time differences) takes values of that class. Missing: the training
    \code{x}; the result then equals \code{fitted(object)}, padded with
    \code{NA} where \code{na.exclude} dropped rows.}
  \item{interval}{\code{"none"}: the posterior mean only; \code{"credible"}
    (or \code{"confidence"}): quantiles of the curve's draws;
    \code{"prediction"}: quantiles of the posterior predictive distribution
    of a new observation, the mixture of
    \eqn{N(\alpha_s + f_s(x), \sigma_s^2)} over the draws \eqn{s}, found by
    root finding (no random numbers). Abbreviations are taken, as with
    \code{match.arg}.}
  \item{level}{probability of the interval.}
  \item{outside}{what to give beyond the range of the data: \code{"hold"}
    (default), the curve's end value, with a warning that says so; or
    \code{"na"}, \code{NA}.}
  \item{se.fit}{\code{TRUE} returns, as \code{predict.lm} does, a list of
    \code{fit} (what would be returned otherwise), \code{se.fit} (the
    posterior standard deviation of the curve), \code{df} (\code{NA}) and
    \code{residual.scale} (the posterior mean of \eqn{\sigma}).}
  \item{type}{only \code{"response"}, the curve itself.}
  \item{...}{an unknown argument is an error.}
}
\details{
Beyond the range of the training data the curve is held at its end value:
the basis is clamped there, an assumption rather than an estimate, so a
warning says how many values lie outside (or, with \code{outside = "na"},
they get \code{NA}). Missing values give \code{NA}.

On the step basis the curve can rise anywhere between two neighbouring
training \code{x}, not only at the step the basis puts at the right one. At
a new \code{x} strictly between two training values the posterior mean is
the basis's value (that of the left neighbour), and the interval runs from
the lower limit at the left neighbour to the upper limit at the right one,
so that it covers the rise still to come.

Rows are named by the row names of \code{newdata} (of the data when
\code{newdata} is missing).
}
\value{A vector of posterior means, or a matrix with columns \code{fit},
\code{lwr} and \code{upr}; with \code{se.fit}, a list.}
\seealso{\code{\link{monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
predict(fit, data.frame(conc = c(100, 300, 900)), interval = "pred")
predict(fit, data.frame(conc = 2000), outside = "na")
}
