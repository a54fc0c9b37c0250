/*
 *  rmvnorm, rwish: the normal and Wishart draws of monofit.h. Entries of
 *  `factor` above the diagonal are never read, so an upper triangular factor
 *  U (covariance U'U) stored column by column, as R stores it, is read as
 *  L = U' and passes unchanged. Each sum of rmvnorm starts from mean[i] and
 *  runs over ascending j.
 *
 *  RNG use: Rf_rnorm(0, 1) once per element, elements in order; rwish draws
 *  its df vectors one after another. The mean is never subtracted in rwish.
 */
#include <cstddef>

#include "host/host.h"
#include "variates/variates.h"

extern "C" void rmvnorm(const double *mean, const double *factor, int n,
                        double *z, double *out) {
  for (int i = 0; i < n; i++) {
    z[i] = Rf_rnorm(0, 1);
    const double *row = factor + static_cast<std::ptrdiff_t>(i) * n;
    double s = mean[i];
    for (int j = 0; j <= i; j++) s = s + row[j] * z[j];
    out[i] = s;
  }
}

extern "C" void rwish(int df, const double *factor, int n, double *z, double *x,
                      const double *mean, double *out) {
  if (n <= 0) return;
  std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
  for (std::ptrdiff_t p = 0; p < nn; p++) out[p] = 0;
  for (int d = 0; d < df; d++) {
    rmvnorm(mean, factor, n, z, x);
    for (int i = 0; i < n; i++) {
      double *row = out + static_cast<std::ptrdiff_t>(i) * n;
      for (int j = 0; j <= i; j++) row[j] = row[j] + x[i] * x[j];
    }
  }
  for (int i = 1; i < n; i++)
    for (int j = 0; j < i; j++)
      out[static_cast<std::ptrdiff_t>(j) * n + i] =
          out[static_cast<std::ptrdiff_t>(i) * n + j];
}
