# Code the tests share with the scripts, installed with the package so that
# both read one copy: the simulation-based calibration of the samplers
# (inst/sbc: sbc.R for the samplers, pipeline.R for the general model through
# the front end, family.R for the families; run at length by scripts/sbc and
# scripts/sbc-families).
for (f in c("sbc.R", "pipeline.R", "family.R"))
  source(system.file("sbc", f, package = "monofit", mustWork = TRUE),
         local = TRUE)

# The library's sources, for the tests that compile against its private
# headers: beside the tests in a checkout, or in the unpacked source of the
# package under R CMD check. NULL when neither is there (tests run from an
# installed copy alone).
native_sources <- function() {
  for (d in list(test_path("..", "..", "native"),
                 test_path("..", "..", "00_pkg_src", "monofit", "native"))) {
    if (file.exists(file.path(d, "variates", "variates.h"))) {
      return(normalizePath(d))
    }
  }
  NULL
}
