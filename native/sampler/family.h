/*
 *  family: the response distributions of the fast engine's running-residual
 *  mode. Each sweep, family_step draws the family's latent variables given
 *  the current linear predictor and writes the working response z and the
 *  working weights w of a weighted Gaussian sweep: observation i then counts
 *  as z_i ~ N(eta_i, sigma^2 / w_i), sigma^2 fixed at 1 unless the family is
 *  gaussian or student.
 *
 *    gaussian  z = y, w = prior weight
 *    student   y_i = eta_i + e_i / sqrt(w_i lambda_i), lambda_i ~
 *              Gamma(df / 2, rate df / 2): t errors with df degrees of
 *              freedom; z = y, w = prior weight * lambda
 *    probit    y_i successes of n_i trials, P(success) = Phi(eta_i): one
 *              latent N(eta_i, 1) per trial, positive for a success; z the
 *              mean of the n_i latent values, w = n_i
 *    logit     P(success) = 1 / (1 + exp(-eta_i)): omega_i ~ PG(n_i, eta_i),
 *              z = (y_i - n_i / 2) / omega_i, w = omega_i
 *    negbin    y_i ~ negative binomial of size r (a whole number) and
 *              success odds exp(eta_i): mean r exp(eta_i), so eta is the log
 *              mean less log r; omega_i ~ PG(y_i + r, eta_i),
 *              z = (y_i - r) / (2 omega_i), w = omega_i
 *  The last three are exact augmentations: given the latent values, the
 *  conditional of eta is that of the weighted Gaussian sweep.
 */
#ifndef MONOFIT_FAMILY_H
#define MONOFIT_FAMILY_H

/* First, so that every file sees the field df under the same name: R's
 * mathematical library defines df as a macro. */
#include "host/host.h"

enum FamilyKind {
  FAMILY_GAUSSIAN = 0,
  FAMILY_STUDENT = 1,
  FAMILY_PROBIT = 2,
  FAMILY_LOGIT = 3,
  FAMILY_NEGBIN = 4
};

struct FamilyData {
  int kind, n;
  const double *y;       /* response: continuous, successes, or counts */
  const double *trials;  /* binomial trials per observation, or null (1) */
  const double *prior_w; /* prior weights, or null (1) */
  double df;             /* student: degrees of freedom (state) */
  int sample_df;         /* student: 1 when df is sampled */
  double df_a, df_b;     /* student: df ~ Gamma(df_a, rate df_b) */
  double size;           /* negbin: the size r (fixed, a whole number) */
  double *latent;        /* n: lambda_i, omega_i or the mean probit latent */
  const double *offset;  /* added to eta, or null (none) */
};

/* true when sigma^2 is fixed at 1 (probit, logit, negbin) */
bool family_fixes_noise(const FamilyData &f);

/* Draws the latent variables given eta (n) and sigma2 and writes the working
 * response z and the working weights w (both n), on the scale of eta (the
 * offset taken back out of z).
 *
 * RNG use, observation by observation, i ascending:
 *   gaussian  none
 *   student   Rf_rgamma for lambda_i; then, when df is sampled, the slice
 *             draws of df (family.cpp)
 *   probit    rtnorm's draws for each of the y_i successes, then for each
 *             of the n_i - y_i failures
 *   logit     rpg(n_i, eta_i)
 *   negbin    rpg(y_i + r, eta_i) */
void family_step(FamilyData &f, const double *eta, double sigma2, double *z,
                 double *w);

/* -2 log-likelihood of the data at eta (n) and sigma2, the family's own
 * normalising terms (binomial coefficients, 2 pi sigma^2) included. */
double family_deviance(const FamilyData &f, const double *eta, double sigma2);

/* -2 log-likelihood of observation i alone (family_deviance sums these). */
double family_point_deviance(const FamilyData &f, int i, double eta,
                             double sigma2);

extern "C" {
/* .C entry for the tests: one family_step at eta, then the deviance there.
 * trials and prior_w hold n values each (1 where absent); df and latent are
 * updated in place. Brackets its draws with GetRNGstate/PutRNGstate. */
void family_step_draws(int *kind, int *n, double *y, double *trials,
                       double *prior_w, double *eta, double *sigma2, double *df,
                       int *sample_df, double *df_prior, double *size,
                       double *z, double *w, double *latent, double *deviance);
}

#endif
