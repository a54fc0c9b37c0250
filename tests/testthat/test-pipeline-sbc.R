# Simulation-based calibration of the general model through monofit()'s own
# pipeline, light version (the full one is scripts/sbc): 1000 replications
# of each design, 99 stored draws 10 sweeps apart, ranks in 10 bins and a
# chi-square test of uniformity per quantity at level 0.001. The additive
# design (two mono() terms of opposite direction, a numeric covariate, a
# three-level factor, weights) ranks 15 quantities, the convex one 7: the
# chance of a false alarm is below 0.023 (Bonferroni). The seeds are fixed,
# so the outcome is the same on every run.

for (kind in c("additive", "convex")) {
  test_that(paste(kind, "model: true values rank uniformly among draws"), {
    design <- sbc_pipeline_design(kind)
    ranks <- sbc_pipeline_run(1000, seed = c(additive = 41, convex = 42)[[kind]],
                              design = design, L = 99, thin = 10)
    p <- sbc_pvalues(ranks, L = 99, bins = 10)
    for (q in names(p))
      expect(p[[q]] > 0.001,
             sprintf("%s model, %s: ranks not uniform (chi-square p = %.2g)",
                     kind, q, p[[q]]))
  })
}
