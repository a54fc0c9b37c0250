# The predictor as the sampler needs it: plain numbers. Dates, date-times and
# time differences are used as the numbers they hold (days, seconds, or the
# difftime's own units); the fit keeps the class, so that newdata, `at` and
# p_flat() take values of that class and plot() labels its axis with them.
# Anything else that is not a plain numeric vector is refused with a hint.

time_class <- function(v) {
  if (inherits(v, "Date")) list(class = "Date")
  else if (inherits(v, "POSIXt")) list(class = "POSIXct",
                                       tz = attr(as.POSIXct(v), "tzone"))
  else if (inherits(v, "difftime")) list(class = "difftime", units = units(v))
}

# The numbers of v, a value of the class `tc` describes.
time_number <- function(v, tc) {
  switch(tc$class,
         Date = as.double(unclass(v)),
         POSIXct = as.double(unclass(as.POSIXct(v))),
         difftime = as.double(v, units = tc$units))
}

# And back: numbers as values of that class.
as_time <- function(x, tc) {
  switch(tc$class,
         Date = structure(x, class = "Date"),
         POSIXct = structure(x, class = c("POSIXct", "POSIXt"), tzone = tc$tz),
         difftime = as.difftime(x, units = tc$units))
}

as_predictor <- function(v, what) {
  tc <- time_class(v)
  if (!is.null(tc)) return(stats::setNames(time_number(v, tc), names(v)))
  check_variable(v, what)
  v
}

# A value for a fit's predictor (newdata, at, the ends of p_flat) as numbers:
# of the fit's time class when it has one, otherwise a plain number.
match_predictor <- function(object, v, what) {
  tc <- object$time_class
  if (is.null(tc)) {
    check_variable(v, what)
    return(v)
  }
  got <- time_class(v)
  if (is.null(got) || got$class != tc$class)
    stop(sprintf("%s must be a %s, as the predictor of the fit is", what,
                 tc$class), call. = FALSE)
  stats::setNames(time_number(v, tc), names(v))
}

# Values the user may give where the predictor is read (at, p_flat's ends).
predictor_like <- function(v)
  is.null(dim(v)) && (is.numeric(v) || !is.null(time_class(v)))

# A variable the curve is fitted to must be a plain numeric vector; the
# classes that look like numbers but are not get a hint to convert them.
check_variable <- function(v, what) {
  hint <- if (is.ordered(v)) "an ordered factor; use as.integer() for its level order, or numeric scores"
    else if (is.factor(v)) "a factor; use a numeric variable"
    else if (is.logical(v)) "logical; use as.numeric() for 0/1"
    else if (is.character(v)) "character; use a numeric variable"
    else if (!is.null(time_class(v))) sprintf("a %s; use as.numeric()", time_class(v)$class)
    else if (!is.numeric(v)) sprintf("of class %s; use a numeric vector", class(v)[1])
    else if (!is.null(dim(v))) "a matrix; use a numeric vector"
  if (!is.null(hint))
    stop(sprintf("%s must be a numeric vector, not %s", what, hint), call. = FALSE)
}
