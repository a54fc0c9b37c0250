/*
 *  sampler: one chain of the Gibbs sampler for y = alpha + X beta + e, with
 *  e ~ N(0, sigma^2) and each beta_k exactly zero (probability pi) or drawn
 *  from N(0, tau^2) restricted to positive values.
 *
 *  isogibbs is the .C entry point: 28 addresses of R vectors, see
 *  isogibbs.cpp for their order. The design is read row after row,
 *  X_ik = design[i * M + k].
 */
#ifndef MONOFIT_SAMPLER_H
#define MONOFIT_SAMPLER_H

/* What the coefficient step reads and writes in one sweep. Plain pointers
 * into the caller's buffers and R's transient memory: nothing to destroy if
 * R unwinds the call. */
struct CoefStep {
  int n, M;
  const double *y;
  double **X;          /* row view of the design, n rows of M values */
  double *coef;        /* beta, updated in place */
  int *zero_flags;     /* z, updated in place */
  double *resid;       /* scratch: n partial residuals */
  double intercept;    /* alpha of this sweep */
  double noise_var;    /* sigma^2 of this sweep */
  double slab_var;     /* tau^2 of the previous sweep */
  double zero_prob;    /* pi of the previous sweep */
};

/* The spike-and-slab update of beta_0 .. beta_{M-1}, in that order. */
void update_coefficients(const CoefStep &s);

extern "C" void isogibbs(int *n_iter, int *thin, int *burnin, int *n_obs,
                         int *n_coef, double *y, double *design, double *coef,
                         double *slab_var, double *slab_shape,
                         double *slab_rate, double *zero_prob,
                         double *zero_prob_a, double *zero_prob_b,
                         double *noise_var, double *noise_shape,
                         double *noise_rate, double *intercept,
                         double *intercept_mean, double *intercept_var,
                         int *zero_flags, double *coef_draws,
                         double *slab_var_draws, double *zero_prob_draws,
                         double *noise_var_draws, double *intercept_draws,
                         int *zero_flag_draws, double *deviance_draws);

#endif
