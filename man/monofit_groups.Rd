\name{monofit_groups}
\alias{monofit_groups}
\alias{[[.monofit_groups}
\alias{as.list.monofit_groups}
\alias{as.data.frame.monofit_groups}
\alias{summary.monofit_groups}
\alias{print.monofit_groups}
\alias{length.monofit_groups}
\alias{names.monofit_groups}
\alias{print.monofit_error}
\alias{coef.monofit_groups}
\alias{predict.monofit_groups}
\alias{plot.monofit_groups}
\title{One monotone curve per group}
\description{
Fits \code{\link{monofit}} to each group of rows of a data frame (a compound,
a subject, a site), one after another or in parallel processes, and gathers
the fits with a table of one row per group. Each group's seed is derived
from \code{seed} and the group's key alone, so a group's fit is the same
whether it is fitted alone or among thousands, and on whichever backend. A
group whose fit fails keeps its error as its entry; the others are not lost.
}
\usage{
monofit_groups(formula, data, group, ..., seed = NULL, at = NULL,
               cores = getOption("monofit.cores", 1L),
               progress = interactive())

\method{[[}{monofit_groups}(x, i, ...)
\method{summary}{monofit_groups}(object, ...)
\method{as.data.frame}{monofit_groups}(x, ...)
\method{as.list}{monofit_groups}(x, ...)
\method{print}{monofit_groups}(x, n = 10L, ...)
\method{coef}{monofit_groups}(object, ...)
\method{predict}{monofit_groups}(object, newdata, group = NULL, ...)
\method{plot}{monofit_groups}(x, which = NULL, max_panels = 16L,
     legend = FALSE, ...)
}
\arguments{
  \item{formula}{a formula \code{y ~ x}, as for \code{\link{monofit}}.}
  \item{data}{a data frame holding the variables and the group.}
  \item{group}{the column that identifies the groups: its name unquoted
    (\code{id}), as a string (\code{"id"}), or a vector with one value per
    row. The groups are the levels of a factor (unused ones dropped) or the
    sorted distinct values; rows whose group is missing are left out with a
    warning. For \code{predict}: the group of each row of \code{newdata},
    when \code{newdata} does not hold the group column.}
  \item{...}{passed to \code{\link{monofit}} for every group: \code{iter},
    \code{chains}, \code{basis}, \code{prior}, \code{direction}, ... (not
    \code{subset}: subset \code{data} first). \code{weights} is read like
    \code{group}, a column of \code{data} or a vector of one value per row,
    and each group's fit takes its rows' weights. The formula may hold
    \code{\link{mono}()} terms and covariates, as for \code{monofit()}.}
  \item{seed}{a single whole number, or \code{NULL} to draw one from R's
    generator. Group \code{k} is fitted with the seed in the table's
    \code{seed} column, a hash of \code{seed} and the group's key, so
    \code{monofit()} on the group's rows with that seed (and the same
    \code{...}) repeats its fit exactly.}
  \item{at}{the values at which the table reports each curve's posterior
    mean, on the scale of the variable the formula names (values of
    \code{conc} for \code{y ~ log(conc)}), as \code{predict()} reads
    \code{newdata}; by default that variable's quartiles over all the data.
    Beyond a group's own data its curve is held at its end value, and one
    warning names how many groups that concerns.}
  \item{cores}{where the groups run: 1 in this process, \code{n > 1} in
    \code{n} forked processes, a cluster from
    \code{parallel::makeCluster()}, or \code{"future"} for the plan set with
    \code{future::plan()}; see \link{monofit_parallel}. Each group's own
    chains run one after another in its worker.}
  \item{progress}{\code{TRUE} reports the number of groups done (and
    failed), through progressr when it is installed (see
    \link{monofit_parallel}), otherwise as one line on the console. The
    groups' own progress bars are always silent.}
  \item{x, object}{a \code{"monofit_groups"} object.}
  \item{i}{a group's key or position.}
  \item{n}{the number of rows that \code{print} shows.}
  \item{newdata}{for \code{predict}: a data frame as for
    \code{\link{predict.monofit}}. When it holds the group column (or
    \code{group} is given), each row is predicted by its own group's fit and
    the result follows the rows; otherwise the result is a list with every
    group's prediction at all of \code{newdata} (its fitted values when
    \code{newdata} is missing). A failed group gives \code{NA}, with a
    warning.}
  \item{which}{for \code{plot}: the groups to draw, by key or position;
    by default all that were fitted (at most \code{max_panels}), failed ones
    left out with a message. A failed group named in \code{which} is an
    error, naming it and its failure.}
  \item{max_panels}{the most panels drawn at once.}
  \item{legend}{passed to \code{\link{plot.monofit}} for every panel.}
}
\value{
An object of class \code{"monofit_groups"}. \code{x[["key"]]} is that
group's full \code{"monofit"} fit, or, for a group that failed, a condition
of class \code{"monofit_error"} whose message says why (\code{plot()},
\code{predict()}, \code{summary()}, \code{coef()}, \code{fitted()} and
\code{residuals()} of it stop with that message);
\code{as.list(x)} gives all of them, \code{names(x)} the keys. A group's
fit keeps the call that fits it alone,
\code{monofit(formula, data = subset(data, group == "key"), ..., seed = )}
with its own seed, so \code{update()} of it, where \code{monofit_groups()}
was called, gives the same fit or a changed one.

\code{summary(x)} (and \code{as.data.frame(x)}) is a data frame with one row
per group: \code{group}, \code{n} (rows), \code{status} (\code{"ok"},
\code{"error"}, or \code{"not fitted"} when the call was stopped before the
group's turn), \code{seed}, the posterior mean of the curve
\eqn{\alpha + f(x)} at each point of \code{at} (columns
\code{alpha+f(...)}, named by the points of \code{at}; with
\code{\link{mono}()} terms, the partial effect of the first term at points of
its variable, columns \code{f1(...)}),
\code{p_constant} (the posterior probability that f is constant: every
coefficient zero), \code{rhat} (the largest rank-normalised split R-hat)
and \code{ess} (the smallest bulk or tail effective sample size), both
over the intercept, sigma and the curve at \code{at}: the figures that
\code{summary()} of the group's own fit reports and warns on (R-hat above
1.05, an effective size below 400). \code{error} holds the message of a
failed group.

\code{coef(x)} is a matrix with a row per group: the posterior means of
\code{(Intercept)} and of \code{b1}, \code{b2}, ...; \code{NA} past a
group's last coefficient (groups with fewer distinct x have smaller bases)
and for failed groups. \code{plot(x)} draws one panel per group, each
\code{\link{plot.monofit}} of that group's fit titled by its key, and returns
their results invisibly, by key.

A warning says how many groups failed, with the first one's message; the
warnings of each group's fit are passed on, prefixed by its key.

An interrupt (Ctrl-C) or an error of the backend once some groups are
fitted does not throw them away: the call returns, with a warning, the
groups fitted so far and the others marked \code{"not fitted"}; fit those
with another call on their rows. Stopped before any group is done, the call
stops as usual.
}
\details{
The formula is evaluated in each group's worker, which for a cluster or a
future plan is another R session with a global environment of its own. The
values the formula takes from the caller's session (\code{y ~ I(x * k)} with
\code{k} defined at the prompt, or a function defined there, with the values
that function uses) travel with it, so every backend fits alike. Functions
of packages are found in the worker, which must have those packages
installed.

Keys are the groups' values as text; numeric values that differ but print
alike (\code{0.1 + 0.2} and \code{0.3}) are refused: round the group or make
it a factor.
}
\seealso{\code{\link{monofit}}, \link{monofit_parallel}}
\examples{
g <- monofit_groups(uptake ~ conc, uptake, plant, seed = 1, iter = 1000,
                    at = c(175, 350, 1000), progress = FALSE)
g
summary(g)[, c("group", "alpha+f(350)", "p_constant", "rhat")]
plot(g[["Qn1"]])
coef(g)
predict(g, data.frame(plant = c("Qn1", "Mc3"), conc = 500))
plot(g, which = c("Qn1", "Qn2", "Mc1", "Mc2"))
\donttest{
# the same fits, the groups spread over two forked processes
g2 <- monofit_groups(uptake ~ conc, uptake, plant, seed = 1, iter = 1000,
                     at = c(175, 350, 1000), cores = 2, progress = FALSE)
identical(summary(g2), summary(g))
}
}
