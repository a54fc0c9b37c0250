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
 *
 *  A NaN P0 fails the test u < P0 and so draws the coefficient: a NaN never
 *  sets a coefficient to zero.
 */
#include "host/host.h"
#include "sampler/sampler.h"
#include "variates/variates.h"

void update_coefficients(const CoefStep &s) {
  const int n = s.n, M = s.M;
  const double sigma2 = s.noise_var, tau2 = s.slab_var, pi0 = s.zero_prob;
  for (int j = 0; j < M; j++) {
    double Srr = 0, Sxr = 0, Sxx = 0;
    for (int i = 0; i < n; i++) {
      const double *x = s.X[i];
      double fit = 0;
      for (int k = 0; k < M; k++)
        if (k != j) fit = fit + x[k] * s.coef[k];
      double r = (s.y[i] - s.intercept) - fit;
      s.resid[i] = r;
      Srr = Srr + r * r;
      Sxr = Sxr + r * x[j];
      Sxx = Sxx + x[j] * x[j];
    }
    double bhat = Sxr / Sxx;
    double v = sigma2 / Sxx;
    double m = (tau2 * bhat) / (v + tau2);
    double V = (v * tau2) / (v + tau2);
    double S1 = 0;
    for (int i = 0; i < n; i++) {
      double d = s.resid[i] - s.X[i][j] * bhat;
      S1 = S1 + d * d;
    }
    double L = Srr / (2 * sigma2) -
               ((S1 / (2 * sigma2) + (bhat * bhat) / (2 * v)) -
                (m * m) / (2 * V));
    double E = exp(L);
    double sdV = sqrt(V);
    double tail = Rf_pnorm5(0, m, sdV, 0, 0);
    double w = (tail * (2 * sqrt(V / tau2) * E)) * (1 - pi0);
    double u = Rf_runif(0, 1);
    double P0 = pi0 / (w + pi0);
    if (u < P0) {
      s.zero_flags[j] = 1;
      s.coef[j] = 0.0;
    } else {
      s.zero_flags[j] = 0;
      s.coef[j] = rtnorm(m, sdV, 0, R_PosInf);
    }
  }
}
