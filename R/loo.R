# Leave-one-out cross-validation and WAIC from the pointwise log-likelihood,
# registered with loo when loo is loaded. The relative efficiencies come from
# the chains, so that the Monte Carlo error of the estimates is honest for
# autocorrelated draws.

loo.monofit <- function(x, ..., r_eff = NULL, cores = getOption("mc.cores", 1)) {
  ll <- log_lik_draws(x)
  if (is.null(r_eff)) r_eff <- relative_eff_draws(ll, x$draws$chain)
  loo::loo(ll, r_eff = r_eff, cores = cores, ...)
}

waic.monofit <- function(x, ...) loo::waic(log_lik_draws(x), ...)

# Relative efficiency of exp(log_lik) per observation. Each column is scaled
# by its largest value first (the efficiency does not depend on the scale),
# so that no density underflows to zero.
relative_eff_draws <- function(ll, chain) {
  lik <- exp(sweep(ll, 2L, apply(ll, 2L, max)))
  loo::relative_eff(lik, chain_id = chain)
}
