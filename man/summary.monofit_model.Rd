\name{summary.monofit_model}
\alias{summary.monofit_model}
\alias{print.summary.monofit_model}
\alias{print.monofit_model}
\alias{predict.monofit_model}
\alias{plot.monofit_model}
\alias{residuals.monofit_model}
\alias{nobs.monofit_model}
\title{Methods for a fit with mono() terms, covariates or weights}
\description{
Methods for a \code{\link{monofit}} fit of class \code{"monofit_model"}:
several \code{\link{mono}()} terms, covariates, weights, an offset, or a
convex or concave shape. \code{coef()}, \code{fitted()}, \code{logLik()},
\code{DIC()} and the \code{coda}/\code{posterior} conversions work as for a
single curve.
}
\usage{
\method{summary}{monofit_model}(object, at = NULL, level = 0.95, ...)

\method{predict}{monofit_model}(object, newdata,
        interval = c("none", "credible", "prediction"), level = 0.95,
        se.fit = FALSE, type = c("link", "response"), ...)

\method{plot}{monofit_model}(x, terms = NULL, level = 0.95, flat_level = 0.5,
        grid = 200, residuals = TRUE, ...)

\method{residuals}{monofit_model}(object,
        type = c("response", "working", "pearson", "deviance"), ...)

\method{nobs}{monofit_model}(object, ...)
}
\arguments{
  \item{object, x}{a fit of class \code{"monofit_model"}.}
  \item{at}{where to report each term's partial effect: \code{NULL} (the
    ends and quartiles of its variable), numbers (with one term), or a list
    of numbers named by terms (\code{"mono(Temp)"}) or their variables
    (\code{Temp}).}
  \item{level}{the probability of the credible or prediction intervals.}
  \item{newdata}{a data frame holding every variable of the formula but the
    response (the mono() variables, the covariates, an offset's variables);
    a row with a missing value gives \code{NA}. Omitted, the fit's own
    rows.}
  \item{interval}{\code{"credible"}: quantiles of the posterior of the mean
    \eqn{\alpha + \sum_k f_k + z^\top\gamma}{alpha + sum f_k + z'gamma}
    (plus any offset); \code{"prediction"}: of a new observation of weight
    1 (Gaussian fits only).}
  \item{terms}{the \code{mono()} terms to draw, by number, label or
    variable; all by default.}
  \item{flat_level}{stretches where a term is flat (monotone) or straight
    (convex, concave) with at least this probability are shaded, the deeper
    the likelier.}
  \item{grid}{number of points of the grid the curves are drawn on (the
    data's values of the variable join it).}
  \item{residuals}{\code{TRUE} draws the partial residuals (the residuals
    plus the term's partial effect) on each panel.}
  \item{type}{of \code{residuals()}: \code{"response"} and
    \code{"working"}: \code{y} less the fitted value; \code{"pearson"}
    and \code{"deviance"}: the same times the square root of the weight
    (for a family other than the Gaussian, glm's definitions: see
    \link{monofit_families}). Of \code{predict()}: \code{"link"} (the
    default) or \code{"response"}, the scale of the prediction and its
    interval; the same for \code{gaussian()} and \code{student()} fits.}
  \item{se.fit}{\code{TRUE} adds the posterior sd of the mean, as \code{predict.lm} does.}
  \item{...}{further arguments of \code{plot()} (\code{xlab}, \code{ylab},
    \code{main}); not used by the others.}
}
\details{
A term's partial effect is \eqn{f_k(x)} less its mean over the data the fit
kept, which the data identify apart from the intercept. For each gap between
neighbouring distinct values of a term's variable, \code{summary()} gives
the posterior probability that the term is flat there (a monotone term: every
coefficient whose column rises across the gap is zero) or straight there (a
convex or concave term: every coefficient whose column bends inside the gap
is zero), joining neighbouring gaps of equal probability into stretches, and
\code{P(term constant)}, the probability that all the term's coefficients are
zero. Each covariate's coefficient gets its mean, sd, interval, R-hat and
effective sample size; so do each term's slab variance and zero
probability.

\code{plot()} draws one panel per term: its partial effect with the band at
\code{level}, the partial residuals and the shaded stretches. A model of one
term and nothing else (a weighted curve, a convex curve) is drawn as a single
curve: \eqn{\alpha + f(x)} against \eqn{x} with the data.

\code{nobs()} counts the rows with a positive weight; \code{logLik()} is the
weighted normal log-likelihood over them at the posterior means.
}
\value{
\code{summary()}: a list with \code{parameters} (intercept, sigma and each
covariate) and \code{terms}, per term: \code{curve} (the partial effect at
\code{at}), \code{hyper} (slab variance, zero probability),
\code{stretches} (\code{from}, \code{to}, \code{p_flat} or \code{p_linear}
per gap) and \code{p_constant}; \code{dic}. \code{predict()}: the fitted
values, or a matrix with columns \code{fit}, \code{lwr}, \code{upr}.
\code{plot()}: invisibly, per term, the drawn \code{curve} and its
\code{stretches}.
}
\seealso{\code{\link{monofit}}, \code{\link{mono}}.}
\examples{
fit <- monofit(Ozone ~ mono(Temp) + mono(Wind, "decreasing"),
               data = airquality, iter = 1000, seed = 1, progress = FALSE)
summary(fit, at = list(Temp = c(60, 75, 90), Wind = c(5, 10, 15)))
predict(fit, data.frame(Temp = 80, Wind = 8), interval = "credible")
plot(fit)
}
\keyword{regression}
