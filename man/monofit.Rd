\name{monofit}
\alias{monofit}
\alias{monofit.formula}
\alias{monofit.default}
\alias{monofit.data.frame}
\title{Bayesian monotone regression with exact flat stretches}
\description{
Fits \eqn{y = \alpha + f(x) + \varepsilon}{y = alpha + f(x) + e}, with
\eqn{\varepsilon \sim N(0, \sigma^2)}{e ~ N(0, sigma^2)} and \eqn{f}
monotone, by a Gibbs sampler. \eqn{f(x) = \sum_k \beta_k B_k(x)} on a basis
whose columns each rise from 0 to 1 over the range of \code{x}; every
coefficient is, a priori, exactly zero with probability \eqn{\pi} and
otherwise positive (a spike and a positive slab). A zero coefficient removes
its column's rise, so the posterior says how likely the curve is flat over
each stretch of \code{x}.
}
\usage{
monofit(x, ...)

\method{monofit}{formula}(formula, data = NULL, subset, na.action, weights,
        direction = c("increasing", "decreasing"),
        basis = c("ispline", "bernstein", "step"),
        M = NULL, knots = NULL, boundary = NULL,
        prior = monofit_prior(), iter = 4000L,
        burnin = NULL, thin = 1L, chains = 2L,
        init = NULL, seed = NULL,
        cores = getOption("monofit.cores", 1L),
        progress = interactive(),
        method = c("fast", "exact"), family = gaussian(), ...)

\method{monofit}{data.frame}(x, formula, ...)

\method{monofit}{default}(x, y, direction = c("increasing", "decreasing"),
        basis = c("ispline", "bernstein", "step"),
        M = NULL, knots = NULL, boundary = NULL,
        prior = monofit_prior(), iter = 4000L,
        burnin = NULL, thin = 1L, chains = 2L,
        init = NULL, seed = NULL,
        cores = getOption("monofit.cores", 1L),
        progress = interactive(),
        method = c("fast", "exact"), family = gaussian(), na.action,
        weights = NULL, ...)
}
\arguments{
  \item{formula}{a formula \code{y ~ x} with one numeric response and one
    numeric predictor (a transformation such as \code{log(x)} is allowed):
    one increasing monotone curve, whose options are this call's
    \code{direction}, \code{basis}, \code{M}, \code{knots} and
    \code{boundary}. Or a formula of \code{\link{mono}()} terms and
    ordinary terms, such as \code{y ~ mono(x) + mono(u, "decreasing") + z +
    f}: numeric covariates, factors (treatment contrasts, as in \code{lm}),
    interactions among ordinary terms and \code{offset()}. The intercept is
    always there.
    For a plain \code{y ~ x}, a Date, date-time (\code{POSIXct}, \code{POSIXlt}) or \code{difftime}
    predictor is used as the numbers it holds (days, seconds since
    1970-01-01, or the difftime's units); \code{predict()}, \code{summary(at
    = )} and \code{\link{p_flat}} then take values of the same class and
    \code{plot()} labels its axis with dates. A logical, factor or ordered
    factor is refused with a hint to convert it (\code{as.numeric()}, or
    \code{as.integer()} for the level order of an ordered factor).}
  \item{data, subset}{as in \code{\link[stats]{lm}}.}
  \item{na.action}{what to do with missing values (\code{NA} or \code{NaN})
    in \code{x} or \code{y}, as in \code{lm}: by default
    \code{getOption("na.action")}, usually \code{na.omit};
    \code{na.exclude} pads \code{fitted} and \code{residuals} with
    \code{NA}; \code{na.fail} stops. Infinite values are always an error.}
  \item{weights}{prior weights, as in \code{lm}: observation \eqn{i} has
    noise variance \eqn{\sigma^2 / w_i}. A zero weight leaves its row out of
    the fit (\code{fitted()} and \code{residuals()} still have it); a
    negative, infinite or non-numeric weight, weights of the wrong length or
    all zero are an error. Missing weights are handled by \code{na.action}.}
  \item{x, y}{numeric vectors of equal length (default method). For the
    data frame method, \code{x} is the data: \code{data |> monofit(y ~ x)}
    is \code{monofit(y ~ x, data = data)}.}
  \item{...}{not used: an unknown argument is an error.}
  \item{direction}{\code{"increasing"} (default) or \code{"decreasing"}
    (these choices, like those of \code{basis} and \code{method}, may be
    abbreviated, as with \code{match.arg}).
    A decreasing fit is the increasing fit of \code{-y}, reported with its
    signs turned back; its coefficients are then negative or zero.}
  \item{basis}{the monotone basis:
    \describe{
      \item{\code{"ispline"}}{(default) quadratic I-splines
        (\code{splines2::iSpline}) with \code{M - 3} interior knots at
        quantiles of \code{x}; each column rises over a local stretch of
        \code{x}.}
      \item{\code{"bernstein"}}{cumulative Bernstein polynomials: with
        \eqn{u} the \code{x} rescaled to [0, 1], column \eqn{k} is
        \code{pbeta(u, k, M - k + 1)}. Every column rises everywhere, so
        only a constant curve is flat.}
      \item{\code{"step"}}{one step at each distinct \code{x} above the
        smallest, isotonic-regression style (at most 100 by default; with
        \code{M} given, \code{M} steps spread evenly in rank; with
        \code{knots}, steps at those values).}
    }}
  \item{M}{number of basis functions. The default is
    \eqn{\lceil 2 n^{1/3} \rceil}{ceiling(2 n^(1/3))}, at least 3 and at most
    \eqn{d - 1}, \eqn{d} being the number of distinct \code{x}: it grows
    slowly with \eqn{n} (10 at \eqn{n = 100}, 20 at \eqn{n = 1000}). Ties
    in \code{x} can merge quantile knots, giving fewer functions.}
  \item{knots}{interior knots of the I-splines, or step positions of the step
    basis, instead of the defaults.}
  \item{boundary}{the range over which the I-spline or Bernstein columns rise
    (default \code{range(x)}); it must cover the data.}
  \item{prior}{hyper-parameters from \code{\link{monofit_prior}} (or a named
    list of its arguments).}
  \item{iter}{sweeps per chain, burn-in included: from 1 to 21474836 (the
    native progress bar computes \code{iter * 100} in 32-bit integers).}
  \item{burnin}{sweeps not stored at the start of each chain; \code{NULL}
    means half of \code{iter}.}
  \item{thin}{a sweep is stored when its number is a multiple of
    \code{thin} and above \code{burnin}.}
  \item{chains}{number of chains. Each runs on its own L'Ecuyer-CMRG stream
    derived from \code{seed}.}
  \item{init}{starting values: \code{NULL} (drawn from each chain's stream),
    a list with any of \code{intercept}, \code{coef}, \code{slab_var},
    \code{zero_prob} on the scale of \code{y}, used by every chain, or a
    \code{function(chain)} returning such a list.}
  \item{seed}{a whole number; the same seed gives the same fit, bit for bit,
    whatever \code{cores} is. \code{NULL} draws one from R's generator, so
    \code{set.seed()} before the call also makes the fit repeat. A fit with
    a seed leaves the user's random-number state untouched.}
  \item{cores}{how chains run: 1 after one another, \code{n > 1} in parallel
    processes, a cluster, or \code{"future"} (see \link{monofit_parallel}).}
  \item{progress}{\code{TRUE} shows the native progress bar of each chain;
    \code{FALSE} silences it (the bar always draws, so its output is
    diverted).}
  \item{method}{\code{"fast"} (the default), the fast engine: its sweeps
    work on the sums of squares and cross-products of the columns, formed
    once per chain, so a sweep costs \eqn{O(M)} per changed coefficient and
    nothing per observation, and each sweep also redraws how every pair of
    neighbouring coefficients of a term shares their sum (exactly, from its
    conditional distribution), which lets a sharp rise move between columns.
    It gives the most effective samples per second: at a sharp change
    hundreds of times those of \code{"exact"}. Its chains are the same from
    the same seed on the same build, on every parallel backend.
    \code{"exact"} is the exact sampler \code{isogibbs}, whose sums follow a
    fixed order, so that a seed gives the same bits on every build (and the
    same as fits made before the fast engine became the default); it fits
    one monotone curve: one \code{mono()} term (or \code{y ~ x}) of shape
    \code{"monotone"}, Gaussian, with no covariate, weights or offset.
    Asking for \code{"exact"} on any other model is an error that says
    which part of the model needs \code{method = "fast"}. Both sample the
    same posterior where both apply.}
  \item{family}{the response's distribution: \code{gaussian()} (default),
    \code{\link{student}()} for t errors, \code{binomial(link = "logit")}
    or \code{"probit"} for 0/1 outcomes and successes out of trials, or
    \code{\link{negbin}(size)} for counts (see \link{monofit_families}); a
    family other than the Gaussian is fitted by the fast engine, which
    then makes a pass over the observations each sweep.}
}
\details{
\code{y} is centred and divided by its standard deviation before the native
call and every draw is moved back, so the priors mean the same whatever the
units. Data on a tiny scale, where the standard deviation would underflow
(a spread below about 1e-140), are first divided by their largest
magnitude, so their fit is that of the same data at unit scale; a constant
\code{y} is scaled by its magnitude and fitted as a flat curve at that
constant. A spread (or, for a constant, a size) beyond 1e150 is refused:
the variances reported on the scale of \code{y} would overflow. The sampler sees each basis column less its mean over the data (still
rising in \code{x}, so the curve stays monotone), which keeps the intercept
from trading off against the coefficients and makes the chains mix far
better; the reported intercept \eqn{\alpha} is the value of the curve at the
lower boundary of \code{x}.

Beyond the range of the data the curve is held at its end value (the basis
is clamped there). That is an assumption, not an estimate: \code{predict()},
\code{summary(at = )} and \code{\link{p_flat}} say so with a warning, and
\code{outside = "na"} gives \code{NA} there instead.

With \code{mono()} terms, covariates, weights or an offset, \code{y} less
the offset is standardised as above, each covariate column is centred and
divided by its standard deviation, and each term's columns are centred; see
\code{\link{mono}} for the bases, the priors and what is refused.

Every argument is checked in R before the native sampler runs; a bad one
stops with an error that names it. Among the checks: fewer than 3
observations, a constant \code{x}, a basis column that is zero (or constant)
at every observation, a schedule that stores no draw, and stored draws
beyond what one \code{.C} call can return (\eqn{2^{31} - 1} values per chain).
The whole peak memory of the fit is estimated before the basis is built:
the \eqn{n \times M}{n x M} design and its copies (about \eqn{4 + 3c}
designs of \eqn{8nM} bytes, \eqn{c} the chains run at once in this machine's
forked processes) and the stored draws; beyond the memory available (the
least of the system's available memory, a container's limit and
\code{ulimit -v}) the fit is refused with the estimate and what to lower.
Should an allocation fail anyway, the error says that memory ran out.
A prior is checked when it is used, so an object of
\code{\link{monofit_prior}} edited afterwards is checked too.
}
\value{
An object of class \code{"monofit"}: a list holding the data (\code{x},
\code{y}), the basis (\code{basis}: type, \code{M}, knots, boundary), the
scaling of \code{y}, the prior, the schedule, the stored draws on the scale of
\code{y} (\code{draws}: \code{alpha}, \code{coef}, \code{zero}, \code{sigma},
\code{slab_var}, \code{zero_prob}, \code{deviance}, \code{chain}), the last
state of each chain (on the sampler's standardised, centred scale),
\code{fitted.values} and \code{residuals} (named by the rows of the data, as
in \code{lm}), and \code{call}, the call as \code{monofit(...)}, which
\code{print()} shows and \code{update()} and \code{eval()} run again. See
\code{\link{summary.monofit}}, \code{\link{predict.monofit}},
\code{\link{plot.monofit}}.

A fit of any other model (several terms, covariates, weights, an offset, a
convex or concave shape) has class \code{c("monofit_model", "monofit")}: it
holds \code{y}, \code{weights}, \code{offset}, \code{keep} (the rows with
a positive weight), \code{mono} (per term: its variable, direction, shape,
basis and columns), \code{covariates}, the design of every column
(\code{design}; \code{term} says which term each column belongs to, 0 for
a covariate) and the draws as above, with \code{slab_var} and
\code{zero_prob} one column per term. See \code{\link{summary.monofit_model}}.
}
\seealso{\code{\link{mono}}, \code{\link{monofit_prior}},
  \link{monofit_families}, \code{\link{summary.monofit}},
  \code{\link{predict.monofit}}, \code{\link{plot.monofit}},
  \code{\link{p_flat}}, \code{\link{DIC}}, \code{\link{uptake}}; for
  checking and comparing fits, \code{\link{posterior_predict.monofit}},
  \code{\link{loo.monofit}}, \code{\link{pp_check.monofit}},
  \code{\link{tidy.monofit}}, \code{\link{autoplot.monofit}} and
  \code{vignette("monofit")}.}
\examples{
quebec <- subset(uptake, type == "Quebec")
fit <- monofit(uptake ~ conc, data = quebec, iter = 1000, seed = 1,
               progress = FALSE)
fit
summary(fit, at = c(200, 500, 1000))
longer <- update(fit, iter = 2000)
quebec |> monofit(uptake ~ conc, iter = 1000, seed = 1, progress = FALSE)

# the same data through the default method, as a step function
fit_step <- monofit(quebec$conc, quebec$uptake, basis = "step",
                    iter = 1000, seed = 1, progress = FALSE)
coef(fit_step)
}
\keyword{regression}
\keyword{smooth}
