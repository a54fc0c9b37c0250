# Leave-one-out cross-validation and WAIC from the pointwise log-likelihood,
# registered with loo when loo is loaded. The relative efficiencies come from
# the chains, so that the Monte Carlo error of the estimates is honest for
# autocorrelated draws.

loo.monofit <- function(x, ..., r_eff = NULL, cores = getOption("mc.cores", 1)) {
  one_fit(...)
  ll <- log_lik_draws(x)
  if (is.null(r_eff)) r_eff <- relative_eff_draws(ll, x$draws$chain)
  loo::loo(ll, r_eff = r_eff, cores = cores, ...)
}

waic.monofit <- function(x, ...) {
  one_fit(...)
  loo::waic(log_lik_draws(x), ...)
}

# loo(fit1, fit2) would hand fit2 to loo's matrix method; say how to compare.
one_fit <- function(...) {
  if (any(vapply(list(...), inherits, logical(1), what = "monofit")))
    stop("...: loo() and waic() take one fit; compare fits with loo::loo_compare(loo(fit1), loo(fit2))",
         call. = FALSE)
}

# Relative efficiency of exp(log_lik) per observation. Each column is scaled
# by its largest value first (the efficiency does not depend on the scale),
# so that no density underflows to zero.
relative_eff_draws <- function(ll, chain) {
  lik <- exp(sweep(ll, 2L, apply(ll, 2L, max)))
  loo::relative_eff(lik, chain_id = chain)
}
