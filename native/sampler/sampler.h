/*
 *  sampler: the entry points R calls. This is the public face of the
 *  folder; what the samplers share among themselves is in internal.h and
 *  schedule.h, and the fast engine's own parts in engine.h.
 *
 *  isogibbs (.C, 28 addresses of R vectors in the order of isogibbs.cpp)
 *  samples y = alpha + X beta + e, e ~ N(0, sigma^2), each beta_k exactly
 *  zero (probability pi) or drawn from N(0, tau^2) restricted to positive
 *  values, forming every sum in its stated order, so that its results are
 *  fixed to the last bit.
 *
 *  monofit_engine (.Call, see engine_entry.cpp) samples the larger model of
 *  the fast engine: several constrained terms with their own tau^2 and pi, a
 *  block of unconstrained coefficients, prior weights and other families.
 */
#ifndef MONOFIT_SAMPLER_H
#define MONOFIT_SAMPLER_H

#include "host/host.h"

extern "C" {
attribute_visible void isogibbs(
    int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef, double *y,
    double *design, double *coef, double *slab_var, double *slab_shape,
    double *slab_rate, double *zero_prob, double *zero_prob_a,
    double *zero_prob_b, double *noise_var, double *noise_shape,
    double *noise_rate, double *intercept, double *intercept_mean,
    double *intercept_var, int *zero_flags, double *coef_draws,
    double *slab_var_draws, double *zero_prob_draws, double *noise_var_draws,
    double *intercept_draws, int *zero_flag_draws, double *deviance_draws);

attribute_visible SEXP monofit_engine(SEXP model, SEXP schedule, SEXP init);
}

#endif
