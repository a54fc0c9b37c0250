/*
 *  The family step of the running-residual sweep and the families'
 *  log-likelihoods (see family.h for the models and the draw order).
 *
 *  Student-t degrees of freedom, when sampled: given the latent precisions,
 *  df has the density
 *    prod_i Gamma(lambda_i; df/2, rate df/2) * Gamma(df; a, rate b),
 *  log-concave in df (trigamma(x) > 1/x). It is updated by one slice
 *  sampling step on theta = log df, stepping out with width 1 and at most
 *  32 steps, then shrinking (Neal 2003, Annals of Statistics 31, 705-767,
 *  figures 3 and 5). The density needs only sum_i (log lambda_i - lambda_i),
 *  so each evaluation costs O(1). RNG use: Rf_rexp(1) for the slice level,
 *  Rf_runif(0, 1) for the initial interval, Rf_runif(0, 1) for the split of
 *  the steps, then one Rf_runif(0, 1) per shrinkage proposal.
 *
 *  Deliberately wrong variants. Built with -DMONOFIT_BROKEN_FAMILY (only
 *  scripts/sbc-families --broken does so, into a library of its own), the
 *  step reads the environment variable MONOFIT_BROKEN and, when it names
 *  one of these, makes that one mistake, so that the calibration check can
 *  be shown to see it:
 *    student_rate  the precision's rate (df + r^2) / 2, sigma^2 left out
 *    df_jacobian   the density of log df without the Jacobian df
 *    probit_side   each latent value truncated on the wrong side of 0
 *    pg_shape      PG(b + 1, eta) in place of PG(b, eta) (logit, negbin)
 *  Any other build has none of this code.
 */
#include "sampler/family.h"

#include "host/host.h"
#include "variates/variates.h"

#ifdef MONOFIT_BROKEN_FAMILY
#include <cstdlib>
#include <cstring>
static bool broken(const char *what) {
  const char *b = getenv("MONOFIT_BROKEN");
  return b && strcmp(b, what) == 0;
}
#else
static inline bool broken(const char *) { return false; }
#endif

bool family_fixes_noise(const FamilyData &f) {
  return f.kind == FAMILY_PROBIT || f.kind == FAMILY_LOGIT ||
         f.kind == FAMILY_NEGBIN;
}

static double trials_of(const FamilyData &f, int i) {
  return f.trials ? f.trials[i] : 1.0;
}
static double weight_of(const FamilyData &f, int i) {
  return f.prior_w ? f.prior_w[i] : 1.0;
}
static double offset_of(const FamilyData &f, int i) {
  return f.offset ? f.offset[i] : 0.0;
}

/* log(1 + exp(x)) without overflow */
static double log1p_exp(double x) {
  return x > 0 ? x + log1p(exp(-x)) : log1p(exp(x));
}

/* log density of theta = log df given s = sum_i (log lambda_i - lambda_i) */
static double log_df_density(double theta, int n, double s, double a,
                             double b) {
  const double nu = exp(theta), h = 0.5 * nu;
  return n * (h * log(h) - lgammafn(h)) + h * s + a * theta - b * nu;
}

static double slice_df(double df, int n, double s, double a, double b) {
  if (broken("df_jacobian")) a = a - 1;
  const double w = 1;
  const int m = 32;
  const double t0 = log(df);
  const double level = log_df_density(t0, n, s, a, b) - Rf_rexp(1);
  double lo = t0 - w * Rf_runif(0, 1), hi = lo + w;
  int J = static_cast<int>(m * Rf_runif(0, 1)), K = m - 1 - J;
  while (J > 0 && level < log_df_density(lo, n, s, a, b)) {
    lo = lo - w;
    J--;
  }
  while (K > 0 && level < log_df_density(hi, n, s, a, b)) {
    hi = hi + w;
    K--;
  }
  for (;;) {
    const double t1 = lo + Rf_runif(0, 1) * (hi - lo);
    if (level < log_df_density(t1, n, s, a, b)) return exp(t1);
    /* an interval shrunk to the current point ends the search there */
    if (!(hi - lo > 1e-12 * (1 + fabs(t0)))) return df;
    if (t1 < t0)
      lo = t1;
    else
      hi = t1;
  }
}

