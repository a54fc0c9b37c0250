\name{mono}
\alias{mono}
\title{A shape-constrained term in a monofit formula}
\description{
\code{mono(x)} in the formula of \code{\link{monofit}} makes a term
\eqn{f(x)} that is monotone (or convex, or concave) in \code{x}. A formula
may hold any number of \code{mono()} terms beside ordinary terms: numeric
covariates, factors, interactions among ordinary terms and \code{offset()}:
\deqn{y_i = \alpha + \sum_k f_k(x_{ki}) + z_i^\top \gamma + \varepsilon_i,
  \qquad \varepsilon_i \sim N(0, \sigma^2 / w_i).}{y = alpha + sum_k f_k(x_k)
  + z'gamma + e,  e ~ N(0, sigma^2 / w).}
}
\usage{
mono(x, direction = c("increasing", "decreasing"),
     basis = c("ispline", "bernstein", "step"), M = NULL, knots = NULL,
     boundary = NULL, shape = c("monotone", "convex", "concave"))
}
\arguments{
  \item{x}{a numeric variable (a factor, a character or logical vector, a
    matrix, a constant or another \code{mono()} term is an error).}
  \item{direction}{\code{"increasing"} or \code{"decreasing"}; the second
    argument, so \code{mono(Wind, "decreasing")} works.}
  \item{basis, M, knots, boundary}{the basis of the term, as the arguments of
    the same names of \code{\link{monofit}}. A convex or concave term takes
    the \code{"ispline"} basis only, and \code{M} counts its columns, at
    least 4.}
  \item{shape}{\code{"monotone"} (default), \code{"convex"} or
    \code{"concave"}; with \code{direction}, the four curves increasing
    convex, increasing concave, decreasing convex and decreasing concave.}
}
\details{
\strong{Options.} An option not written in the term is taken from the
\code{monofit()} call (its \code{direction}, \code{basis}, \code{M},
\code{knots}, \code{boundary}), and otherwise from the defaults above.

\strong{Bases.} A monotone term has the bases of the single curve: columns
that rise from 0 to 1 over the boundary, each coefficient exactly zero or
positive. A convex term has a straight column from 0 to 1 and the integrals
of quadratic I-splines (\code{splines2::cSpline}), each convex and rising
from 0 with zero slope at the lower boundary: every non-negative combination
of them is an increasing convex curve, and a zero coefficient takes away its
column's curvature, so the term is exactly straight over a stretch where the
coefficients of the columns that bend there are zero. Reflected, the same
columns make an increasing concave term. A decreasing term takes
coefficients of the opposite sign on the columns of the opposite curvature
(a decreasing convex curve is minus an increasing concave one). Past the
boundary a monotone term stays at its end value and a convex or concave term
goes on as the straight line of its end slope.

\strong{Identification.} The sampler sees each term's columns less their
means over the data, so the intercept does not trade off against the terms;
the reported intercept \eqn{\alpha} is the fit with every term at its lower
boundary (where each \eqn{f_k = 0}) and every covariate at 0. A term's
\emph{partial effect}, shown by \code{summary()} and \code{plot()}, is
\eqn{f_k} less its mean over the data.

\strong{Priors.} Each term has its own slab variance and zero probability,
with the priors of \code{\link{monofit_prior}}, so one wiggly term does not
set the sparsity of another. A covariate's coefficient (a numeric column or
a factor's treatment contrast) is normal with mean 0 and variance
\code{coef_var} on the standardised scale (y and the column each divided by its standard
deviation), drawn jointly with the others.

\strong{Refused.} \code{mono()} inside an interaction
(\code{mono(x):z}) or inside another expression (\code{log(mono(x))}), in
the response, nested (\code{mono(mono(x))}), of a factor or of a constant;
two terms or a covariate that the intercept and the other terms already span
(\code{mono(x) + x} with an I-spline basis, the same variable twice, a
constant covariate, a factor with one level): each is an error naming the
term.
}
\value{
Inside a formula, the variable with its options attached (for the model
frame); called on its own, the same.
}
\seealso{\code{\link{monofit}}, \code{\link{summary.monofit_model}}.}
\examples{
fit <- monofit(Ozone ~ mono(Temp) + mono(Wind, "decreasing"),
               data = airquality, iter = 1000, seed = 1, progress = FALSE)
fit
# a convex decreasing term beside a factor
aq <- transform(airquality, month = factor(Month))
fit2 <- monofit(Ozone ~ mono(Wind, "decreasing", shape = "convex") + month,
                data = aq, iter = 1000, seed = 1, progress = FALSE)
summary(fit2)
}
\keyword{regression}
\keyword{smooth}
