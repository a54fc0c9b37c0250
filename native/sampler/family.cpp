/*
 *  The families' working models (family.h). The Gaussian: z = y, w = the
 *  prior weights; it draws nothing.
 */
#include "sampler/family.h"

#include "host/host.h"

bool family_fixes_noise(const FamilyData &f) {
  return f.kind == FAMILY_PROBIT || f.kind == FAMILY_LOGIT ||
         f.kind == FAMILY_NEGBIN;
}

void family_step(FamilyData &f, const double *, double, double *z, double *w) {
  for (int i = 0; i < f.n; i++) {
    z[i] = f.y[i];
    w[i] = f.prior_w ? f.prior_w[i] : 1.0;
  }
}

/* sum_i [log(2 pi sigma^2 / w_i) + w_i (y_i - eta_i)^2 / sigma^2] */
double family_deviance(const FamilyData &f, const double *eta, double sigma2) {
  double dev = 0;
  for (int i = 0; i < f.n; i++) {
    const double w = f.prior_w ? f.prior_w[i] : 1.0, e = f.y[i] - eta[i];
    dev = dev + (log(2 * M_PI * sigma2 / w) + w * e * e / sigma2);
  }
  return dev;
}
