\name{posterior_predict.monofit}
\alias{posterior_predict.monofit}
\alias{posterior_epred.monofit}
\alias{posterior_linpred.monofit}
\alias{predictive_interval.monofit}
\alias{log_lik.monofit}
\title{Posterior draws of the curve, of new observations and of the
  log-likelihood}
\description{
Methods of the \pkg{rstantools} generics, in the shapes other Bayesian model
packages give: one row per posterior draw, one column per observation.
\code{posterior_linpred} gives the linear predictor (the curve
\eqn{\alpha + f(x)}), \code{posterior_epred} the expected response,
\code{posterior_predict} new observations, \code{predictive_interval}
central intervals of those, and \code{log_lik} the pointwise
log-likelihood. The methods are registered when \pkg{rstantools} is loaded
(\code{library(rstantools)}, or a package that re-exports its generics), so
\pkg{monofit} does not need it.
}
\usage{
\method{posterior_linpred}{monofit}(object, transform = FALSE, newdata = NULL,
        ndraws = NULL, draw_ids = NULL, seed = NULL, ...)
\method{posterior_epred}{monofit}(object, newdata = NULL, ndraws = NULL,
        draw_ids = NULL, seed = NULL, ...)
\method{posterior_predict}{monofit}(object, newdata = NULL, ndraws = NULL,
        draw_ids = NULL, seed = NULL, ...)
\method{predictive_interval}{monofit}(object, prob = 0.9, newdata = NULL,
        ndraws = NULL, draw_ids = NULL, seed = NULL, ...)
\method{log_lik}{monofit}(object, newdata = NULL, ndraws = NULL,
        draw_ids = NULL, seed = NULL, ...)
}
\arguments{
  \item{object}{a \code{"monofit"} fit.}
  \item{transform}{\code{TRUE}: the linear predictor through the family's
    inverse link, that is \code{posterior_epred}.}
  \item{newdata}{\code{NULL} for the fit's own observations, or new ones as
    \code{\link{predict.monofit}} takes them. \code{log_lik} needs the
    response in \code{newdata}.}
  \item{ndraws}{\code{NULL} for every stored draw, or the size of a random
    subset of them (kept in their stored order).}
  \item{draw_ids}{the stored draws to use, by number (chain 1 first);
    overrides \code{ndraws}.}
  \item{seed}{\code{NULL}, or a whole number: the random subset and the new
    observations are then drawn under \code{set.seed(seed)}, and R's
    generator is put back as it was, so the call repeats exactly. The same
    \code{seed} and \code{ndraws} pick the same draws in every method.}
  \item{prob}{probability of the central interval.}
  \item{...}{unused.}
}
\details{
Each row \eqn{s} of \code{posterior_linpred} is the linear predictor of
draw \eqn{s} at the observations: \eqn{\alpha_s} plus every term (the
curve \eqn{f_s(x)}, or each \code{\link{mono}()} term's curve and the
covariates' coefficients times their values) plus any offset.
\code{posterior_epred} maps it through the family's inverse link, so it is
the expected response: the curve itself for \code{gaussian()} and
\code{student()}, a probability for \code{binomial()}, a mean count for
\code{negbin()}. A row of \code{posterior_predict} draws one new observation
from the family given that expectation (and \eqn{\sigma_s}, and
\eqn{\nu_s} for a sampled Student-t \code{df}), on the scale of the fit's
response: a binomial response is the proportion of successes, as
\code{glm} keeps it, so its new observations are successes out of the
observation's trials (the fit's own, those of a \code{cbind()} response in
\code{newdata}, else one) divided by those trials. The fit's own
observations keep their prior weights, which divide the variance of a
Gaussian or Student-t observation; observations in \code{newdata} have
weight 1. \code{log_lik} is the family's log-density of the observed
response under draw \eqn{s}, with the same weights and trials; an
observation that the fit left out (a missing value, a zero weight) has no
column. \code{predictive_interval} takes quantiles of
\code{posterior_predict}'s draws; for a Gaussian fit,
\code{predict(interval = "prediction")} gives the same limits for
observations of weight 1 exactly, without simulation. A point whose
predictor is missing gives a column of \code{NA}.
}
\value{A matrix, draws by observations; for \code{predictive_interval},
observations by the two limits, with columns named by their percentages.}
\seealso{\code{\link{loo.monofit}}, \code{\link{pp_check.monofit}},
\code{\link{predict.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
if (requireNamespace("rstantools", quietly = TRUE)) {
  yrep <- rstantools::posterior_predict(fit, ndraws = 100, seed = 2)
  dim(yrep)
  rstantools::predictive_interval(fit, newdata = data.frame(conc = 500),
                                  seed = 2)
  dim(rstantools::log_lik(fit))
}
}
