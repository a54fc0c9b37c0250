/*
 *  quform, biform, dmvnorm: the quadratic and bilinear forms and the normal
 *  density of monofit.h.
 *
 *  Each sum runs in one real from +0 over ascending indices. quform doubles
 *  the sum of the off-diagonal terms before the first diagonal term joins it.
 */
#include <cstddef>

#include "host/host.h"
#include "variates/variates.h"

extern "C" double quform(const double *x, const double *mat, int n) {
  double s = 0;
  for (int i = 1; i < n; i++) {
    const double *row = mat + static_cast<std::ptrdiff_t>(i) * n;
    for (int j = 0; j < i; j++) s = s + (x[i] * x[j]) * row[j];
  }
  if (n >= 2) s = s + s;
  for (int k = 0; k < n; k++)
    s = s + (x[k] * x[k]) * mat[static_cast<std::ptrdiff_t>(k) * n + k];
  return s;
}

extern "C" double biform(const double *x, double **mat, const double *y,
                         int n) {
  double s = 0;
  for (int i = 0; i < n; i++) {
    const double *row = mat[i];
    for (int j = 0; j < n; j++) s = s + (row[j] * x[i]) * y[j];
  }
  return s;
}

extern "C" double dmvnorm(const double *x, const double *mean,
                          const double *prec, int n, double logdet,
                          double *scratch, int give_log) {
  for (int i = 0; i < n; i++) scratch[i] = x[i] - mean[i];
  double q = quform(scratch, prec, n);
  /* Rmath's M_LN_SQRT_2PI, 0.5 log(2 pi), is a literal that rounds to the
   * nearest double; computing it in double arithmetic would land one unit
   * in the last place below. */
  double l = -static_cast<double>(n) * M_LN_SQRT_2PI - (q + logdet) * 0.5;
  return give_log ? l : exp(l);
}
