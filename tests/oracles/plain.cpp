/*
 *  isogibbs_plain: the sampler's loop nest written out as plainly as it is
 *  stated, with no reuse of sums between steps or coefficients. It is the
 *  oracle that the package's isogibbs is held to bit for bit
 *  (tests/testthat/test-exact-speed.R) and the baseline of bench/run.R.
 *  Same 28 arguments as isogibbs; rtnorm and ProgressBar are taken from the
 *  installed monofit, so only the loop nest is compared.
 *
 *  Build: PKG_CXXFLAGS=-ffp-contract=off R CMD SHLIB plain.cpp
 *  (contraction off, as in the package, so no multiply-add is fused).
 */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Utils.h>
#include <Rmath.h>

#include <cmath>
#include <cstddef>

// Each iteration redraws the noise variance, the intercept, each coefficient with its zero flag,
// then the slab variance and zero probability, conditioning on the latest values of the rest. That
// state lives in the caller's arrays and is overwritten in place, so they supply the starting
// values and hold the last ones on return. The order of random draws and of floating-point
// additions is part of the result: changing either can change the bits.
typedef double (*rtnorm_fn)(double, double, double, double);
typedef void (*bar_fn)(int, int);

extern "C" void isogibbs_plain(
    int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef, double *y,
    double *design, double *coef, double *slab_var, double *slab_shape,
    double *slab_rate, double *zero_prob, double *zero_prob_a,
    double *zero_prob_b, double *noise_var, double *noise_shape,
    double *noise_rate, double *intercept, double *intercept_mean,
    double *intercept_var, int *zero_flags, double *coef_draws,
    double *slab_var_draws, double *zero_prob_draws, double *noise_var_draws,
    double *intercept_draws, int *zero_flag_draws, double *deviance_draws) {
  rtnorm_fn rtnorm = (rtnorm_fn)R_GetCCallable("monofit", "rtnorm");
  bar_fn ProgressBar = (bar_fn)R_GetCCallable("monofit", "ProgressBar");
  const int T = *n_iter, n = *n_obs, M = *n_coef;
  // T / 50 is 0 for T under 50, which would make the modulo at the loop's end divide by zero; T =
  // 1000 reports every 20 iterations.
  const int cadence = T <= 99 ? 1 : T / 50;
  double **X = (double **)R_alloc(n, 8);
  // design stores observations one after another, M values each; the cast keeps i * M from
  // overflowing int.
  for (int i = 0; i < n; i++) X[i] = design + (std::ptrdiff_t)i * M;
  double *r = (double *)R_alloc(n, 8);

  ProgressBar(0, T);
  GetRNGstate();
  std::ptrdiff_t s = 0;
  for (int t = 1; t <= T; t++) {
    double ssr = 0;
    for (int i = 0; i < n; i++) {
      double mu = *intercept;
      for (int k = 0; k < M; k++) mu = mu + coef[k] * X[i][k];
      ssr = ssr + (y[i] - mu) * (y[i] - mu);
    }
    *noise_var =
        1 / Rf_rgamma(0.5 * n + *noise_shape, 1 / (0.5 * ssr + *noise_rate));

    double sr = 0;
    for (int i = 0; i < n; i++) {
      double f = 0;
      for (int k = 0; k < M; k++) f = f + coef[k] * X[i][k];
      sr = sr + (y[i] - f);
    }
    double rbar = sr / n;
    double P = 1 / *intercept_var + n / *noise_var;
    double mean =
        (*intercept_mean / *intercept_var + (rbar * n) / *noise_var) / P;
    *intercept = Rf_rnorm(mean, sqrt(1 / P));

    const double sig2 = *noise_var, tau2 = *slab_var, pz = *zero_prob;
    for (int j = 0; j < M; j++) {
      double Srr = 0, Sxr = 0, Sxx = 0;
      for (int i = 0; i < n; i++) {
        double f = 0;
        for (int k = 0; k < M; k++)
          if (k != j) f = f + X[i][k] * coef[k];
        // The residual leaves out coefficient j alone; coefficients before j already hold this
        // sweep's values.
        r[i] = (y[i] - *intercept) - f;
        Srr = Srr + r[i] * r[i];
        Sxr = Sxr + r[i] * X[i][j];
        Sxx = Sxx + X[i][j] * X[i][j];
      }
      double bhat = Sxr / Sxx;
      double v = sig2 / Sxx;
      double m = (tau2 * bhat) / (v + tau2);
      double V = (v * tau2) / (v + tau2);
      double S1 = 0;
      for (int i = 0; i < n; i++)
        S1 = S1 + (r[i] - X[i][j] * bhat) * (r[i] - X[i][j] * bhat);
      // In exact arithmetic S1 = Srr - bhat * Sxr, so L reduces to m * m / (2 * V); the long form
      // rounds differently and so must stay.
      double L =
          Srr / (2 * sig2) -
          ((S1 / (2 * sig2) + (bhat * bhat) / (2 * v)) - (m * m) / (2 * V));
      double E = exp(L);
      double tail = Rf_pnorm5(0, m, sqrt(V), 0, 0);
      // The 2 comes from a slab that is a normal restricted to positive values. With pz = 0.5 and
      // w = 1.5, P0 is 0.25.
      double w = (tail * (2 * sqrt(V / tau2) * E)) * (1 - pz);
      double u = Rf_runif(0, 1);
      double P0 = pz / (w + pz);
      if (u < P0) {
        zero_flags[j] = 1;
        coef[j] = 0.0;
      } else {
        zero_flags[j] = 0;
        coef[j] = rtnorm(m, sqrt(V), 0, R_PosInf);
      }
    }

    // If every coefficient is zero, G and Q stay 0 and slab_var is drawn from its prior alone.
    int G = 0;
    double Q = 0;
    for (int k = 0; k < M; k++)
      if (coef[k] != 0.0) {
        G++;
        Q = Q + coef[k] * coef[k];
      }
    *slab_var =
        1 / Rf_rgamma(0.5 * G + *slab_shape, 1 / (0.5 * Q + *slab_rate));
    *zero_prob = Rf_rbeta((double)(M - G) + *zero_prob_a, G + *zero_prob_b);

    // Checking thin first avoids a modulo by zero, and thin below 1 stores nothing. With thin 5
    // and burnin 10, the first stored iteration is 15, in slot 0.
    if (*thin >= 1 && t % *thin == 0 && t > *burnin) {
      double ll = 0;
      for (int i = 0; i < n; i++) {
        double mu = *intercept;
        for (int k = 0; k < M; k++) mu = mu + X[i][k] * coef[k];
        ll = ll + Rf_dnorm4(y[i], mu, sqrt(*noise_var), 1);
      }
      deviance_draws[s] = -2 * ll;
      intercept_draws[s] = *intercept;
      for (int k = 0; k < M; k++) {
        coef_draws[s * M + k] = coef[k];
        zero_flag_draws[s * M + k] = zero_flags[k];
      }
      zero_prob_draws[s] = *zero_prob;
      noise_var_draws[s] = *noise_var;
      slab_var_draws[s] = *slab_var;
      s++;
    }
    if (t % cadence == 0) {
      ProgressBar(t, T);
      R_CheckUserInterrupt();
    }
  }
  PutRNGstate();
  Rprintf("\r");
}
