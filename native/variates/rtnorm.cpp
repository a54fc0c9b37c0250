/*
 *  rtnorm: the truncated normal draw of monofit.h.
 *
 *  Method: with no end, R's own normal draw. With both ends, uniform
 *  proposals on the standardized interval, accepted with the normal density
 *  relative to its largest value there. With one end, the problem is
 *  reflected onto a lower end c; then plain rejection from N(m, sd^2) when
 *  the mean lies strictly above c, otherwise shifted exponential proposals
 *  with the optimal rate (Robert 1995, Statistics and Computing 5, 121-125,
 *  section 2.2).
 *
 *  RNG use, in the order written:
 *    no end       Rf_rnorm(mean, sd), once
 *    two ends     per trial Rf_runif(a, b), then Rf_runif(0, 1)
 *    one end, m > c   per trial Rf_rnorm(m, sd) (m = -mean for an upper end)
 *    one end, m <= c  per trial Rf_rexp(1 / lambda), then Rf_runif(0, 1);
 *                     none when sd < 0 (the result is then NaN)
 *  A two-sided interval too wide for a double in standard deviations is
 *  drawn as the half-line of its nearer end. The case tests and the
 *  reflection draw nothing. Reordering any draw
 *  changes every later value under set.seed().
 *
 *  Every loop goes on only while a comparison holds that is false for NaN,
 *  so a NaN proposal ends the loop and comes back as the result.
 */
#include "host/host.h"
#include "variates/variates.h"

static double two_sided(double mean, double sd, double lower, double upper) {
  double a = (lower - mean) / sd;
  double b = (upper - mean) / sd;
  double z, rho, u;
  do {
    z = Rf_runif(a, b);
    if (b < 0)
      rho = exp((b * b - z * z) * 0.5);
    else if (a > 0)
      rho = exp((a * a - z * z) * 0.5);
    else
      rho = exp((z * -0.5) * z);
    u = Rf_runif(0, 1);
  } while (u > rho);
  return z * sd + mean;
}

/* A draw from N(m, sd^2) restricted to x > c. */
static double above(double m, double sd, double c) {
  if (m > c) {
    double x;
    do {
      x = Rf_rnorm(m, sd);
    } while (x <= c);
    return x;
  }
  /* A negative sd is outside the caller's limits: alpha would be negative
   * (or -0 for an end at the mean), about one proposal in |alpha| would be
   * accepted, so a large |alpha| would never return, and the draw would land
   * on the wrong side of the end. NaN instead, with no draw. */
  if (sd < 0) return NAN;
  double alpha = (c - m) / sd;
  /* Past sqrt(DBL_MAX) alpha * alpha overflows and the rate would be +inf,
   * every proposal rejected forever; there the rate, alpha + 1/alpha - ...,
   * rounds to alpha itself. Below it the formula is kept as written. */
  double lambda = std::isfinite(alpha * alpha)
                      ? (sqrt(alpha * alpha + 4) + alpha) * 0.5
                      : alpha;
  double z, rho, u;
  do {
    z = Rf_rexp(1 / lambda) + alpha;
    rho = exp(((z - lambda) * -0.5) * (z - lambda));
    u = Rf_runif(0, 1);
  } while (u > rho);
  return z * sd + m;
}

extern "C" double rtnorm(double mean, double sd, double lower, double upper) {
  bool has_lower = R_finite(lower);
  bool has_upper = R_finite(upper);
  if (!has_lower && !has_upper) return Rf_rnorm(mean, sd);
  if (has_lower && has_upper) {
    const double a = (lower - mean) / sd, b = (upper - mean) / sd;
    if (!(sd > 0 && b - a == R_PosInf))
      return two_sided(mean, sd, lower, upper);
    /* Wider than the largest double, in standard deviations: then the
     * interval holds the mean and one end lies more than 1e307 of them
     * beyond it, where no double can tell the normal's remaining mass from
     * zero. Uniform proposals over such a width are all infinite and never
     * accepted, so that end is dropped and the other one kept. */
    if (-a > b)
      has_lower = false;
    else
      has_upper = false;
  }
  if (has_upper) return -above(-mean, sd, -upper);
  return above(mean, sd, lower);
}
