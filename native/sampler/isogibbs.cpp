/*
 *  isogibbs: one run of the Gibbs sampler, called from R through .C.
 *
 *  Arguments, all addresses of R vectors (n = *n_obs, M = *n_coef, S stored
 *  draws):
 *    n_iter thin burnin n_obs n_coef   integer counts, read
 *    y [n], design [n * M]             read; X_ik = design[i * M + k]
 *    coef [M], slab_var, zero_prob, intercept   state in and out
 *    noise_var, zero_flags [M]         state out (never read before written)
 *    slab_shape slab_rate zero_prob_a zero_prob_b noise_shape noise_rate
 *    intercept_mean intercept_var      hyper-parameters, read
 *    coef_draws [S * M] slab_var_draws zero_prob_draws noise_var_draws
 *    intercept_draws zero_flag_draws [S * M] deviance_draws   written
 *
 *  Sweep t = 1 .. n_iter, in this order:
 *    (a) sigma^2 ~ 1 / Gamma(n/2 + a_s, scale 1 / (SSR/2 + b_s))
 *    (b) alpha ~ N(mean, 1 / P), P = 1/v0 + n/sigma^2
 *    (c) the coefficient step (coef_step.cpp)
 *    (d) tau^2 ~ 1 / Gamma(G/2 + a_t, scale 1 / (Q/2 + b_t)), G non-zero betas
 *    (e) pi ~ Beta((M - G) + a_pi, G + b_pi)
 *    (f) when t is a multiple of thin and t > burnin, store the state with
 *        its deviance
 *    (g) when t is a multiple of the cadence, redraw the progress bar and
 *        give the user a chance to interrupt
 *
 *  RNG use, per sweep: Rf_rgamma (a), Rf_rnorm (b), the coefficient step's
 *  draws (c), Rf_rgamma (d), Rf_rbeta (e). Storage and progress draw
 *  nothing. The run is bracketed by one GetRNGstate, after the first bar,
 *  and one PutRNGstate, before the final "\r".
 *
 *  Every sum is formed term by term in ascending order from its stated
 *  start, which fixes every result to the last bit; no sum is regrouped.
 *  What is reused is only what is bit for bit the same: the fitted values
 *  of the storage step serve the next sweep's (a), and the coefficient
 *  step's full prefix sum_k X_ik beta_k (from +0) is the next sweep's (b).
 *  Zero coefficients on finite columns are skipped in the fitted values
 *  (active_columns), except when alpha is -0: alpha + (+0) is +0, so there
 *  the terms must be added.
 *
 *  Outside the caller's contract the run stays safe rather than undefined: a
 *  thin below 1 stores no draw (the storage test would divide by it), and
 *  n_iter = 0 draws the empty bar (ProgressBar does not divide by a zero
 *  total).
 */
#include "arrays/arrays.h"
#include "console/console.h"
#include "host/host.h"
#include "sampler/sampler.h"

/* mu_i = alpha + sum_k beta_k X_ik, from alpha, k ascending. */
static void fitted(const Design &d, double alpha, const double *coef,
                   double *mu) {
  const int n = d.n;
  int na;
  if (alpha == 0.0 && std::signbit(alpha)) {
    na = d.M;
    for (int k = 0; k < d.M; k++) d.active[k] = k;
  } else {
    na = active_columns(d, coef, 0);
  }
  for (int i = 0; i < n; i++) mu[i] = alpha;
  add_terms(d, coef, na, mu, mu);
}

extern "C" void isogibbs(
    int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef, double *y,
    double *design, double *coef, double *slab_var, double *slab_shape,
    double *slab_rate, double *zero_prob, double *zero_prob_a,
    double *zero_prob_b, double *noise_var, double *noise_shape,
    double *noise_rate, double *intercept, double *intercept_mean,
    double *intercept_var, int *zero_flags, double *coef_draws,
    double *slab_var_draws, double *zero_prob_draws, double *noise_var_draws,
    double *intercept_draws, int *zero_flag_draws, double *deviance_draws) {
  const int T = *n_iter, n = *n_obs, M = *n_coef;
  const int cadence = progress_cadence(T);
  double **X = R_Data2Matrix(design, n, M);
  double *resid = R_Vector(n); /* one R_alloc(n, 8) */
  /* The rest of the per-call working memory; nothing is allocated later. */
  Design d = design_columns(X, n, M, 0, 0);
  double *prefix = R_Vector(n); /* sum_k X_ik beta_k from +0 */
  double *mu = R_Vector(n);     /* alpha + sum_k X_ik beta_k */

  ProgressBar(0, T);
  GetRNGstate();

  CoefStep step = {y, coef, zero_flags, prefix, resid, 0, 0, 0, 0};
  bool mu_current = false; /* mu holds the fit of the current state */
  if (T >= 1) {
    for (int i = 0; i < n; i++) prefix[i] = 0.0;
    add_terms(d, coef, active_columns(d, coef, 0), prefix, prefix);
  }
  Draws out = {
      coef_draws,      slab_var_draws, zero_prob_draws, noise_var_draws,
      intercept_draws, deviance_draws, zero_flag_draws, 0};
  for (int t = 1; t <= T; t++) {
    /* (a) noise variance, from the previous alpha and beta */
    if (!mu_current) fitted(d, *intercept, coef, mu);
    double ssr = 0;
    for (int i = 0; i < n; i++) {
      double e = y[i] - mu[i];
      ssr = ssr + e * e;
    }
    *noise_var = draw_noise_var(n, ssr, *noise_shape, *noise_rate);

    /* (b) intercept, from the mean residual of the coefficients' fit */
    double sr = 0;
    for (int i = 0; i < n; i++) sr = sr + (y[i] - prefix[i]);
    double rbar = sr / n;
    *intercept =
        draw_intercept(n, rbar, *noise_var, *intercept_mean, *intercept_var);

    /* (c) coefficients, with the tau^2 and pi of the previous sweep; leaves
     * the new fit from +0 in prefix */
    step.intercept = *intercept;
    step.noise_var = *noise_var;
    step.slab_var = *slab_var;
    step.zero_prob = *zero_prob;
    update_coefficients(d, step);
    mu_current = false;

    /* (d) slab variance, over the coefficient values, (e) zero probability */
    draw_slab_and_zero_prob(coef, M, slab_var, *slab_shape, *slab_rate,
                            zero_prob, *zero_prob_a, *zero_prob_b);

    /* (f) storage */
    if (stores_draw(t, *thin, *burnin)) {
      fitted(d, *intercept, coef, mu);
      mu_current = true;
      double sd = sqrt(*noise_var), loglik = 0;
      for (int i = 0; i < n; i++)
        loglik = loglik + Rf_dnorm4(y[i], mu[i], sd, 1);
      store_draw(out, M, -2 * loglik, *intercept, coef, zero_flags, *zero_prob,
                 *noise_var, *slab_var);
    }

    /* (g) progress */
    show_progress(t, T, cadence);
  }

  PutRNGstate();
  Rprintf("\r");
}
