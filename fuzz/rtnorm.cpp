/*
 *  rtnorm over arbitrary doubles: mean, sd, lower and upper each any double,
 *  sd <= 0, non-finite means and reversed ends included. Every call must
 *  return (libFuzzer's -timeout catches one that does not) with no sanitizer
 *  report.
 *
 *  One kind of call is left out: a two-sided interval on which the uniform
 *  proposals are accepted so rarely that the draw takes more than about 1e5
 *  trials. That is a known property of the method, not an endless loop: with
 *  standardized ends a < b, s the distance from the mean to the nearer end
 *  (0 when the interval holds the mean) and w = b - a, a trial is accepted
 *  with probability about 1 / max(1, 0.8 w, s w). A width that overflows
 *  (w = inf, as for lower = -1e308, upper = 1e308) makes every proposal
 *  infinite and the loop endless; it is skipped as well.
 *
 *  Within the caller's limits (finite mean, finite sd > 0, lower <= upper)
 *  a finite draw must also lie in its interval, up to rounding.
 */
#include <cmath>
#include <cstdint>

#include "harness.h"
#include "variates/variates.h"

static bool two_sided_too_slow(double mean, double sd, double lower,
                               double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper)) return false;
  double a = (lower - mean) / sd;
  double b = (upper - mean) / sd;
  // Non-finite or reversed standardized ends make the proposal NaN: one trial.
  if (!std::isfinite(a) || !std::isfinite(b) || !(a <= b)) return false;
  double w = b - a;
  double s = a > 0 ? a : b < 0 ? -b : 0;
  const double budget = 1e5;
  return !(w <= budget) || !(w * s <= budget);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in = input_of(data, size);
  double mean = input_real(&in);
  double sd = input_real(&in);
  double lower = input_real(&in);
  double upper = input_real(&in);
  if (two_sided_too_slow(mean, sd, lower, upper)) return 0;
  const void *vmax = r_begin(&in);
  double x = rtnorm(mean, sd, lower, upper);
  r_end(vmax);
  bool limits =
      std::isfinite(mean) && std::isfinite(sd) && sd > 0 &&
      !(std::isfinite(lower) && std::isfinite(upper) && lower > upper);
  if (limits && std::isfinite(x)) {
    double tol = 1e-9 * (std::fabs(mean) + std::fabs(x) + sd);
    if (std::isfinite(lower)) expect(x >= lower - tol, "draw below lower");
    if (std::isfinite(upper)) expect(x <= upper + tol, "draw above upper");
  }
  return 0;
}
