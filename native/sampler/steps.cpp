/*
 *  The updates and the run schedule that every sampler of the folder
 *  shares (schedule.h): the samplers differ in how they form the sums these
 *  take, never in the formulas or the draws.
 *
 *  RNG use: draw_noise_var Rf_rgamma, draw_intercept Rf_rnorm,
 *  spike_or_slab Rf_runif(0, 1) then (when the coefficient is drawn) the
 *  draws of rtnorm, draw_slab_and_zero_prob Rf_rgamma then Rf_rbeta.
 */
#include <chrono>

#include "console/console.h"
#include "host/host.h"
#include "sampler/internal.h"
#include "sampler/schedule.h"
#include "variates/variates.h"

double draw_noise_var(double n, double ssr, double shape, double rate) {
  return 1 / Rf_rgamma(0.5 * n + shape, 1 / (0.5 * ssr + rate));
}

double draw_intercept(double n, double rbar, double sigma2, double mean0,
                      double var0) {
  double prec = 1 / var0 + n / sigma2;
  double mean = (mean0 / var0 + (rbar * n) / sigma2) / prec;
  return Rf_rnorm(mean, sqrt(1 / prec));
}

/* P0 = pi / (w + pi), w = Phi(m / sqrt V) 2 sqrt(V / tau^2) E (1 - pi). A
 * NaN P0 fails u < P0 and so draws the coefficient: a NaN never sets a
 * coefficient to zero. */
double spike_or_slab(double m, double V, double E, double tau2, double pi0,
                     int *zero_flag) {
  const double sdV = sqrt(V);
  const double tail = Rf_pnorm5(0, m, sdV, 0, 0);
  const double w = (tail * (2 * sqrt(V / tau2) * E)) * (1 - pi0);
  const double u = Rf_runif(0, 1);
  const double P0 = pi0 / (w + pi0);
  if (u < P0) {
    *zero_flag = 1;
    return 0.0;
  }
  *zero_flag = 0;
  return rtnorm(m, sdV, 0, R_PosInf);
}

/* G counts the coefficient values that compare unequal to 0 (-0 is zero, a
 * NaN is not); Q sums their squares, k ascending. */
void draw_slab_and_zero_prob(const double *coef, int M, double *slab_var,
                             double slab_shape, double slab_rate,
                             double *zero_prob, double zero_prob_a,
                             double zero_prob_b) {
  int G = 0;
  double Q = 0;
  for (int k = 0; k < M; k++)
    if (coef[k] != 0.0) {
      G++;
      Q = Q + coef[k] * coef[k];
    }
  *slab_var = 1 / Rf_rgamma(0.5 * G + slab_shape, 1 / (0.5 * Q + slab_rate));
  *zero_prob =
      Rf_rbeta(static_cast<double>(M - G) + zero_prob_a, G + zero_prob_b);
}

void store_draw(Draws &out, int M, double deviance, double intercept,
                const double *coef, const int *zero_flags, double zero_prob,
                double noise_var, double slab_var) {
  const std::ptrdiff_t s = out.stored;
  out.deviance[s] = deviance;
  out.intercept[s] = intercept;
  for (int k = 0; k < M; k++) {
    out.coef[s * M + k] = coef[k];
    out.zero_flags[s * M + k] = zero_flags[k];
  }
  out.zero_prob[s] = zero_prob;
  out.noise_var[s] = noise_var;
  out.slab_var[s] = slab_var;
  out.stored = s + 1;
}

int progress_cadence(int n_iter) { return n_iter <= 99 ? 1 : n_iter / 50; }

bool stores_draw(int t, int thin, int burnin) {
  return thin >= 1 && t % thin == 0 && t > burnin;
}

/* An interrupt leaves R usable and changes no result of a run that
 * completes. */
void show_progress(int t, int n_iter, int cadence) {
  if (t % cadence == 0) {
    ProgressBar(t, n_iter);
    R_CheckUserInterrupt();
  }
}

static double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

InterruptClock::InterruptClock()
    : countdown_(1),
      stride_(1),
      last_read_(seconds_now()),
      last_check_(last_read_) {}

void InterruptClock::poll() {
  const double now = seconds_now();
  const double gap = now - last_read_;
  if (gap < 5e-4 && stride_ < (1L << 30))
    stride_ *= 2;
  else if (gap > 2e-3 && stride_ > 1)
    stride_ /= 2;
  countdown_ = stride_;
  last_read_ = now;
  if (now - last_check_ >= 0.1) {
    last_check_ = now;
    R_CheckUserInterrupt();
  }
}
