\name{pp_check.monofit}
\alias{pp_check.monofit}
\alias{as.array.monofit}
\title{Posterior predictive checks and MCMC plots with bayesplot}
\description{
\code{pp_check} draws one of \pkg{bayesplot}'s \code{ppc_} plots of the
observed response against new observations from
\code{\link{posterior_predict.monofit}}. \code{as.array} gives the draws as
iterations by chains by variables, the array \pkg{bayesplot}'s
\code{mcmc_} plots read, so \code{bayesplot::mcmc_trace(fit)} and the like
work on the fit itself. \code{pp_check} is registered when \pkg{bayesplot}
is loaded.
}
\usage{
\method{pp_check}{monofit}(object, type = "dens_overlay", ndraws = NULL,
        seed = NULL, ...)
\method{as.array}{monofit}(x, at = NULL, ...)
}
\arguments{
  \item{object, x}{a \code{"monofit"} fit.}
  \item{type}{the plot: the name of a \pkg{bayesplot} function without its
    \code{ppc_} prefix, such as \code{"dens_overlay"}, \code{"hist"},
    \code{"stat"}, \code{"intervals"}, \code{"ribbon"} or
    \code{"loo_pit_overlay"}.}
  \item{ndraws}{the number of draws of new observations, \code{NULL} for the
    plot's default: 10 for plots that draw one curve or panel per draw,
    every draw for plots that summarise over them and for the leave-one-out
    plots (which take no other).}
  \item{seed}{as in \code{\link{posterior_predict.monofit}}.}
  \item{at}{\code{NULL}, or values of the predictor (on the scale of the
    variable the formula names, as in \code{\link{summary.monofit}}) at
    which the curve's draws are added as variables named \code{"f(at)"}.
    For a fit of \code{mono()} terms, \code{at} is as in
    \code{\link{summary.monofit_model}} (numbers with one term, else a list
    naming terms) and each term's partial effect there is added as
    \code{"f_var(at)"}, named by the term's variable.}
  \item{...}{for \code{pp_check}, further arguments of the \code{ppc_}
    function (such as \code{stat} or \code{group}); unused by
    \code{as.array}.}
}
\details{
The predictor (for a fit of \code{\link{mono}()} terms, the variable of its
only term; with several terms, none, and the plots number the
observations) is handed to the plots that take one (\code{x} of
\code{"intervals"}, \code{"ribbon"} and others) unless given in \code{...};
the observed response and the new observations are on the scale of the
fit's response (a binomial fit's proportions);
the leave-one-out plots get the PSIS weights of \code{\link{loo.monofit}}.
The variables of \code{as.array} are named as \code{posterior::as_draws()}
names them (\code{alpha}, \code{sigma}, \code{b1}, ..., \code{slab_var},
\code{zero_prob}, \code{deviance}).
}
\value{A ggplot; an array with dimensions named \code{iteration},
\code{chain} and \code{variable}.}
\seealso{\code{\link{as.mcmc.list.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
dim(as.array(fit, at = c(200, 500)))
if (requireNamespace("bayesplot", quietly = TRUE)) {
  bayesplot::pp_check(fit, seed = 1)
  bayesplot::pp_check(fit, type = "intervals", seed = 1)
  bayesplot::mcmc_trace(fit, pars = c("alpha", "sigma"))
  bayesplot::mcmc_areas(as.array(fit, at = c(200, 500)),
                        pars = c("f(200)", "f(500)"))
}
}
