\name{monofit_prior}
\alias{monofit_prior}
\alias{print.monofit_prior}
\title{Prior hyper-parameters for monofit}
\description{
Sets and checks the prior of \code{\link{monofit}}. The model is fitted to
\code{y} centred and divided by its standard deviation, on basis columns that
rise from 0 to 1, so these values are scale-free: they mean the same whatever
the units of \code{x} and \code{y}.
}
\usage{
monofit_prior(intercept_mean = 0, intercept_var = 100,
              noise_shape = 1, noise_rate = 0.001,
              slab_shape = 2, slab_rate = 1,
              zero_prob_a = 1, zero_prob_b = 1, coef_var = 100)
}
\arguments{
  \item{intercept_mean, intercept_var}{normal prior of the intercept of the
    standardised problem: vague by default. The sampler works with basis
    columns centred over the data, so this intercept is the mean level of the
    curve over the data (reported intercepts are the curve at the lower end
    of \code{x}).}
  \item{noise_shape, noise_rate}{inverse-gamma prior of the standardised
    noise variance \eqn{\sigma^2}; the small rate lets the data decide even
    when the curve explains almost all of \code{y}.}
  \item{slab_shape, slab_rate}{inverse-gamma prior of the slab variance
    \eqn{\tau^2}: a coefficient that is not zero is
    \eqn{N(0, \tau^2)} restricted to positive values. The default has mean 1,
    the size of a rise over the whole standardised range.}
  \item{zero_prob_a, zero_prob_b}{beta prior of \eqn{\pi}, the probability
    that a coefficient is exactly zero (uniform by default).}
  \item{coef_var}{variance of the normal prior, mean 0, of a covariate's
    coefficient in a model with \code{\link{mono}()} terms and ordinary
    terms. It acts on the standardised problem (\code{y} and each covariate
    column, a factor's contrasts included, divided by its standard
    deviation), so the default is vague whatever the units: a coefficient of
    10 there would be a change of 10 standard deviations of \code{y} per
    standard deviation of the covariate.}
}
\details{
With several \code{mono()} terms, each term has its own slab variance and
zero probability, each with the priors above.
}
\value{An object of class \code{"monofit_prior"}, a named list. Every value
must be a single finite number, and all but \code{intercept_mean} positive;
otherwise an error names the argument. The same checks run again wherever a
prior is used, so an object edited after it was made (\code{p$noise_rate <-
-1}) is refused by \code{monofit()} with an error naming the entry.}
\seealso{\code{\link{monofit}}}
\examples{
monofit_prior()
# a prior that expects more flat stretches
monofit_prior(zero_prob_a = 4, zero_prob_b = 1)
}
