# Parallel chains and many groups, measured side by side in one run:
#   1. four chains on four workers against one chain on one, per backend
#      (forked, PSOCK cluster, future multisession): the wall-clock ratio,
#      ideally near 1;
#   2. 1000 small groups on all the machine's cores: groups fitted per second
#      of wall time, against one after another in this process.
# Needs monofit installed, e.g.
#   R_LIBS=$(bash scripts/install) Rscript bench/parallel.R
library(monofit)

cores <- parallel::detectCores()
reps <- 5L
wall <- function(expr) {
  t0 <- proc.time()[["elapsed"]]
  force(expr)
  proc.time()[["elapsed"]] - t0
}

cat(sprintf("cores (parallel::detectCores()): %d\n\n", cores))

# 1. One chain of a few seconds, then four of them at once.
set.seed(1)
n <- 1000
x <- sort(runif(n))
chain_data <- data.frame(x = x, y = 3 * pmin(x, 0.6) + rnorm(n, sd = 0.3))
fit_chains <- function(chains, cores)
  monofit(y ~ x, chain_data, M = 20, iter = 20000, chains = chains,
          seed = 1, cores = cores, progress = FALSE)

# The machine's own floor: four separate R processes, each fitting one chain,
# started at the same instant, with nothing shared. Four busy cores run
# slower than one (a lower clock, shared caches and memory), and this shows
# how much of a ratio above 1 is that rather than the backends.
data_file <- tempfile(fileext = ".rds")
saveRDS(chain_data, data_file)
script <- tempfile(fileext = ".R")
writeLines(c(
  "args <- commandArgs(TRUE)",
  "library(monofit)",
  "d <- readRDS(args[1])",
  "invisible(monofit(y ~ x, d, M = 20, iter = 200, chains = 1, seed = 1, progress = FALSE))",
  "while (Sys.time() < as.numeric(args[2])) Sys.sleep(0.005)",
  "t0 <- proc.time()[['elapsed']]",
  "invisible(monofit(y ~ x, d, M = 20, iter = 20000, chains = 1, seed = 1, progress = FALSE))",
  "cat(proc.time()[['elapsed']] - t0, '\\n')"), script)
separate <- function(k) {
  start <- as.numeric(Sys.time()) + 3
  one <- sprintf("'%s' '%s' '%s' %.3f &", file.path(R.home("bin"), "Rscript"),
                 script, data_file, start)
  cmd <- sprintf("R_LIBS='%s' sh -c \"%s wait\"",
                 paste(.libPaths(), collapse = ":"),
                 paste(rep(one, k), collapse = " "))
  max(as.numeric(system(cmd, intern = TRUE)))
}

cl <- parallel::makePSOCKcluster(4)
old_plan <- future::plan(future::multisession, workers = 4)
configs <- list(
  list("1 chain on 1 worker", function() wall(fit_chains(1, 1L))),
  list("4 chains on 4 forked workers", function() wall(fit_chains(4, 4L))),
  list("4 chains on a PSOCK cluster of 4", function() wall(fit_chains(4, cl))),
  list("4 chains, future multisession x 4", function() wall(fit_chains(4, "future"))),
  list("floor: 4 separate R processes", function() separate(4)))
for (b in list(1L, 4L, cl, "future")) invisible(fit_chains(1, b))  # warm-up
# Rounds of all configurations side by side, so that a change of load on the
# machine falls on each alike; each ratio is taken within its round.
times <- matrix(NA_real_, reps, length(configs))
for (r in seq_len(reps))
  for (j in seq_along(configs)) times[r, j] <- configs[[j]][[2]]()
parallel::stopCluster(cl)
future::plan(old_plan)
cat(sprintf("1. chains (n = %d, M = 20, 20000 sweeps each; medians of %d rounds)\n",
            n, reps))
for (j in seq_along(configs)) {
  cat(sprintf("   %-34s %8.3f s", configs[[j]][[1]], stats::median(times[, j])))
  if (j > 1) cat(sprintf("   ratio to 1 chain %5.2f",
                         stats::median(times[, j] / times[, 1])))
  cat("\n")
}

# 2. 1000 groups of 30 points, 2 chains of 500 sweeps each.
set.seed(2)
G <- 1000
groups <- do.call(rbind, lapply(seq_len(G), function(g) {
  x <- seq(0, 1, length.out = 30)
  data.frame(id = sprintf("g%04d", g), x = x,
             y = runif(1, 0, 3) * pmax(x - runif(1), 0) + rnorm(30, sd = 0.2))
}))
fit_groups <- function(data, cores)
  monofit_groups(y ~ x, data, id, iter = 500, chains = 2, seed = 1,
                 cores = cores, progress = FALSE)
# One after another on a tenth of the groups gives the per-group cost.
invisible(fit_groups(groups[groups$id %in% sprintf("g%04d", 1:5), ], 1L))  # warm-up
sub <- groups[groups$id %in% sprintf("g%04d", seq_len(G / 10)), ]
t_seq <- wall(fit_groups(sub, 1L))
t_fork <- wall(g <- fit_groups(groups, cores))
old_plan <- future::plan(future::multisession, workers = cores)
invisible(fit_groups(groups[groups$id %in% sprintf("g%04d", 1:cores), ], "future"))  # warm-up
t_future <- wall(fit_groups(groups, "future"))
future::plan(old_plan)
rate_seq <- (G / 10) / t_seq
cat(sprintf("\n2. %d groups of 30 points (2 chains x 500 sweeps each)\n", G))
cat(sprintf("   %-34s %8.1f groups/s\n", "one after another (1 core)", rate_seq))
cat(sprintf("   %-34s %8.1f groups/s   speed-up %5.2f\n",
            sprintf("forked, %d workers", cores), G / t_fork,
            (G / t_fork) / rate_seq))
cat(sprintf("   %-34s %8.1f groups/s   speed-up %5.2f\n",
            sprintf("future multisession, %d workers", cores), G / t_future,
            (G / t_future) / rate_seq))
stopifnot(all(summary(g)$status == "ok"))
