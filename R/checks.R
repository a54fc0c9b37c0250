# Argument checks. Every error a user can cause reads "arg: what is wrong", so
# the message names what to change; `arg` may list several arguments
# ("burnin, thin") or a formula term. Each check returns the value in the
# type the rest of the package expects.

# Stops with "<arg>: <sprintf(fmt, ...)>".
arg_error <- function(arg, fmt, ...)
  stop(paste0(arg, ": ", if (...length()) sprintf(fmt, ...) else fmt),
       call. = FALSE)

no_extra_args <- function(..., fun = "monofit()") {
  if (...length()) {
    nm <- names(list(...))
    nm <- if (is.null(nm) || any(nm == "")) "an unnamed value" else
      paste(nm, collapse = ", ")
    arg_error("...", "%s is not an argument of %s", nm, fun)
  }
}

check_count <- function(v, name, min) {
  if (!is.numeric(v) || length(v) != 1 || !is.finite(v) || v != round(v))
    arg_error(name, "must be a single whole number")
  if (v < min) arg_error(name, "must be at least %d, not %g", min, v)
  if (v > .Machine$integer.max)
    arg_error(name, "must be at most %d", .Machine$integer.max)
  as.integer(v)
}

check_flag <- function(v, name) {
  if (!is.logical(v) || length(v) != 1 || is.na(v))
    arg_error(name, "must be TRUE or FALSE")
}

check_seed <- function(seed) {
  if (!is.null(seed) && (!is.numeric(seed) || length(seed) != 1 ||
                          !is.finite(seed) || seed != round(seed) ||
                          abs(seed) > .Machine$integer.max))
    arg_error("seed", "must be NULL or a single whole number")
}

# match.arg() without its anonymous message: the error names the argument.
# A unique abbreviation is taken, as match.arg() takes it; `aliases` maps
# further accepted names onto choices.
check_choice <- function(v, name, choices, aliases = NULL) {
  if (identical(v, choices)) return(choices[1])
  known <- c(choices, names(aliases))
  i <- if (is.character(v) && length(v) == 1 && !is.na(v)) pmatch(v, known) else NA
  if (is.na(i))
    arg_error(name, "must be one of %s", paste0("\"", known, "\"", collapse = ", "))
  if (i > length(choices)) aliases[[known[i]]] else choices[i]
}

# A single finite number (prior entries, init values).
check_number <- function(v, name) {
  if (!is.numeric(v) || length(v) != 1 || !is.finite(v))
    arg_error(name, "must be a single finite number")
  as.double(v)
}

# Prior weights as lm takes them: one finite value >= 0 per observation, not
# all zero; a zero weight leaves its row out of the fit.
check_weights <- function(w, n) {
  if (is.null(w)) return(NULL)
  if (!is.numeric(w) || !is.null(dim(w)))
    arg_error("weights", "must be a numeric vector")
  if (length(w) != n)
    arg_error("weights", "must have one value per observation (%d), not %d",
              n, length(w))
  if (anyNA(w))
    arg_error("weights", "%d missing value(s) left by na.action", sum(is.na(w)))
  if (any(!is.finite(w)))
    arg_error("weights", "%d infinite value(s)", sum(!is.finite(w)))
  if (any(w < 0)) arg_error("weights", "%d negative value(s)", sum(w < 0))
  if (all(w == 0)) arg_error("weights", "are all zero")
  as.double(w)
}

# The run schedule: iter, burnin, thin, chains, and S, the draws each chain
# stores.
check_schedule <- function(iter, burnin, thin, chains) {
  iter <- check_count(iter, "iter", min = 1)
  if (iter > 21474836L)
    arg_error("iter", "at most 21474836 sweeps per chain (the progress bar counts in 32-bit integers), not %d",
              iter)
  burnin <- if (is.null(burnin)) iter %/% 2L else check_count(burnin, "burnin", min = 0)
  thin <- check_count(thin, "thin", min = 1)
  chains <- check_count(chains, "chains", min = 1)
  list(iter = iter, burnin = burnin, thin = thin, chains = chains)
}

check_flat_level <- function(v) {
  if (!is.numeric(v) || length(v) != 1 || is.na(v) || !(v > 0 && v <= 1))
    arg_error("flat_level", "must be a single number in (0, 1]")
  v
}
