# Simulation-based calibration of the engine's families, light version (the
# full one is scripts/sbc-families): per family 200 replications of a 20 x 4
# design with 99 stored draws 10 sweeps apart, ranks in 10 bins and a
# chi-square test of uniformity per quantity at level 0.001 (the families
# are those of inst/sbc/family.R). Fixed seeds, so the outcome is the same
# on every run.

for (name in names(sbc_families)) {
  test_that(paste(name, "family: true values rank uniformly among draws"), {
    seed <- match(name, names(sbc_families)) + 20
    ranks <- sbc_family_run(200, seed, sbc_families[[name]], L = 99, thin = 10)
    p <- sbc_pvalues(ranks, L = 99, bins = 10)
    for (q in names(p))
      expect(p[[q]] > 0.001,
             sprintf("%s family, %s: ranks not uniform (chi-square p = %.2g)",
                     name, q, p[[q]]))
  })
}
