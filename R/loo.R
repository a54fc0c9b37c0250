# Leave-one-out cross-validation and WAIC from the pointwise log-likelihood,
# registered with loo when loo is loaded. The relative efficiencies come from
# the chains, so that the Monte Carlo error of the estimates is honest for
# autocorrelated draws. A draws x observations matrix beyond
# getOption("monofit.loo_cells", 5e7) values would take gigabytes, so such a
# fit's log-likelihood is formed an observation at a time instead (and its
# efficiencies a block of observations at a time).

loo.monofit <- function(x, ..., r_eff = NULL, cores = getOption("mc.cores", 1)) {
  one_fit(...)
  blocks <- obs_blocks(x)
  if (length(blocks) == 1L) {
    ll <- log_lik_draws(x)
    if (is.null(r_eff)) r_eff <- relative_eff_draws(ll, x$draws$chain)
    return(loo::loo(ll, r_eff = r_eff, cores = cores, ...))
  }
  if (is.null(r_eff))
    r_eff <- unlist(lapply(blocks, function(i)
      relative_eff_draws(log_lik_draws(x, rows = i), x$draws$chain)))
  loo::loo(log_lik_one, data = data.frame(row = seq_along(r_eff)), draws = x,
           r_eff = r_eff, cores = cores, ...)
}

waic.monofit <- function(x, ...) {
  one_fit(...)
  blocks <- obs_blocks(x)
  if (length(blocks) == 1L) return(loo::waic(log_lik_draws(x), ...))
  loo::waic(log_lik_one, data = data.frame(row = unlist(blocks)), draws = x, ...)
}

# loo's function interface: the log-likelihood of one observation.
log_lik_one <- function(data_i, draws)
  drop(log_lik_draws(draws, rows = data_i$row))

# The fit's observations in blocks of at most monofit.loo_cells values of
# the log-likelihood each.
obs_blocks <- function(x) {
  n <- length(obs_data(x)$y)
  limit <- getOption("monofit.loo_cells", 5e7)
  size <- max(1, floor(limit / ndraws_total(x)))
  if (n <= size) return(list(seq_len(n)))
  unname(split(seq_len(n), ceiling(seq_len(n) / size)))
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
