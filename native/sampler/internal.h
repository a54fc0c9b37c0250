/*
 *  The parts of isogibbs behind its entry point, and the updates that every
 *  sampler of the folder shares (steps.cpp). Private to native/sampler.
 */
#ifndef MONOFIT_SAMPLER_INTERNAL_H
#define MONOFIT_SAMPLER_INTERNAL_H

#include <cstddef>

/* The read-only view of the design that isogibbs's sweeps take, laid out for
 * them. Plain pointers into the caller's buffers and R's transient memory:
 * nothing to destroy if R unwinds the call. */
struct Design {
  int n, M;
  const double *col;  /* column-major copy: X_ik at col[k * n + i] */
  const double *sxx;  /* sum_i X_ik^2 of each column, i ascending */
  const int *finite;  /* 1 when every value of column k is finite */
  const int *lo, *hi; /* col is 0 for i < lo[k] and i >= hi[k] */
};

/* Builds the Design of an n x M row-major design from R_alloc memory; its
 * row i is rows[i]. */
Design design_columns(double *const *rows, int n, int M);

/* Columns whose term X_ik beta_k can change a running sum: a finite X_ik
 * times a zero beta_k adds a signed zero, which leaves a sum that started
 * from +0 unchanged (such a sum is never -0). Writes the indices k >= from
 * in ascending order to active (room for M) and returns their number. */
int active_columns(const Design &d, const double *coef, int from, int *active);

/* out_i = start_i + sum over the na columns listed in active of
 * X_ik beta_k, added in the order listed. */
void add_terms(const Design &d, const double *coef, const int *active, int na,
               const double *start, double *out);

/* What the coefficient step reads and writes in one sweep (taken by
 * non-const reference: the step writes through its pointers). */
struct CoefStep {
  const double *y;
  double *coef;     /* beta, updated in place */
  int *zero_flags;  /* z, updated in place */
  double *prefix;   /* n: on return sum_k X_ik beta_k from +0 */
  double *resid;    /* scratch: n partial residuals */
  int *active;      /* scratch: M column indices */
  double intercept; /* alpha of this sweep */
  double noise_var; /* sigma^2 of this sweep */
  double slab_var;  /* tau^2 of the previous sweep */
  double zero_prob; /* pi of the previous sweep */
};

/* The spike-and-slab update of beta_0 .. beta_{M-1}, in that order. */
void update_coefficients(const Design &d, CoefStep &s);

/* The output buffers of isogibbs and the number of draws stored so far. */
struct Draws {
  double *coef, *slab_var, *zero_prob, *noise_var, *intercept, *deviance;
  int *zero_flags;
  std::ptrdiff_t stored;
};

/* Writes one draw at out.stored, in the order deviance, intercept, the
 * coefficients with their flags, zero_prob, noise_var, slab_var. */
void store_draw(Draws &out, int M, double deviance, double intercept,
                const double *coef, const int *zero_flags, double zero_prob,
                double noise_var, double slab_var);

/* The updates every sampler shares (steps.cpp). n counts the observations,
 * or sums their weights; an int count converts exactly. */
double draw_noise_var(double n, double ssr, double shape, double rate);
double draw_intercept(double n, double rbar, double sigma2, double mean0,
                      double var0);
/* The zero-or-draw decision of one coefficient whose slab posterior is
 * N(m, V) restricted to positive values and E the exponential factor of the
 * slab's marginal likelihood: returns the new value and sets its flag. */
double spike_or_slab(double m, double V, double E, double tau2, double pi0,
                     int *zero_flag);
/* tau^2 from the non-zero values among coef[0 .. M-1], then pi. */
void draw_slab_and_zero_prob(const double *coef, int M, double *slab_var,
                             double slab_shape, double slab_rate,
                             double *zero_prob, double zero_prob_a,
                             double zero_prob_b);

#endif
