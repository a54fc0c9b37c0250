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
  check_prior(list(intercept_mean = intercept_mean,
                   intercept_var = intercept_var, noise_shape = noise_shape,
                   noise_rate = noise_rate, slab_shape = slab_shape,
                   slab_rate = slab_rate, zero_prob_a = zero_prob_a,
                   zero_prob_b = zero_prob_b, coef_var = coef_var), prefix = "")
}

# Accepts a monofit_prior() result or a plain named list of some of its
# arguments, and returns a validated prior. A monofit_prior object is checked
# again: its entries can have been edited since it was made, and the sampler
# reads each as one number.
as_prior <- function(prior) {
  if (inherits(prior, "monofit_prior")) return(check_prior(prior))
  if (!is.list(prior))
    stop("prior: must come from monofit_prior() or be a named list", call. = FALSE)
  unknown <- setdiff(names(prior), names(formals(monofit_prior)))
  if (length(unknown) || (length(prior) && is.null(names(prior))))
    stop(sprintf("prior: unknown entries %s", paste(unknown, collapse = ", ")),
         call. = FALSE)
  do.call(monofit_prior, prior)
}

# The hyper-parameters, each one finite number, all but the intercept's
# mean positive; returned as doubles in monofit_prior()'s order. Errors start
# with `prefix` and then name the entry: "noise_rate: ..." for the arguments
# of monofit_prior(), "prior: noise_rate ..." for a prior given whole.
check_prior <- function(p, prefix = "prior: ") {
  fail <- function(nm, what)
    stop(sprintf(if (nzchar(prefix)) "%s%s %s" else "%s%s: %s", prefix, nm,
                 what), call. = FALSE)
  wanted <- names(formals(monofit_prior))
  unknown <- setdiff(names(p), wanted)
  if (length(unknown) || (length(p) && is.null(names(p))))
    stop(sprintf("%sunknown entries %s", prefix, paste(unknown, collapse = ", ")),
         call. = FALSE)
  out <- list()
  for (nm in wanted) {
    # a prior saved before covariates existed has no coef_var: the default
    if (nm == "coef_var" && !nm %in% names(p)) p[[nm]] <- 100
    if (!nm %in% names(p)) fail(nm, "is missing")
    v <- p[[nm]]
    if (!is.numeric(v) || length(v) != 1 || !is.finite(v))
      fail(nm, "must be a single finite number")
    if (nm != "intercept_mean" && v <= 0)
      fail(nm, sprintf("must be positive, not %g", v))
    out[[nm]] <- as.double(v)
  }
  structure(out, class = "monofit_prior")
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
