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
    \code{cluster} over several machines, a scheduler's plan of
    future.batchtools (Slurm, SGE, ...), or any other backend of the future
    package (which must be installed).}
}
The fit does not depend on the choice. Chain \code{i} of a fit always runs
on the \code{i}-th L'Ecuyer-CMRG stream from \code{seed}
(\code{parallel::nextRNGStream}), and a group always runs with the seed of
its key, so a fit is identical, bit for bit, one after another, forked, on a
cluster and under any future plan; a user of a scheduler changes only the
plan (the suite checks this with batchtools' local back end). The caller's
random state is as it was afterwards, in this session and in the workers:
\code{.Random.seed} with its kinds, and the second value that R's
Box-Muller normal keeps for its next draw; no warning about a kind is
repeated.

Workers that are R sessions of their own (a cluster, a future plan) load
monofit from the library paths of this session, which are handed to them
with each call; a remote machine needs monofit installed at the same path.

Parallel workers draw no progress bars: their consoles are diverted. With
\code{progress = TRUE} this session reports the chains or groups done, under
every backend: through progressr when it is installed, shown as the
handlers set with \code{progressr::handlers()} choose (global handlers,
\code{handlers(global = TRUE)}, are used as they are; otherwise the report
is enabled for the call), or else as one line on the console. A single
chain, or chains one after another, draw the native progress bar.
Warnings and messages raised in a worker are raised again here, in order;
an error in a chain stops the fit with the chain's number.

Faults are reported, not hidden:
\itemize{
  \item Every job sent to a cluster node is tagged, and a result is taken only
    for the tag its node was given: results that an interrupted or failed
    call left behind are read and dropped. Each call first checks that every
    node answers; a node still busy with an interrupted call's work is
    waited for (with a message after a few seconds).
  \item A node or worker that dies is an error of its chains or groups,
    naming the node, rather than a hang; a cluster that has been stopped, or
    has a node that stopped, is refused with what to do
    (\code{parallel::makeCluster()}, or \code{cl[-i]}).
  \item An interrupt (Ctrl-C) stops the fit at once and interrupts the
    workers on this machine that still run its jobs, so the next fit on the
    same cluster or plan runs at once. An interrupted worker still answers,
    so that neither this session nor the future framework waits for it, and
    answers whole: a worker takes an interrupt only while it runs monofit's
    work, never while it sends the answer (which, cut in half, would leave
    the session waiting forever for the rest). A node or plan worker so
    holds an interrupt back, and drops it, until monofit next gives it work.
  \item Forked workers are killed with the R process that started them
    (Linux); a session whose temporary folder was removed makes it again.
}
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
