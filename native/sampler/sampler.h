/*
 *  sampler: one chain of the Gibbs sampler for y = alpha + X beta + e, with
 *  e ~ N(0, sigma^2) and each beta_k exactly zero (probability pi) or drawn
 *  from N(0, tau^2) restricted to positive values.
 *
 *  isogibbs and isogibbs_fast are the .C entry points, with the same 28
 *  addresses of R vectors (see isogibbs.cpp for their order). The design
 *  arrives row after row, X_ik = design[i * M + k]. isogibbs forms every sum
 *  in the stated order, so its results are fixed to the last bit;
 *  isogibbs_fast samples the same posterior with other sums (fast.cpp).
 */
#ifndef MONOFIT_SAMPLER_H
#define MONOFIT_SAMPLER_H

/* The per-call working memory of isogibbs, laid out for its sweeps. Plain
 * pointers into the caller's buffers and R's transient memory: nothing to
 * destroy if R unwinds the call. */
struct Design {
  int n, M;
  const double *col;  /* column-major copy: X_ik at col[k * n + i] */
  const double *sxx;  /* sum_i X_ik^2 of each column, i ascending */
  const int *finite;  /* 1 when every value of column k is finite */
  const int *lo, *hi; /* col is 0 for i < lo[k] and i >= hi[k] */
  int *active;        /* scratch: M column indices */
};

/* Builds the Design of an n x M row-major design from R_alloc memory; its
 * row i is rows[order[i]], or rows[i] when order is null. With base not
 * null, col holds X_ik - base[k] (sxx and finite still describe X). */
Design design_columns(double **rows, int n, int M, const int *order,
                      const double *base);

/* Columns whose term X_ik beta_k can change a running sum: a finite X_ik
 * times a zero beta_k adds a signed zero, which leaves a sum that started
 * from +0 unchanged (such a sum is never -0). Writes the indices k >= from
 * in ascending order to d.active and returns their number. */
int active_columns(const Design &d, const double *coef, int from);

/* out_i = start_i + sum over the first na columns of d.active of
 * X_ik beta_k, added in the order listed. */
void add_terms(const Design &d, const double *coef, int na, const double *start,
               double *out);

/* What the coefficient step reads and writes in one sweep. */
struct CoefStep {
  const double *y;
  double *coef;     /* beta, updated in place */
  int *zero_flags;  /* z, updated in place */
  double *prefix;   /* n: on return sum_k X_ik beta_k from +0 */
  double *resid;    /* scratch: n partial residuals */
  double intercept; /* alpha of this sweep */
  double noise_var; /* sigma^2 of this sweep */
  double slab_var;  /* tau^2 of the previous sweep */
  double zero_prob; /* pi of the previous sweep */
};

/* The spike-and-slab update of beta_0 .. beta_{M-1}, in that order. */
void update_coefficients(const Design &d, const CoefStep &s);

/* The output buffers of a run and the number of draws stored so far. */
struct Draws {
  double *coef, *slab_var, *zero_prob, *noise_var, *intercept, *deviance;
  int *zero_flags;
  long stored;
};

/* The updates both samplers share (steps.cpp). */
double draw_noise_var(int n, double ssr, double shape, double rate);
double draw_intercept(int n, double rbar, double sigma2, double mean0,
                      double var0);
/* The zero-or-draw decision of one coefficient whose slab posterior is
 * N(m, V) restricted to positive values and E the exponential factor of the
 * slab's marginal likelihood: returns the new value and sets its flag. */
double spike_or_slab(double m, double V, double E, double tau2, double pi0,
                     int *zero_flag);
void draw_slab_and_zero_prob(const double *coef, int M, double *slab_var,
                             double slab_shape, double slab_rate,
                             double *zero_prob, double zero_prob_a,
                             double zero_prob_b);
/* Writes one draw at out.stored, in the order deviance, intercept, the
 * coefficients with their flags, zero_prob, noise_var, slab_var. */
void store_draw(Draws &out, int M, double deviance, double intercept,
                const double *coef, const int *zero_flags, double zero_prob,
                double noise_var, double slab_var);

/* The run schedule both samplers keep. */
/* Sweeps between progress displays: 1 for runs of at most 99 sweeps, else
 * n_iter / 50, truncated. */
int progress_cadence(int n_iter);
/* Whether sweep t is stored: a multiple of thin past burnin. A thin below 1
 * stores nothing (the test would divide by it). */
bool stores_draw(int t, int thin, int burnin);
/* After sweep t of n_iter: on a multiple of cadence, redraws the bar and
 * lets the user interrupt. Draws no random number. */
void show_progress(int t, int n_iter, int cadence);

extern "C" {
void isogibbs(int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef,
              double *y, double *design, double *coef, double *slab_var,
              double *slab_shape, double *slab_rate, double *zero_prob,
              double *zero_prob_a, double *zero_prob_b, double *noise_var,
              double *noise_shape, double *noise_rate, double *intercept,
              double *intercept_mean, double *intercept_var, int *zero_flags,
              double *coef_draws, double *slab_var_draws,
              double *zero_prob_draws, double *noise_var_draws,
              double *intercept_draws, int *zero_flag_draws,
              double *deviance_draws);

void isogibbs_fast(int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef,
                   double *y, double *design, double *coef, double *slab_var,
                   double *slab_shape, double *slab_rate, double *zero_prob,
                   double *zero_prob_a, double *zero_prob_b, double *noise_var,
                   double *noise_shape, double *noise_rate, double *intercept,
                   double *intercept_mean, double *intercept_var,
                   int *zero_flags, double *coef_draws, double *slab_var_draws,
                   double *zero_prob_draws, double *noise_var_draws,
                   double *intercept_draws, int *zero_flag_draws,
                   double *deviance_draws);
}

#endif
