/*
 *  family: the response distributions of the fast engine. A family other
 *  than the Gaussian with fixed weights is sampled through a working
 *  Gaussian model: once per sweep, family_step draws the family's latent
 *  variables given the linear predictor and writes the working response z
 *  and working weights w of a weighted Gaussian sweep (with sigma^2 fixed at
 *  1 where family_fixes_noise says so).
 */
#ifndef MONOFIT_SAMPLER_FAMILY_H
#define MONOFIT_SAMPLER_FAMILY_H

enum FamilyKind {
  FAMILY_GAUSSIAN = 0,
  FAMILY_STUDENT = 1,
  FAMILY_PROBIT = 2,
  FAMILY_LOGIT = 3,
  FAMILY_NEGBIN = 4
};

struct FamilyData {
  int kind, n;
  const double *y;       /* response: continuous, 0/1 or successes, counts */
  const double *trials;  /* binomial trials per observation, or null (1) */
  const double *prior_w; /* prior weights, or null (1) */
  double df;             /* student: degrees of freedom (state) */
  int sample_df;         /* student: 1 when df is sampled */
  double df_a, df_b;     /* student: prior of df (e.g. Gamma(a, rate b)) */
  double size;           /* negbin: the size r (fixed) */
  double *latent;        /* n: lambda_i, omega_i or the probit latent value */
};

/* true when sigma^2 is fixed at 1 (probit, logit, negbin) */
bool family_fixes_noise(const FamilyData &f);

/* draws the latent variables given eta (n) and sigma2, writes the working
 * response z and working weights w (both n) of the weighted Gaussian sweep */
void family_step(FamilyData &f, const double *eta, double sigma2, double *z,
                 double *w);

/* -2 log-likelihood of the data at eta (n), sigma2, on the sampler's scale */
double family_deviance(const FamilyData &f, const double *eta, double sigma2);

#endif
