# Simulation-based calibration, light version (the full one is scripts/sbc):
# 400 replications of a 20 x 4 design, 99 stored draws 10 sweeps apart, ranks
# binned into 10 bins and a chi-square test of uniformity per quantity at
# level 0.001, so over 8 quantities and 2 samplers the chance of a false
# alarm is below 0.016 (Bonferroni). The seeds are fixed, so the outcome is
# the same on every run, and differ between the samplers: run on the same
# stream the fast engine without its pair move stays within rounding of the
# exact sampler and would only repeat its ranks. "fast" is the engine with
# the pair move.

for (method in c("exact", "fast")) {
  test_that(paste(method, "sampler: true values rank uniformly among draws"), {
    seed <- c(exact = 7, fast = 8)[[method]]
    ranks <- sbc_run(400, seed = seed, L = 99, thin = 10, method = method)
    p <- sbc_pvalues(ranks, L = 99, bins = 10)
    for (q in names(p)) {
      expect(p[[q]] > 0.001,
             sprintf("%s sampler, %s: ranks not uniform (chi-square p = %.2g)",
                     method, q, p[[q]]))
    }
  })
}

# The fast engine on a model of two constrained terms, two unconstrained
# columns and prior weights (helper-sbc.R), through each of its two sweeps:
# 12 quantities, so over both the chance of a false alarm is below 0.024.
for (sweep in c("sufficient", "residual")) {
  test_that(paste("engine, two terms, covariates and weights,", sweep,
                  "sweep: true values rank uniformly among draws"), {
    seed <- c(sufficient = 11, residual = 12)[[sweep]]
    ranks <- sbc_model_run(400, seed = seed, sweep = sweep)
    p <- sbc_pvalues(ranks, L = 99, bins = 10)
    for (q in names(p)) {
      expect(p[[q]] > 0.001,
             sprintf("%s sweep, %s: ranks not uniform (chi-square p = %.2g)",
                     sweep, q, p[[q]]))
    }
  })
}
