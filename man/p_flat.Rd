\name{p_flat}
\alias{p_flat}
\title{Probability that the curve is flat over an interval}
\description{
The posterior probability that \eqn{f} is constant over \eqn{[a, b]}: the
share of the stored draws in which every basis coefficient that can make the
curve rise there is exactly zero. Vectorised over intervals.
}
\usage{
p_flat(fit, a, b, term = NULL)
}
\arguments{
  \item{fit}{a \code{"monofit"} fit.}
  \item{a, b}{the ends of the intervals, \code{a < b}, on the scale of the
    variable the formula names (as \code{predict()} reads \code{newdata}:
    values of \code{conc} for \code{y ~ log(conc)}). One of them may be a
    single number, used for every interval. For a fit of
    \code{\link{mono}()} terms, on the scale of the term's variable, as
    \code{summary(at = )} reads it.}
  \item{term}{for a fit of \code{mono()} terms (also any fit with a
    \code{family}, covariates or weights), the term asked about, as
    \code{"mono(x)"} or by its variable \code{"x"}; \code{NULL} when the
    fit has one term. The probability is then that the term's own curve is
    flat over the interval, whatever the other terms do (for a convex or
    concave term, that it is straight there).}
}
\details{
This is the question \dQuote{is the curve flat over this stretch?}, which
differs from \dQuote{is there a jump at this \code{x}?}: the \code{flat}
table of \code{\link{summary.monofit}} answers the second for each stretch
between the basis's change points (on the step basis, whether that step is
zero). Over several such stretches, \code{p_flat} is the probability that
all of them are flat at once, which can be near 0 while each is likely flat
on its own.

On the step basis, the data place a step's rise no closer than between the
change point before it and its own; an interval that touches that stretch,
even one lying wholly inside it, is only as surely flat as the stretch. On
the I-spline basis the columns that change over \eqn{[a, b]} count; on the
Bernstein basis every column does, so only a constant curve is flat.

Beyond the data (and, on a step basis with fewer steps than distinct
\code{x}, above its last step) the curve is flat by construction, not by
the data: intervals reaching there are answered over their part inside,
with a warning, and \code{NA} when no part is inside.
}
\value{A numeric vector, one probability per interval.}
\seealso{\code{\link{summary.monofit}}, \code{\link{plot.monofit}}}
\examples{
fit <- monofit(uptake ~ conc, data = subset(uptake, type == "Quebec"),
               iter = 1000, seed = 1, progress = FALSE)
p_flat(fit, a = c(95, 500), b = c(250, 1000))
adj <- monofit(uptake ~ mono(conc) + treatment,
               data = subset(uptake, type == "Quebec"), iter = 1000, seed = 1,
               progress = FALSE)
p_flat(adj, a = 500, b = 1000)
}
