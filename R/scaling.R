# The centre and scale that standardise y for the sampler, whose prior is set
# on the standardised scale (see monofit_prior()). Mean and standard deviation
# as a rule; but the squares in sd() lose precision when the spread is below
# about 1e-154, and at 0 a wrong scale would let the prior swamp the data.
# There y is first divided by its largest magnitude, which is exact in its
# leading bits, and the figures are scaled back. A constant y has no spread:
# it is scaled by its magnitude (1 when it is 0), so its fit is a flat curve
# at that constant with a noise that is small on the constant's own scale.
# A spread beyond 1e150 is refused: the variances reported on the scale of y
# would overflow.
response_scaling <- function(y) {
  center <- mean(y)
  scale <- stats::sd(y)
  if (!is.finite(center) || !is.finite(scale) || scale > 1e150) too_large()
  if (scale >= 1e-140) return(list(center = center, scale = scale))
  size <- max(abs(y))
  if (!(size > 0)) return(list(center = 0, scale = 1))
  if (size > 1e150) too_large()
  z <- y / size
  spread <- stats::sd(z)
  if (!(spread > 0)) return(list(center = y[1], scale = size))
  list(center = size * mean(z), scale = size * spread)
}

too_large <- function()
  stop("y: too large to standardise (its spread or size is beyond 1e150, where the variances of the fit overflow double precision); rescale y",
       call. = FALSE)
