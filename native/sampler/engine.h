/*
 *  The fast engine behind monofit_engine: its model, state and output
 *  buffers as plain structs (engine_entry.cpp fills them from R's objects),
 *  and the run. Private to native/sampler.
 *
 *  The model, on the sampler's scale:
 *    y_i = alpha + sum_j X_ij beta_j + e_i,  e_i ~ N(0, sigma^2 / w_i);
 *    a column j of constrained term k (term[j] = k in 1..K) has beta_j
 *    exactly 0 with probability pi_k, else N(0, tau_k^2) restricted to
 *    positive values; tau_k^2 ~ 1 / Gamma(slab_shape_k, rate slab_rate_k),
 *    pi_k ~ Beta(zero_prob_a_k, zero_prob_b_k); an unconstrained column
 *    (term[j] = 0) has beta_j ~ N(0, coef_var_j); alpha ~ N(intercept_mean,
 *    intercept_var); sigma^2 ~ 1 / Gamma(noise_shape, rate noise_rate),
 *    unless the family fixes it at 1.
 */
#ifndef MONOFIT_SAMPLER_ENGINE_H
#define MONOFIT_SAMPLER_ENGINE_H

#include "sampler/family.h"

struct EngineModel {
  int n, P, K;
  const double *y; /* n */
  const double *X; /* n x P, column by column (R's own layout) */
  const double *w; /* n prior weights, or null for 1 */
  const int *term; /* P: 0 unconstrained, else 1..K; a term's columns are
                      consecutive, in the order of its basis */
  double intercept_mean, intercept_var, noise_shape, noise_rate;
  const double *slab_shape, *slab_rate, *zero_prob_a, *zero_prob_b; /* K */
  const double *coef_var; /* P, read on unconstrained columns */
  bool pair_move;         /* redraw the split of neighbouring pairs */
  int pair_reach;         /* and of pairs up to this many columns apart */
  bool broken_pair;       /* a wrong pair move, kept to show the checks fail */
  int shift_width;        /* the shift move on windows of this many columns
                             of a term, or the whole term when shorter (0
                             or 1: off) */
  int shift_every;        /* in every this many sweeps */
  bool broken_shift;      /* a wrong shift move, likewise */
  int marginal_every;     /* the move with the latent variables integrated
                             out, every this many sweeps (0: never; families
                             with latent variables only) */
  int marginal_reps;      /* and this many times in a row */
  bool broken_marginal;   /* a wrong marginal move, likewise */
  bool residual;          /* the per-observation sweep, also for Gaussian */
  FamilyData family;
};

/* The state, read at the start and written at the end of a run. */
struct EngineState {
  double intercept, noise_var;
  double *coef;     /* P */
  int *zero_flags;  /* P */
  double *slab_var; /* K */
  double *zero_prob;
};

/* The stored draws; matrices S x P or S x K, column by column. */
struct EngineDraws {
  int S;
  double *intercept, *coef, *slab_var, *zero_prob, *noise_var, *deviance;
  int *zero_flags;
  double *df; /* S: the Student-t df when sampled, else null */
  /* n: the sum over the stored draws of each observation's latent value
   * (the Student-t precisions), or null */
  double *latent_sum;
};

void engine_run(const EngineModel &m, EngineState &state, EngineDraws &out,
                int n_iter, int thin, int burnin);

#endif
