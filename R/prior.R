# Prior hyper-parameters. They act on the standardised problem (y centred and
# divided by its standard deviation; basis columns that rise by at most 1,
# centred over the data; covariates centred and divided by their standard
# deviations), so the defaults mean the same whatever the units of x, y and
# the covariates. The slab variance and zero probability priors hold for each
# mono() term apart; coef_var is the variance of a covariate's coefficient.

monofit_prior <- function(intercept_mean = 0, intercept_var = 100,
                          noise_shape = 1, noise_rate = 0.001,
                          slab_shape = 2, slab_rate = 1,
                          zero_prob_a = 1, zero_prob_b = 1, coef_var = 100) {
  p <- list(intercept_mean = intercept_mean, intercept_var = intercept_var,
            noise_shape = noise_shape, noise_rate = noise_rate,
            slab_shape = slab_shape, slab_rate = slab_rate,
            zero_prob_a = zero_prob_a, zero_prob_b = zero_prob_b,
            coef_var = coef_var)
  for (nm in names(p)) {
    v <- p[[nm]]
    if (!is.numeric(v) || length(v) != 1 || !is.finite(v))
      stop(sprintf("%s: must be a single finite number", nm), call. = FALSE)
    if (nm != "intercept_mean" && v <= 0)
      stop(sprintf("%s: must be positive, not %g", nm, v), call. = FALSE)
    p[[nm]] <- as.double(v)
  }
  structure(p, class = "monofit_prior")
}

# Accepts a monofit_prior() result or a plain named list of some of its
# arguments, and returns a validated prior.
as_prior <- function(prior) {
  if (inherits(prior, "monofit_prior")) return(prior)
  if (!is.list(prior))
    stop("prior: must come from monofit_prior() or be a named list", call. = FALSE)
  unknown <- setdiff(names(prior), names(formals(monofit_prior)))
  if (length(unknown) || (length(prior) && is.null(names(prior))))
    stop(sprintf("prior: unknown entries %s", paste(unknown, collapse = ", ")),
         call. = FALSE)
  do.call(monofit_prior, prior)
}

print.monofit_prior <- function(x, ...) {
  cat("monofit prior (on the standardised scale)\n")
  cat(sprintf("  intercept  ~ N(%g, %g)\n", x$intercept_mean, x$intercept_var))
  cat(sprintf("  noise var  ~ inverse-gamma(shape %g, rate %g)\n",
              x$noise_shape, x$noise_rate))
  cat(sprintf("  slab var   ~ inverse-gamma(shape %g, rate %g)\n",
              x$slab_shape, x$slab_rate))
  cat(sprintf("  zero prob  ~ beta(%g, %g)\n", x$zero_prob_a, x$zero_prob_b))
  cat(sprintf("  covariate  ~ N(0, %g)\n", x$coef_var))
  invisible(x)
}
