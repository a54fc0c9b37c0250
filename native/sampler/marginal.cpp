/*
 *  marginal: see marginal.h. With p = 1 / (1 + exp(-e)) and e = eta + offset:
 *    logit   y e - n log(1 + exp(e)),  d1 = y - n p,  d2 = n p (1 - p)
 *    negbin  the same with n = y + r (size r)
 *    probit  y log Phi(e) + (n - y) log Phi(-e); with l(x) = phi(x) / Phi(x),
 *            d1 = y l(e) - (n - y) l(-e),
 *            d2 = y l(e) (e + l(e)) + (n - y) l(-e) (l(-e) - e)
 *  Phi and phi in logs, so that neither tail underflows.
 */
#include "sampler/marginal.h"

#include "host/host.h"

bool marginal_family(const FamilyData &f) {
  return f.kind == FAMILY_PROBIT || f.kind == FAMILY_LOGIT ||
         f.kind == FAMILY_NEGBIN;
}

void marginal_point(const FamilyData &f, int i, double eta, double *ll,
                    double *d1, double *d2) {
  const double e = eta + (f.offset ? f.offset[i] : 0.0), y = f.y[i];
  if (f.kind == FAMILY_PROBIT) {
    const double n = f.trials ? f.trials[i] : 1.0;
    double l = 0, g = 0, h = 0;
    const double ld = Rf_dnorm4(e, 0, 1, 1);
    if (y > 0) {
      const double lp = Rf_pnorm5(e, 0, 1, 1, 1), m = exp(ld - lp);
      l = l + y * lp;
      g = g + y * m;
      h = h + y * m * (e + m);
    }
    if (n - y > 0) {
      const double lq = Rf_pnorm5(e, 0, 1, 0, 1), m = exp(ld - lq);
      l = l + (n - y) * lq;
      g = g - (n - y) * m;
      h = h + (n - y) * m * (m - e);
    }
    *ll = l;
    *d1 = g;
    *d2 = h;
    return;
  }
  const double n =
      f.kind == FAMILY_LOGIT ? (f.trials ? f.trials[i] : 1.0) : y + f.size;
  const double a = exp(-fabs(e));                   /* in (0, 1] */
  const double l1pe = (e > 0 ? e : 0.0) + log1p(a); /* log(1 + exp(e)) */
  const double p = e > 0 ? 1 / (1 + a) : a / (1 + a);
  *ll = y * e - n * l1pe;
  *d1 = y - n * p;
  *d2 = n * p * (1 - p);
}
