\name{tidy.monofit}
\alias{tidy.monofit}
\alias{glance.monofit}
\alias{augment.monofit}
\alias{tidy.monofit_groups}
\alias{glance.monofit_groups}
\title{Tidy tables of a monotone fit}
\description{
Methods of the \pkg{generics} package's \code{tidy}, \code{glance} and
\code{augment} (which \pkg{broom} re-exports), registered when
\pkg{generics} is loaded. \code{tidy} gives one row per parameter and, with
\code{effects = "curve"}, per point of the curve; \code{glance} one row for
the fit; \code{augment} the observations with the fitted curve. For the fits
of \code{\link{monofit_groups}}, \code{tidy} and \code{glance} give those
rows per group. The results are data frames.
}
\usage{
\method{tidy}{monofit}(x, effects = "fixed", at = NULL, conf.int = TRUE,
     conf.level = 0.95, ...)
\method{glance}{monofit}(x, ...)
\method{augment}{monofit}(x, newdata = NULL,
        interval = c("credible", "prediction"), conf.level = 0.95,
        type.predict = c("response", "link"), seed = NULL, ...)
\method{tidy}{monofit_groups}(x, effects = "fixed", at = NULL, ...)
\method{glance}{monofit_groups}(x, ...)
}
\arguments{
  \item{x}{a \code{"monofit"} fit, or for the last two the result of
    \code{\link{monofit_groups}}.}
  \item{effects}{\code{"fixed"} for the parameters (the intercept, the
    covariates' coefficients, \eqn{\sigma} and a sampled Student-t
    \code{df}, those the family has), \code{"curve"} for the curve
    \eqn{\alpha + f(x)} at \code{at} (for a fit of \code{\link{mono}()}
    terms, each term's partial effect, one \code{term} per term), or both.}
  \item{at}{values of the predictor for the curve; \code{NULL} for the
    points \code{\link{summary.monofit}} uses (the quartiles and the ends of
    \code{x}), and for groups the points of the groups' table.}
  \item{conf.int}{whether to give the interval's limits.}
  \item{conf.level}{probability of the central credible interval (for
    \code{augment}, of the credible or prediction interval).}
  \item{newdata}{\code{NULL} for the fit's own observations, or a data frame
    of new ones, returned with the columns added.}
  \item{interval}{\code{"credible"} for the curve's interval,
    \code{"prediction"} for a new observation's: exact for a Gaussian fit,
    as in \code{\link{predict.monofit}}, and otherwise (other families, a
    weighted fit's own observations) quantiles of
    \code{\link{posterior_predict.monofit}}'s draws.}
  \item{type.predict}{\code{"response"}: \code{.fitted} is the posterior
    mean of the expected response (a probability, a mean count);
    \code{"link"}: of the linear predictor, with the credible limits on
    that scale. The two agree for \code{gaussian()} and \code{student()}.}
  \item{seed}{\code{NULL}, or a whole number under which simulated
    prediction limits are drawn (see \code{\link{posterior_predict.monofit}}).}
  \item{...}{for groups, passed to the fits' methods; otherwise unused.}
}
\value{
\code{tidy}: columns \code{effect}, \code{term} (the parameter, or the
predictor or \code{mono()} term for curve rows), \code{at} (\code{NA} for parameters),
\code{estimate} (posterior mean), \code{std.error} (posterior sd),
\code{conf.low}, \code{conf.high}, \code{rhat} and \code{ess}, the figures
of \code{summary()}.

\code{glance}: \code{nobs}; \code{sigma}, the posterior mean of
\eqn{\sigma} (\code{NA} for the binomial and negative binomial families); \code{elpd_loo} and \code{p_loo} of \code{\link{loo.monofit}}
(\code{NA} when \pkg{loo} is not installed); \code{DIC} and \code{pD};
\code{ndraws}, \code{chains}; and \code{ess_min} and \code{rhat_max} over
the rows of \code{summary()}. The sampler has no divergent transitions to
count.

\code{augment}: the data (the response and predictor by their names, or
\code{newdata}; for a fit of \code{mono()} terms, the response of the
observations the fit kept) with \code{.fitted} (the posterior mean of the
curve, on the scale \code{type.predict} says), \code{.lower},
\code{.upper} and, where the response is known, \code{.resid}, the
response less the posterior mean of its expectation (on the response
scale whatever \code{type.predict}).

For groups, each row is led by the column \code{group}; \code{tidy} leaves
out groups whose fit failed, \code{glance} gives them a row of \code{NA}
with \code{status} \code{"error"}.
}
\seealso{\code{\link{summary.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
if (requireNamespace("generics", quietly = TRUE)) {
  generics::tidy(fit, effects = c("fixed", "curve"), at = c(200, 500))
  generics::glance(fit)
  head(generics::augment(fit))
}
}
