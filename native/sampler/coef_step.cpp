/*
 *  The coefficient step of one sweep: for j = 0 .. M-1 in turn, decide
 *  whether beta_j is exactly zero and otherwise draw it from its positive
 *  normal posterior. Each new beta_j takes effect at once, so the
 *  coefficients after it in the sweep see it.
 *
 *  For coefficient j, with partial residuals r_i = (y_i - alpha) -
 *  sum_{k != j} X_ik beta_k:
 *    bhat = Sxr / Sxx, v = sigma^2 / Sxx,
 *    m = tau^2 bhat / (v + tau^2), V = v tau^2 / (v + tau^2),
 *    P0 = pi / (w + pi), with w = Phi(m / sqrt V) 2 sqrt(V / tau^2) E (1 - pi)
 *  the slab's marginal likelihood against beta_j = 0. E is evaluated from
 *  Srr, S1, bhat and m as written below (in exact arithmetic it is
 *  exp(m^2 / (2V))); its last bits decide the rare close call.
 *
 *  RNG use, per coefficient: Rf_runif(0, 1), then, when the coefficient is
 *  drawn, the draws of rtnorm(m, sqrt V, 0, +Inf).
 *  The decision itself is spike_or_slab (steps.cpp): a NaN never sets a
 *  coefficient to zero.
 *
 *  Every sum is the one of the plain loop nest, term for term in the same
 *  order; only work whose result is known is left out (what each device
 *  gained, measured, is in DEVELOPERS.md, Decisions):
 *  - The sum over k != j starts with the terms k < j, which already carry
 *    their new values; that prefix is the same for coefficient j + 1 plus
 *    one term, so it is carried forward (prefix) instead of recomputed.
 *  - Terms of a zero coefficient on a finite column are skipped
 *    (active_columns), which in a sparse fit leaves few terms per sum.
 *  - When beta_j comes out skippable and beta_{j+1} was skippable, the
 *    partial residuals of j + 1 are those of j, bit for bit, and so is Srr:
 *    only Sxr is new, and it is summed in the same pass as S1 of j, whose
 *    latency it then costs nothing.
 *  - Sxx is a column's own constant, summed once per call (Design).
 */
#include <cstddef>

#include "host/host.h"
#include "sampler/internal.h"

static bool skippable(const Design &d, const double *coef, int k) {
  return coef[k] == 0.0 && d.finite[k];
}

void update_coefficients(const Design &d, CoefStep &s) {
  const int n = d.n, M = d.M;
  const double sigma2 = s.noise_var, tau2 = s.slab_var, pi0 = s.zero_prob;
  const double alpha = s.intercept;
  const double *y = s.y;
  double *coef = s.coef, *P = s.prefix, *r = s.resid;

  for (int i = 0; i < n; i++) P[i] = 0.0;
  bool carried = false; /* r and Srr hold coefficient j's already */
  double Srr = 0, Sxr = 0, Sxr_next = 0;
  for (int j = 0; j < M; j++) {
    const double *x = d.col + static_cast<std::ptrdiff_t>(j) * n;
    if (carried) {
      Sxr = Sxr_next;
    } else {
      add_terms(d, coef, s.active, active_columns(d, coef, j + 1, s.active), P,
                r);
      Srr = 0;
      Sxr = 0;
      for (int i = 0; i < n; i++) {
        const double ri = (y[i] - alpha) - r[i];
        r[i] = ri;
        Srr = Srr + ri * ri;
        Sxr = Sxr + ri * x[i];
      }
    }
    const double Sxx = d.sxx[j];
    const double bhat = Sxr / Sxx;
    const double v = sigma2 / Sxx;
    const double m = (tau2 * bhat) / (v + tau2);
    const double V = (v * tau2) / (v + tau2);

    /* S1, and Sxr of j + 1 in case its partial residuals are these */
    const bool may_carry = j + 1 < M && skippable(d, coef, j + 1);
    double S1 = 0;
    if (may_carry) {
      const double *xn = x + n;
      double sn = 0;
      for (int i = 0; i < n; i++) {
        const double e = r[i] - x[i] * bhat;
        S1 = S1 + e * e;
        sn = sn + r[i] * xn[i];
      }
      Sxr_next = sn;
    } else {
      for (int i = 0; i < n; i++) {
        const double e = r[i] - x[i] * bhat;
        S1 = S1 + e * e;
      }
    }

    const double L =
        Srr / (2 * sigma2) -
        ((S1 / (2 * sigma2) + (bhat * bhat) / (2 * v)) - (m * m) / (2 * V));
    coef[j] = spike_or_slab(m, V, exp(L), tau2, pi0, &s.zero_flags[j]);

    const bool skip_j = skippable(d, coef, j);
    if (!skip_j) {
      const double b = coef[j];
      for (int i = 0; i < n; i++) P[i] = P[i] + x[i] * b;
    }
    carried = skip_j && may_carry;
  }
}