void family_step(FamilyData &f, const double *eta, double sigma2, double *z,
                 double *w) {
  const int n = f.n;
  switch (f.kind) {
    case FAMILY_STUDENT: {
      const double nu = f.df;
      const double s2 = broken("student_rate") ? 1 : sigma2;
      double s = 0;
      for (int i = 0; i < n; i++) {
        const double pw = weight_of(f, i);
        const double r = f.y[i] - (eta[i] + offset_of(f, i));
        const double lam =
            Rf_rgamma(0.5 * (nu + 1), 1 / (0.5 * (nu + pw * r * r / s2)));
        f.latent[i] = lam;
        z[i] = f.y[i] - offset_of(f, i);
        w[i] = pw * lam;
        s = s + (log(lam) - lam);
      }
      if (f.sample_df) f.df = slice_df(nu, n, s, f.df_a, f.df_b);
      break;
    }
    case FAMILY_PROBIT: {
      const bool wrong_side = broken("probit_side");
      const double up_lo = wrong_side ? R_NegInf : 0,
                   up_hi = wrong_side ? 0 : R_PosInf;
      for (int i = 0; i < n; i++) {
        const double e = eta[i] + offset_of(f, i);
        const int ni = static_cast<int>(trials_of(f, i));
        const int yi = static_cast<int>(f.y[i]);
        double sum = 0;
        for (int j = 0; j < yi; j++) sum = sum + rtnorm(e, 1, up_lo, up_hi);
        for (int j = yi; j < ni; j++)
          sum = sum + (wrong_side ? rtnorm(e, 1, 0, R_PosInf)
                                  : rtnorm(e, 1, R_NegInf, 0));
        f.latent[i] = sum / ni;
        z[i] = f.latent[i] - offset_of(f, i);
        w[i] = ni;
      }
      break;
    }
    case FAMILY_LOGIT:
    case FAMILY_NEGBIN: {
      const int extra = broken("pg_shape") ? 1 : 0;
      for (int i = 0; i < n; i++) {
        const double e = eta[i] + offset_of(f, i);
        const double yi = f.y[i];
        /* b_i and kappa_i of exp(eta)^a / (1 + exp(eta))^b, kappa = a - b/2 */
        const double b = f.kind == FAMILY_LOGIT ? trials_of(f, i) : yi + f.size;
        const double kappa = yi - 0.5 * b;
        const double om = rpg(static_cast<int>(b) + extra, e);
        f.latent[i] = om;
        z[i] = kappa / om - offset_of(f, i);
        w[i] = om;
      }
      break;
    }
    default:
      for (int i = 0; i < n; i++) {
        z[i] = f.y[i] - offset_of(f, i);
        w[i] = weight_of(f, i);
      }
  }
}

double family_point_deviance(const FamilyData &f, int i, double eta,
                             double sigma2) {
  const double e = eta + offset_of(f, i), y = f.y[i];
  switch (f.kind) {
    case FAMILY_STUDENT: {
      const double nu = f.df, pw = weight_of(f, i), r = y - e;
      const double ll = lgammafn(0.5 * (nu + 1)) - lgammafn(0.5 * nu) -
                        0.5 * log(nu * M_PI * sigma2 / pw) -
                        0.5 * (nu + 1) * log1p(pw * r * r / (nu * sigma2));
      return -2 * ll;
    }
    case FAMILY_PROBIT: {
      const double ni = trials_of(f, i);
      double ll = Rf_lchoose(ni, y);
      if (y > 0) ll = ll + y * Rf_pnorm5(e, 0, 1, 1, 1);
      if (ni - y > 0) ll = ll + (ni - y) * Rf_pnorm5(e, 0, 1, 0, 1);
      return -2 * ll;
    }
    case FAMILY_LOGIT: {
      const double ni = trials_of(f, i);
      return -2 * (Rf_lchoose(ni, y) + y * e - ni * log1p_exp(e));
    }
    case FAMILY_NEGBIN: {
      const double r = f.size;
      const double ll = lgammafn(y + r) - lgammafn(r) - lgammafn(y + 1) +
                        y * e - (y + r) * log1p_exp(e);
      return -2 * ll;
    }
    default: {
      const double pw = weight_of(f, i), r = y - e;
      return log(2 * M_PI * sigma2 / pw) + pw * r * r / sigma2;
    }
  }
}

double family_deviance(const FamilyData &f, const double *eta, double sigma2) {
  double dev = 0;
  for (int i = 0; i < f.n; i++)
    dev = dev + family_point_deviance(f, i, eta[i], sigma2);
  return dev;
}

extern "C" void family_step_draws(int *kind, int *n, double *y, double *trials,
                                  double *prior_w, double *eta, double *sigma2,
                                  double *df, int *sample_df, double *df_prior,
                                  double *size, double *z, double *w,
                                  double *latent, double *deviance) {
  FamilyData f = {*kind,       *n,    y,          trials,
                  prior_w,     *df,   *sample_df, df_prior[0],
                  df_prior[1], *size, latent,     nullptr};
  GetRNGstate();
  family_step(f, eta, *sigma2, z, w);
  PutRNGstate();
  *df = f.df;
  *deviance = family_deviance(f, eta, *sigma2);
}
