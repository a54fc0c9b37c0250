# The non-Gaussian families against peers, measured side by side in one run:
#   1. Student-t errors (df sampled) and negative binomial counts: posterior
#      means of the engine and of a long JAGS run of the same model (same
#      design, priors and data), with the difference in Monte Carlo standard
#      errors;
#   2. binary data: held-out log score of the posterior mean curve against
#      isotonic regression of the 0/1 outcome (pooled adjacent violators,
#      stats::isoreg) on simulated monotone truths;
#   3. speed: sweeps per second of probit and logit fits at n = 10000 with
#      one monotone term of M = 30, against the Gaussian fit of the same size.
# Needs monofit installed, rjags and posterior:
#   R_LIBS=$(bash scripts/install) Rscript bench/families.R [quick]
# ("quick": shorter runs, as the test suite's light version uses).
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
})
source(file.path(here, "common.R"))
source(file.path(here, "families_common.R"))
suppressPackageStartupMessages(library(monofit))
quick <- "quick" %in% commandArgs(TRUE)
cat(sprintf("monofit families benchmark: %s, %d cores, R %s\n\n",
            Sys.info()[["nodename"]], parallel::detectCores(), getRversion()))

## 1. Against JAGS ------------------------------------------------------------

cat("Posterior means, engine against JAGS (z = difference / combined MCSE)\n")
iter <- if (quick) 20000 else 200000
for (name in c("student", "negbin")) {
  d <- family_bench_data(name, n = 100, M = 8)
  cmp <- compare_with_jags(d, iter = iter, seed = 3)
  cat(sprintf("\n%s (n = %d, M = %d, %d sweeps each)\n", name, nrow(d$model$X),
              ncol(d$model$X), iter))
  print(format(cmp, digits = 4), row.names = FALSE)
}

## 2. Binary data against isotonic regression -----------------------------------

cat("\nHeld-out log score per observation, binary data (higher is better)\n")
reps <- if (quick) 5 else 40
ls <- t(vapply(seq_len(reps), function(r) heldout_log_scores(seed = r), numeric(2)))

cat(sprintf("%d simulated truths, n = 200 train / 2000 test: monofit %.4f, PAVA %.4f; monofit better in %d of %d\n",
            reps, mean(ls[, "monofit"]), mean(ls[, "pava"]),
            sum(ls[, "monofit"] >= ls[, "pava"]), reps))

## 3. Speed ----------------------------------------------------------------------

cat("\nSweeps per second at n = 10000, M = 30; cost per sweep against the Gaussian\n")
sp <- family_speed(n = 10000, M = 30)
print(format(sp, digits = 3), row.names = FALSE)
