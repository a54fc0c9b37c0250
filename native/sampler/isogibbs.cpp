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
 *  nothing. The run is the schedule of schedule.h: one GetRNGstate, after
 *  the first bar, and one PutRNGstate, before the final "\r".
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
#include "host/host.h"
#include "sampler/internal.h"
#include "sampler/sampler.h"
#include "sampler/schedule.h"

namespace {

/* The 28 arguments by name, read once. */
struct IsogibbsArgs {
  int n_iter, thin, burnin, n, M;
  const double *y, *design;
  double *coef, *slab_var, *zero_prob, *noise_var, *intercept;
  int *zero_flags;
  double slab_shape, slab_rate, zero_prob_a, zero_prob_b;
  double noise_shape, noise_rate, intercept_mean, intercept_var;
  Draws out;
};

/* The sweep (a)-(e) and the storage (f) for the run schedule. */
class Isogibbs {
 public:
  explicit Isogibbs(IsogibbsArgs &a)
      : a_(a),
        n_(a.n),
        M_(a.M),
        resid_(R_Vector(n_)), /* one R_alloc(n, 8) */
        d_(design_columns(R_Data2Matrix(const_cast<double *>(a.design), n_, M_),
                          n_, M_)),
        active_((int *)R_alloc(M_ > 0 ? M_ : 0, 8)),
        prefix_(R_Vector(n_)), /* sum_k X_ik beta_k from +0 */
        mu_(R_Vector(n_)),     /* alpha + sum_k X_ik beta_k */
        mu_current_(false) {}
  /* The rest of the per-call working memory is above; nothing is allocated
   * later. */

  void start() {
    for (int i = 0; i < n_; i++) prefix_[i] = 0.0;
    add_terms(d_, a_.coef, active_, active_columns(d_, a_.coef, 0, active_),
              prefix_, prefix_);
  }

  void sweep(int) {
    const double *y = a_.y;
    /* (a) noise variance, from the previous alpha and beta */
    if (!mu_current_) fitted();
    double ssr = 0;
    for (int i = 0; i < n_; i++) {
      double e = y[i] - mu_[i];
      ssr = ssr + e * e;
    }
    *a_.noise_var = draw_noise_var(n_, ssr, a_.noise_shape, a_.noise_rate);

    /* (b) intercept, from the mean residual of the coefficients' fit */
    double sr = 0;
    for (int i = 0; i < n_; i++) sr = sr + (y[i] - prefix_[i]);
    double rbar = sr / n_;
    *a_.intercept = draw_intercept(n_, rbar, *a_.noise_var, a_.intercept_mean,
                                   a_.intercept_var);

    /* (c) coefficients, with the tau^2 and pi of the previous sweep; leaves
     * the new fit from +0 in prefix */
    CoefStep step = {
        y,       a_.coef,       a_.zero_flags, prefix_,      resid_,
        active_, *a_.intercept, *a_.noise_var, *a_.slab_var, *a_.zero_prob};
    update_coefficients(d_, step);
    mu_current_ = false;

    /* (d) slab variance, over the coefficient values, (e) zero probability */
    draw_slab_and_zero_prob(a_.coef, M_, a_.slab_var, a_.slab_shape,
                            a_.slab_rate, a_.zero_prob, a_.zero_prob_a,
                            a_.zero_prob_b);
  }

  /* (f) storage */
  void store() {
    fitted();
    mu_current_ = true;
    double sd = sqrt(*a_.noise_var), loglik = 0;
    for (int i = 0; i < n_; i++)
      loglik = loglik + Rf_dnorm4(a_.y[i], mu_[i], sd, 1);
    store_draw(a_.out, M_, -2 * loglik, *a_.intercept, a_.coef, a_.zero_flags,
               *a_.zero_prob, *a_.noise_var, *a_.slab_var);
  }

 private:
  /* mu_i = alpha + sum_k beta_k X_ik, from alpha, k ascending. */
  void fitted() {
    const double alpha = *a_.intercept;
    int na;
    if (alpha == 0.0 && std::signbit(alpha)) {
      na = M_;
      for (int k = 0; k < M_; k++) active_[k] = k;
    } else {
      na = active_columns(d_, a_.coef, 0, active_);
    }
    for (int i = 0; i < n_; i++) mu_[i] = alpha;
    add_terms(d_, a_.coef, active_, na, mu_, mu_);
  }

  IsogibbsArgs &a_;
  const int n_, M_;
  double *const resid_;
  const Design d_;
  int *const active_;
  double *const prefix_, *const mu_;
  bool mu_current_; /* mu holds the fit of the current state */
};

}  // namespace

extern "C" void isogibbs(
    int *n_iter, int *thin, int *burnin, int *n_obs, int *n_coef, double *y,
    double *design, double *coef, double *slab_var, double *slab_shape,
    double *slab_rate, double *zero_prob, double *zero_prob_a,
    double *zero_prob_b, double *noise_var, double *noise_shape,
    double *noise_rate, double *intercept, double *intercept_mean,
    double *intercept_var, int *zero_flags, double *coef_draws,
    double *slab_var_draws, double *zero_prob_draws, double *noise_var_draws,
    double *intercept_draws, int *zero_flag_draws, double *deviance_draws) {
  IsogibbsArgs a = {
      *n_iter,
      *thin,
      *burnin,
      *n_obs,
      *n_coef,
      y,
      design,
      coef,
      slab_var,
      zero_prob,
      noise_var,
      intercept,
      zero_flags,
      *slab_shape,
      *slab_rate,
      *zero_prob_a,
      *zero_prob_b,
      *noise_shape,
      *noise_rate,
      *intercept_mean,
      *intercept_var,
      {coef_draws, slab_var_draws, zero_prob_draws, noise_var_draws,
       intercept_draws, deviance_draws, zero_flag_draws, 0}};
  Isogibbs sampler(a);
  run_schedule(sampler, a.n_iter, a.thin, a.burnin);
}
