/*
 *  isogibbs_fast: the sampler of isogibbs (same 28 arguments, same model,
 *  same conditional distributions, the same kinds of draws in the same
 *  order), at O(n M) per sweep instead of O(n M^2).
 *
 *  It keeps the residuals e_i = y_i - alpha - sum_k X_ik beta_k as a running
 *  vector. Coefficient j then needs only
 *    Sxr = sum_i (e_i + X_ij beta_j) X_ij = sum_i e_i X_ij + beta_j Sxx_j,
 *  with Sxx_j = sum_i X_ij^2 computed once per call, and E = exp(m^2 / 2V)
 *  (what the exact step's Srr, S1 and bhat reduce to); a new beta_j changes
 *  e by X_ij (beta_j - new beta_j). The sums are regrouped (several
 *  accumulators, the identities here), so the bits, and in time the chain,
 *  differ from isogibbs's: use it when only the distribution matters. The
 *  residuals are rebuilt from the design every 32 sweeps, so rounding in
 *  the running updates cannot build up.
 *
 *  A column of a monotone basis is constant below its first knot (zero, or
 *  minus its mean once centred). So each column is stored as its most
 *  frequent value c_k plus D_ik = X_ik - c_k, the rows are ordered so that
 *  each D column is zero up to some row (Design.lo) and its sums start
 *  there, and the residuals are kept as e_i = r_i + s, with one shift s
 *  for all of them: c_k's part of an update moves s alone, and
 *    sum_i e_i X_ij = c_j sum_i e_i + sum_i r_i D_ij + s sum_i D_ij.
 *  Measured at (n, M) = (1000, 50) on centred columns: 1.3 (sparse fit) to
 *  1.5 (dense) times the sweeps per second of whole columns.
 *
 *  RNG use, per sweep, as in isogibbs: Rf_rgamma (sigma^2), Rf_rnorm
 *  (alpha), per coefficient Rf_runif(0, 1) and, when drawn, rtnorm's draws,
 *  Rf_rgamma (tau^2), Rf_rbeta (pi).
 *
 *  Working memory: the Design, the order of the observations, five vectors
 *  of n and three of M, from R_alloc once per call; nothing is allocated
 *  during the sweeps.
 */
#include "arrays/arrays.h"
#include "console/console.h"
#include "host/host.h"
#include "sampler/sampler.h"

/* sum_i a_i b_i over eight accumulators, so that the adds do not wait on
 * each other; named scalars (an array would stay in memory), which the
 * compiler pairs into vector instructions. 1.35 times the fast mode's
 * sweeps per second against four accumulators at (n, M) = (1000, 50). */
static double dot(const double *a, const double *b, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    s0 = s0 + a[i] * b[i];
    s1 = s1 + a[i + 1] * b[i + 1];
    s2 = s2 + a[i + 2] * b[i + 2];
    s3 = s3 + a[i + 3] * b[i + 3];
    s4 = s4 + a[i + 4] * b[i + 4];
    s5 = s5 + a[i + 5] * b[i + 5];
    s6 = s6 + a[i + 6] * b[i + 6];
    s7 = s7 + a[i + 7] * b[i + 7];
  }
  for (; i < n; i++) s0 = s0 + a[i] * b[i];
  return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

/* sum_i (a_i + s)^2, likewise with four accumulators. */
static double sum_sq(const double *a, double s, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const double a0 = a[i] + s, a1 = a[i + 1] + s;
    const double a2 = a[i + 2] + s, a3 = a[i + 3] + s;
    s0 = s0 + a0 * a0;
    s1 = s1 + a1 * a1;
    s2 = s2 + a2 * a2;
    s3 = s3 + a3 * a3;
  }
  for (; i < n; i++) s0 = s0 + (a[i] + s) * (a[i] + s);
  return (s0 + s1) + (s2 + s3);
}

/* sum_i a_i, likewise with four accumulators. */
static double sum(const double *a, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 = s0 + a[i];
    s1 = s1 + a[i + 1];
    s2 = s2 + a[i + 2];
    s3 = s3 + a[i + 3];
  }
  for (; i < n; i++) s0 = s0 + a[i];
  return (s0 + s1) + (s2 + s3);
}

/* e_i += x_i c, four observations per step so that the compiler can use
 * vector instructions (e and x never overlap). */
static void axpy(double *e, const double *x, double c, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const double e0 = e[i] + x[i] * c, e1 = e[i + 1] + x[i + 1] * c;
    const double e2 = e[i + 2] + x[i + 2] * c, e3 = e[i + 3] + x[i + 3] * c;
    e[i] = e0;
    e[i + 1] = e1;
    e[i + 2] = e2;
    e[i + 3] = e3;
  }
  for (; i < n; i++) e[i] = e[i] + x[i] * c;
}

/* The most frequent value of the n values in v (sorted in place); 0 when
 * any of them is not finite. */
