\name{loo.monofit}
\alias{loo.monofit}
\alias{waic.monofit}
\title{Leave-one-out cross-validation of a monotone fit}
\description{
Pareto-smoothed importance sampling leave-one-out cross-validation (and
WAIC) from the pointwise log-likelihood of the stored draws, through the
\pkg{loo} package. The methods are registered when \pkg{loo} is loaded.
This is the comparison to use between bases, numbers of basis functions or
models of the same data: \code{loo::loo_compare(loo(fit1), loo(fit2))}.
It estimates the expected log predictive density of new data directly,
where \code{\link{DIC}} rests on a point estimate and a normal
approximation that a curve with exact flat stretches does not meet.
}
\usage{
\method{loo}{monofit}(x, ..., r_eff = NULL, cores = getOption("mc.cores", 1))
\method{waic}{monofit}(x, ...)
}
\arguments{
  \item{x}{a \code{"monofit"} fit.}
  \item{...}{passed to \pkg{loo}'s matrix methods (for example
    \code{save_psis = TRUE}).}
  \item{r_eff}{\code{NULL} to compute the relative effective sample sizes of
    the likelihood from the chains (\code{loo::relative_eff}), or values of
    one's own, one per observation.}
  \item{cores}{cores for \pkg{loo}'s computation.}
}
\details{The pointwise log-likelihood is that of \code{\link{log_lik.monofit}}
at every stored draw. When its draws x observations matrix would hold more
than \code{getOption("monofit.loo_cells", 5e7)} values (400 MB), it is
formed an observation at a time through \pkg{loo}'s function interface
instead, with the same results; \pkg{loo}'s smoothing of each observation's
weights then dominates the time (about 2 ms an observation with 2000
draws).}
\value{A \code{"psis_loo"} or \code{"waic"} object of \pkg{loo}.}
\seealso{\code{\link{log_lik.monofit}}, \code{\link{DIC}}}
\examples{
d <- subset(uptake, type == "Quebec")
if (requireNamespace("loo", quietly = TRUE)) {
  fit_i <- monofit(uptake ~ log(conc), data = d, iter = 1000, seed = 1,
                   progress = FALSE)
  fit_s <- monofit(uptake ~ log(conc), data = d, basis = "step",
                   iter = 1000, seed = 1, progress = FALSE)
  loo::loo_compare(list(ispline = loo::loo(fit_i), step = loo::loo(fit_s)))
}
}
