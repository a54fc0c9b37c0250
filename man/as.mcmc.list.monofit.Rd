\name{as.mcmc.list.monofit}
\alias{as.mcmc.list.monofit}
\alias{as_draws.monofit}
\alias{as_draws_array.monofit}
\title{The draws of a monotone fit for coda and posterior}
\description{
Converts the stored draws to a \pkg{coda} \code{mcmc.list} or a
\pkg{posterior} \code{draws_array}, one chain each. The methods are
registered when \pkg{coda} or \pkg{posterior} is loaded, so neither is
needed to use \pkg{monofit}.
}
\usage{
\method{as.mcmc.list}{monofit}(x, ...)
\method{as_draws}{monofit}(x, ...)
\method{as_draws_array}{monofit}(x, ...)
}
\arguments{
  \item{x}{a \code{"monofit"} fit.}
  \item{...}{unused.}
}
\details{The variables are \code{alpha}, \code{sigma}, the coefficients
\code{b1}, ..., \code{bM}, \code{slab_var} (\eqn{\tau^2}), \code{zero_prob}
(\eqn{\pi}) and \code{deviance}, all on the scale of \code{y}. The
\code{mcmc} objects carry the sweep numbers of the stored draws (start after
the burn-in, step \code{thin}).}
\value{An \code{mcmc.list} or a \code{draws_array}.}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
if (requireNamespace("coda", quietly = TRUE))
  coda::gelman.diag(coda::as.mcmc.list(fit)[, c("alpha", "sigma")])
if (requireNamespace("posterior", quietly = TRUE))
  posterior::summarise_draws(posterior::as_draws(fit))
}
