# Posterior predictive checks through bayesplot, registered when bayesplot is
# loaded: `type` names one of bayesplot's ppc_ plots, which is handed the
# observed response, new observations from posterior_predict's draws, the
# predictor when the plot takes one, and for the leave-one-out plots the
# PSIS weights of those draws.

pp_check.monofit <- function(object, type = "dens_overlay", ndraws = NULL,
                             seed = NULL, ...) {
  plots <- sub("^ppc_", "", grep("^ppc_", getNamespaceExports("bayesplot"),
                                 value = TRUE))
  plots <- sort(plots[!grepl("_data$", plots)])
  if (!is.character(type) || length(type) != 1 || !type %in% plots)
    stop(sprintf("type: must be one of bayesplot's ppc_ plots (%s)",
                 paste0("\"", plots, "\"", collapse = ", ")), call. = FALSE)
  fun <- getExportedValue("bayesplot", paste0("ppc_", type))
  loo_type <- grepl("^loo_", type)
  # Plots that draw one curve or panel per draw get 10 of them; those that
  # summarise over the draws, and the leave-one-out plots, whose weights
  # belong to every draw, get all of them.
  if (is.null(ndraws) && !loo_type &&
      !grepl("^(stat|intervals|ribbon|scatter_avg|error_scatter_avg|violin|rootogram|bars|pit_ecdf)", type))
    ndraws <- min(10L, ndraws_total(object))
  if (loo_type && !is.null(ndraws))
    stop(sprintf("ndraws: the \"%s\" plot uses every draw, as its leave-one-out weights do",
                 type), call. = FALSE)
  yrep <- posterior_predict.monofit(object, ndraws = ndraws, seed = seed)
  args <- list(y = as.double(obs_data(object)$y), yrep = yrep)
  extra <- list(...)
  takes <- names(formals(fun))
  if ("x" %in% takes && is.null(extra$x)) args$x <- obs_predictor(object)
  if (loo_type) {
    ll <- log_lik_draws(object)
    psis <- loo::psis(-ll, r_eff = relative_eff_draws(ll, object$draws$chain))
    if ("psis_object" %in% takes) args$psis_object <- psis
    else args$lw <- stats::weights(psis, log = TRUE, normalize = TRUE)
  }
  do.call(fun, c(args, extra))
}

# The predictor of the observations, for the plots that take one: x of one
# curve, the variable of a model's only mono() term; NULL (the plots then
# number the observations) for several terms.
obs_predictor <- function(object) {
  if (!inherits(object, "monofit_model")) return(object$x)
  if (length(object$mono) == 1L) object$mono[[1L]]$x[object$keep]
}