static double most_frequent(double *v, int n) {
  for (int i = 0; i < n; i++)
    if (!R_finite(v[i])) return 0.0;
  R_rsort(v, n);
  double best = n > 0 ? v[0] : 0.0;
  int best_run = 0;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && v[j] == v[i]) j++;
    if (j - i > best_run) {
      best_run = j - i;
      best = v[i];
    }
    i = j;
  }
  return best;
}

extern "C" void isogibbs_fast(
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

  /* c_k, then the rows with the most values at their c_k first (every sum
   * runs over all observations alike, so their order is free) */
  double *base = R_Vector(M), *key = R_Vector(n), *yo = R_Vector(n);
  for (int k = 0; k < M; k++) {
    for (int i = 0; i < n; i++) key[i] = X[i][k];
    base[k] = most_frequent(key, n);
  }
  int *order = (int *)R_alloc(n, 8);
  for (int i = 0; i < n; i++) {
    int off = 0;
    for (int k = 0; k < M; k++) off += X[i][k] != base[k];
    key[i] = off;
    order[i] = i;
  }
  rsort_with_index(key, order, n);
  for (int i = 0; i < n; i++) yo[i] = y[order[i]];
  y = yo;
  Design d = design_columns(X, n, M, order, base);
  double *dsum = R_Vector(M); /* sum_i D_ik */
  for (int k = 0; k < M; k++)
    dsum[k] = sum(d.col + (size_t)k * n + d.lo[k], d.hi[k] - d.lo[k]);
  double *fit = R_Vector(n); /* sum_k D_ik beta_k */
  double *r = R_Vector(n);   /* e_i - s */
  double s = 0, rsum = 0;    /* the shift, and sum_i r_i */

  ProgressBar(0, T);
  GetRNGstate();
  Draws out = {
      coef_draws,      slab_var_draws, zero_prob_draws, noise_var_draws,
      intercept_draws, deviance_draws, zero_flag_draws, 0};
  for (int t = 1; t <= T; t++) {
    /* (a) noise variance. Every 32 sweeps the residuals are rebuilt from
     * the design; in between they run on (1.15 times the sweeps per second
     * of rebuilding every sweep at (n, M) = (1000, 50)). */
    const double alpha0 = *intercept;
    if (t % 32 == 1) {
      for (int i = 0; i < n; i++) fit[i] = 0.0;
      add_terms(d, coef, active_columns(d, coef, 0), fit, fit);
      double c = 0;
      for (int k = 0; k < M; k++) c = c + coef[k] * base[k];
      s = -c;
      for (int i = 0; i < n; i++) r[i] = (y[i] - alpha0) - fit[i];
      rsum = sum(r, n);
    }
    double ssr = sum_sq(r, s, n);
    *noise_var = draw_noise_var(n, ssr, *noise_shape, *noise_rate);
    const double sigma2 = *noise_var;

    /* (b) intercept: sum_i (y_i - fit_i) = sum_i e_i + n alpha */
    double rbar = ((rsum + n * s) + n * alpha0) / n;
    const double alpha =
        draw_intercept(n, rbar, sigma2, *intercept_mean, *intercept_var);
    *intercept = alpha;
    s = s + (alpha0 - alpha);

    /* (c) coefficients, each from the running residuals */
    const double tau2 = *slab_var, pi0 = *zero_prob;
    for (int j = 0; j < M; j++) {
      const int lo = d.lo[j], len = d.hi[j] - d.lo[j];
      const double *x = d.col + (size_t)j * n; /* D_ij */
      const double old = coef[j], Sxx = d.sxx[j];
      const double ex =
          (base[j] * (rsum + n * s) + dot(r + lo, x + lo, len)) + s * dsum[j];
      const double Sxr = ex + old * Sxx;
      const double bhat = Sxr / Sxx;
      const double v = sigma2 / Sxx;
      const double m = (tau2 * bhat) / (v + tau2);
      const double V = (v * tau2) / (v + tau2);
      const double E = exp((m * m) / (2 * V));
      const double b = spike_or_slab(m, V, E, tau2, pi0, &zero_flags[j]);
      coef[j] = b;
      const double delta = old - b;
      if (delta != 0.0) {
        s = s + base[j] * delta;
        axpy(r + lo, x + lo, delta, len);
        rsum = rsum + dsum[j] * delta;
      }
    }

    /* (d) slab variance, (e) zero probability, as in isogibbs */
    draw_slab_and_zero_prob(coef, M, slab_var, *slab_shape, *slab_rate,
                            zero_prob, *zero_prob_a, *zero_prob_b);

    /* (f) storage; the deviance in closed form from the residuals */
    if (stores_draw(t, *thin, *burnin)) {
      double dev =
          2 * n * M_LN_SQRT_2PI + n * log(sigma2) + sum_sq(r, s, n) / sigma2;
      store_draw(out, M, dev, alpha, coef, zero_flags, *zero_prob, sigma2,
                 *slab_var);
    }

    /* (g) progress */
    show_progress(t, T, cadence);
  }
  PutRNGstate();
  Rprintf("\r");
}
