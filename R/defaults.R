# The options of a fit with their defaults, written once: both monofit()
# methods and the worker (R/pipeline.R) take them under these names, and
# their signatures are made from this list.
fit_defaults <- alist(
  direction = c("increasing", "decreasing"),
  basis = c("ispline", "bernstein", "step"),
  M = NULL, knots = NULL, boundary = NULL,
  prior = monofit_prior(), iter = 4000L, burnin = NULL, thin = 1L,
  chains = 2L, init = NULL, seed = NULL,
  cores = getOption("monofit.cores", 1L), progress = interactive(),
  method = c("fast", "exact"), family = gaussian())
