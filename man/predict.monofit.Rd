\name{predict.monofit}
\alias{predict.monofit}
\title{Predictions from a monotone fit}
\description{
The posterior mean of the curve \eqn{\alpha + f(x)} at new values of
\code{x}, with credible or prediction intervals, from the stored draws.
}
\usage{
\method{predict}{monofit}(object, newdata,
        interval = c("none", "credible", "prediction"), level = 0.95, ...)
}
\arguments{
  \item{object}{a \code{"monofit"} fit.}
  \item{newdata}{for a formula fit, a data frame holding the predictor; for a
    fit by \code{monofit(x, y)}, a numeric vector (or a data frame with a
    column \code{x}). Missing: the training \code{x}, and then the result
    equals \code{fitted(object)}.}
  \item{interval}{\code{"none"}: the posterior mean only; \code{"credible"}:
    quantiles of the curve's draws; \code{"prediction"}: quantiles of the
    posterior predictive distribution of a new observation, the mixture of
    \eqn{N(\alpha_s + f_s(x), \sigma_s^2)} over the draws \eqn{s}, found by
    root finding (no random numbers).}
  \item{level}{probability of the interval.}
  \item{...}{unused.}
}
\details{Values of \code{x} beyond the boundary of the basis get the curve's
value at that boundary; missing ones give \code{NA}.}
\value{A vector of posterior means, or a matrix with columns \code{fit},
\code{lwr} and \code{upr}.}
\seealso{\code{\link{monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
predict(fit, data.frame(conc = c(100, 300, 900)), interval = "prediction")
}
