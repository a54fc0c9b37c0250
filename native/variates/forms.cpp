/*
 *  quform: x' A x for a symmetric flat n x n matrix A, of which only the
 *  diagonal and the triangle below it (j <= i) are read.
 *  biform: x' A y for an n x n row-pointer matrix A, every entry read.
 *  dmvnorm: the normal density at x, or its log, from the mean, the
 *  precision matrix (flat, lower triangle read) and the log-determinant of
 *  the covariance.
 *
 *  Each sum runs in one real from +0 over ascending indices. quform doubles
 *  the sum of the off-diagonal terms before the first diagonal term joins it.
 */
#include "host/host.h"
#include "variates/variates.h"

/* 0.5 * log(2 * pi) rounded correctly (bits 0x3fed67f1c864beb5). Computing
 * it in double arithmetic lands one unit in the last place below. */
static const double half_log_2pi = 0.9189385332046728;

extern "C" double quform(const double *x, const double *mat, int n) {
  double s = 0;
  for (int i = 1; i < n; i++) {
    const double *row = mat + static_cast<long>(i) * n;
    for (int j = 0; j < i; j++) s = s + (x[i] * x[j]) * row[j];
  }
  if (n >= 2) s = s + s;
  for (int k = 0; k < n; k++)
    s = s + (x[k] * x[k]) * mat[static_cast<long>(k) * n + k];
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
  double l = -static_cast<double>(n) * half_log_2pi - (q + logdet) * 0.5;
  return give_log ? l : exp(l);
}
