\name{monofit_parallel}
\alias{monofit_parallel}
\alias{monofit.cores}
\title{Chains and groups in parallel processes}
\description{
The sampler draws from R's one random-number generator, so
\code{\link{monofit}} and \code{\link{monofit_groups}} run in parallel across
processes, never threads. The argument \code{cores} of both chooses where:
\describe{
  \item{\code{1}}{one after another in this R session (the default, or
    \code{options(monofit.cores = )}).}
  \item{\code{n > 1}}{\code{n} forked child processes of this session
    (\code{parallel::mcparallel}); on Windows, a PSOCK cluster of \code{n}
    workers started for the call and stopped after it.}
  \item{a cluster}{the nodes of a cluster from \code{parallel::makeCluster()}
    or \code{parallel::makePSOCKcluster()}, on this machine or others.}
  \item{\code{"future"}}{the workers of the plan set with
    \code{future::plan()}: \code{multisession}, \code{multicore},
    \code{cluster} over several machines, or any other backend of the future
    package (which must be installed).}
}
The fit does not depend on the choice. Chain \code{i} of a fit always runs
on the \code{i}-th L'Ecuyer-CMRG stream from \code{seed}
(\code{parallel::nextRNGStream}), and a group always runs with the seed of
its key, so a fit is identical, bit for bit, one after another, forked, on a
cluster and under any future plan. The caller's RNG kind and
\code{.Random.seed} are as they were afterwards, in this session and in the
workers.

Workers that are R sessions of their own (a cluster, a future plan) load
monofit from the library paths of this session, which are handed to them
with each call; a remote machine needs monofit installed at the same path.

Parallel workers draw no progress bars: their consoles are diverted, and
with \code{progress = TRUE} this session shows one line that counts the
chains or groups done. Warnings and messages raised in a worker are raised
again here, in order; an error in a chain stops the fit with the chain's
number, and a worker that dies is reported as an error of its chains or
groups rather than a hang.
}
\seealso{\code{\link{monofit}}, \code{\link{monofit_groups}}}
\examples{
d <- subset(uptake, type == "Quebec")
a <- monofit(uptake ~ conc, d, chains = 2, iter = 500, seed = 3,
             progress = FALSE)
\donttest{
b <- monofit(uptake ~ conc, d, chains = 2, iter = 500, seed = 3, cores = 2,
             progress = FALSE)
identical(a$draws, b$draws)   # TRUE
cl <- parallel::makePSOCKcluster(2)
c <- monofit(uptake ~ conc, d, chains = 2, iter = 500, seed = 3, cores = cl,
             progress = FALSE)
parallel::stopCluster(cl)
identical(a$draws, c$draws)   # TRUE
if (requireNamespace("future", quietly = TRUE)) {
  old <- future::plan(future::multisession, workers = 2)
  f <- monofit(uptake ~ conc, d, chains = 2, iter = 500, seed = 3,
               cores = "future", progress = FALSE)
  future::plan(old)
  identical(a$draws, f$draws) # TRUE
}
}
}
