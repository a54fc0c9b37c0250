/*
 *  engine: the fast sampler of the model in engine.h, one chain on the run
 *  schedule of schedule.h.
 *
 *  The intercept is handled as the coefficient of a column of ones: index
 *  q = 0 is alpha, q = j + 1 is column j. Every conditional below needs
 *  only weighted inner products of the columns with each other and with
 *  the residual e = y - sum_q x_q b_q, which come from one of two kinds of
 *  statistics:
 *  - Sufficient (the Gaussian with fixed weights): G = X'WX, c = X'Wy and
 *    y'Wy over the columns with the ones in front, formed once per call, and
 *    G b kept up to date, so x_q'We = c_q - (G b)_q and a changed b_q costs
 *    O(P); no sweep touches an observation. G b is rebuilt every 16 sweeps,
 *    so rounding in its updates cannot build up, and the residual sum of
 *    squares y'Wy - b'(2c - G b) is formed again from the data whenever it
 *    falls below 1e-6 of the terms it is the difference of, where
 *    cancellation would cost it more than ten digits.
 *  - Residual (families whose working response and weights change every
 *    sweep): the family step writes z and w from the linear predictor, the
 *    residual vector r = z - eta is formed afresh and kept up to date, and
 *    each inner product is a pass over the observations.
 *
 *  Sweep t, in this order:
 *    (f) [residual] the family step
 *    (a) sigma^2 ~ 1 / Gamma(n/2 + a_s, rate SSR/2 + b_s), unless fixed at 1
 *    (b) alpha and the unconstrained coefficients jointly from their
 *        multivariate normal conditional
 *    (c) each constrained coefficient, column order: exactly zero, or from
 *        its positive normal conditional, with its term's tau^2 and pi
 *    (p) [pair move] for each pair of neighbouring columns of a term whose
 *        coefficients have a positive sum s, the split (u, s - u) from its
 *        conditional given s: an atom at u = 0, one at u = s, and a normal
 *        truncated to (0, s)
 *    (s) [shift move, every shift_every sweeps] for each window of
 *        shift_width consecutive columns of a term (the whole term when it
 *        is shorter), in order, that holds both a zero and a positive
 *        coefficient: the window's coefficients moved one column up or
 *        down, cyclically, by a Metropolis step. At a sharp rise the
 *        posterior puts much of its mass on every second column of a few
 *        (j, j + 2, ... or j + 1, j + 3, ...); the single-site and pair
 *        steps go from one such pattern to the other only through states of
 *        low probability, the shift in one step.
 *    (d) each term's tau^2, then its pi, term order
 *    (m) [residual, families with latent variables: probit, logit, negbin;
 *        marginal_reps times every marginal_every sweeps, both fixed before
 *        the run]
 *        the marginal move: alpha and each coefficient in turn by a
 *        Metropolis-Hastings step on the family's own likelihood, the latent
 *        variables integrated out (see Engine<ResidualStats>::marginal)
 *
 *  RNG use, per sweep: Rf_rgamma (a); rmvnorm's Rf_rnorm per block entry
 *  (b); per constrained coefficient Rf_runif(0, 1) and, when drawn, the
 *  draws of rtnorm (c); per pair with a positive sum Rf_runif(0, 1) and,
 *  when the split is interior, rtnorm's draws (p); per window that holds a
 *  zero and a positive coefficient Rf_runif(0, 1) (s); per term Rf_rgamma then
 *  Rf_rbeta (d); the family step's own draws (f); per coefficient moved,
 *  Rf_rnorm and, unless the proposal has the wrong sign, Rf_runif(0, 1) (m).
 *
 *  Working memory comes from R_alloc in the set-up; nothing is allocated
 *  during the sweeps.
 */
#include "sampler/engine.h"

#include <cstddef>

#include "host/host.h"
#include "sampler/family.h"
#include "sampler/internal.h"
#include "sampler/marginal.h"
#include "sampler/schedule.h"
#include "variates/variates.h"

namespace {

/* Rows per block of the set-up's passes over the data: the block's columns
 * stay in cache while every pair of them is summed. */
const int CHUNK = 256;

/* sum_i a_i b_i over eight accumulators, so that the adds do not wait on
 * each other; named scalars, which the compiler pairs into vector
 * instructions. */
double dot(const double *a, const double *b, int n) {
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

/* sum_i a_i b_i c_i, likewise. */
double dot3(const double *a, const double *b, const double *c, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 = s0 + a[i] * b[i] * c[i];
    s1 = s1 + a[i + 1] * b[i + 1] * c[i + 1];
    s2 = s2 + a[i + 2] * b[i + 2] * c[i + 2];
    s3 = s3 + a[i + 3] * b[i + 3] * c[i + 3];
  }
  for (; i < n; i++) s0 = s0 + a[i] * b[i] * c[i];
  return (s0 + s1) + (s2 + s3);
}

/* e_i -= x_i c */
void axpy(double *e, const double *x, double c, int n) {
  for (int i = 0; i < n; i++) e[i] = e[i] - x[i] * c;
}

double *doubles(std::ptrdiff_t n) {
  return (double *)R_alloc(n > 0 ? n : 1, 8);
}

/* Column q of the model with the ones in front, over all n rows. */
struct Columns {
  int n, P1;
  const double *X, *ones;
  const double *col(int q) const {
    return q == 0 ? ones : X + static_cast<std::ptrdiff_t>(q - 1) * n;
  }
};

/* The residual of the data, y - sum_q x_q b_q, weighted and squared,
 * formed in blocks of rows. */
double ssr_from_data(const Columns &c, const double *y, const double *w,
                     const double *b, double *block) {
  double ssr = 0;
  for (int i0 = 0; i0 < c.n; i0 += CHUNK) {
    const int len = c.n - i0 < CHUNK ? c.n - i0 : CHUNK;
    for (int i = 0; i < len; i++) block[i] = y[i0 + i];
    for (int q = 0; q < c.P1; q++)
      if (b[q] != 0.0) axpy(block, c.col(q) + i0, b[q], len);
    for (int i = 0; i < len; i++)
      ssr = ssr + (w ? w[i0 + i] : 1.0) * block[i] * block[i];
  }
  return ssr;
}

/* Sufficient statistics of the Gaussian with fixed weights. */
class SufficientStats {
 public:
  SufficientStats(const EngineModel &m, const Columns &c)
      : m_(m),
        c_(c),
        P1_(c.P1),
        G_(doubles(static_cast<std::ptrdiff_t>(P1_) * P1_)),
        xy_(doubles(P1_)),
        Gb_(doubles(P1_)),
        block_(doubles(CHUNK)),
        wx_(doubles(static_cast<std::ptrdiff_t>(CHUNK) * P1_)),
        yy_(0) {
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(P1_) * P1_; k++)
      G_[k] = 0;
    for (int q = 0; q < P1_; q++) xy_[q] = 0;
    InterruptClock clock;
    for (int i0 = 0; i0 < c.n; i0 += CHUNK) {
      const int len = c.n - i0 < CHUNK ? c.n - i0 : CHUNK;
      for (int q = 0; q < P1_; q++) {
        const double *x = c.col(q) + i0;
        double *z = wx_ + static_cast<std::ptrdiff_t>(q) * CHUNK;
        for (int i = 0; i < len; i++) z[i] = (m.w ? m.w[i0 + i] : 1.0) * x[i];
      }
      const double *y = m.y + i0;
      for (int q = 0; q < P1_; q++) {
        const double *z = wx_ + static_cast<std::ptrdiff_t>(q) * CHUNK;
        for (int r = q; r < P1_; r++)
          G_[static_cast<std::ptrdiff_t>(q) * P1_ + r] +=
              dot(z, c.col(r) + i0, len);
        xy_[q] += dot(z, y, len);
        clock.tick();
      }
      yy_ += dot3(wx_, y, y, len); /* wx_ column 0 is w itself */
    }
    for (int q = 0; q < P1_; q++)
      for (int r = 0; r < q; r++)
        G_[static_cast<std::ptrdiff_t>(q) * P1_ + r] =
            G_[static_cast<std::ptrdiff_t>(r) * P1_ + q];
  }

  void begin_sweep(int t, const double *b, double) {
    if (t % 16 == 1) rebuild(b);
  }
  void rebuild(const double *b) {
    for (int r = 0; r < P1_; r++) Gb_[r] = 0;
    for (int q = 0; q < P1_; q++)
      if (b[q] != 0.0) {
        const double *g = G_ + static_cast<std::ptrdiff_t>(q) * P1_, bq = b[q];
        for (int r = 0; r < P1_; r++) Gb_[r] = Gb_[r] + g[r] * bq;
      }
  }
  double gram(int q, int r) const {
    return G_[static_cast<std::ptrdiff_t>(q) * P1_ + r];
  }
  double resid_dot(int q) const { return xy_[q] - Gb_[q]; }
  void shift(int q, double delta) {
    const double *g = G_ + static_cast<std::ptrdiff_t>(q) * P1_;
    for (int r = 0; r < P1_; r++) Gb_[r] = Gb_[r] + g[r] * delta;
  }
  double ssr(const double *b) {
    double fit = 0, cross = 0;
    for (int q = 0; q < P1_; q++)
      if (b[q] != 0.0) {
        fit = fit + b[q] * Gb_[q];
        cross = cross + b[q] * xy_[q];
      }
    const double s = (yy_ - 2 * cross) + fit;
    if (s > 1e-6 * (yy_ + fit)) return s;
    return ssr_from_data(c_, m_.y, m_.w, b, block_);
  }

 private:
  const EngineModel &m_;
  const Columns &c_;
  const int P1_;
  double *const G_, *const xy_, *const Gb_, *const block_, *const wx_;
  double yy_;
};

/* The running residual of a working Gaussian model. */
class ResidualStats {
 public:
  ResidualStats(const EngineModel &m, const Columns &c)
      : c_(c),
        n_(c.n),
        P1_(c.P1),
        z_(doubles(n_)),
        w_(doubles(n_)),
        r_(doubles(n_)),
        eta_(doubles(n_)),
        diag_(doubles(P1_)),
        family_(m.family),
        marginal_(m.marginal_every > 0 && marginal_family(m.family)) {
    if (marginal_) {
      mg_eta_ = doubles(n_);
      for (int a = 0; a < 2; a++) {
        mg_ll_[a] = doubles(n_);
        mg_d1_[a] = doubles(n_);
        mg_d2_[a] = doubles(n_);
      }
    }
  }

  /* The family's working model at the current state, and r from it. */
  void begin_sweep(int, const double *b, double sigma2) {
    fill_eta(b);
    family_step(family_, eta_, sigma2, z_, w_);
    for (int i = 0; i < n_; i++) r_[i] = z_[i] - eta_[i];
    for (int q = 0; q < P1_; q++) {
      const double *x = c_.col(q);
      diag_[q] = dot3(w_, x, x, n_);
    }
  }
  void rebuild(const double *) {} /* begin_sweep forms r afresh */
  double gram(int q, int r) const {
    return q == r ? diag_[q] : dot3(w_, c_.col(q), c_.col(r), n_);
  }
  double resid_dot(int q) const { return dot3(w_, c_.col(q), r_, n_); }
  void shift(int q, double delta) { axpy(r_, c_.col(q), delta, n_); }
  double ssr(const double *) const { return dot3(w_, r_, r_, n_); }
  double deviance(double sigma2) {
    for (int i = 0; i < n_; i++) eta_[i] = z_[i] - r_[i];
    return family_deviance(family_, eta_, sigma2);
  }
  double df() const { return family_.df; }
  void add_latent(double *sum) const {
    for (int i = 0; i < n_; i++) sum[i] = sum[i] + family_.latent[i];
  }

  /* The marginal move's state: eta, and at eta (set [0]) and at a proposal
   * (set [1]) each observation's marginal_point(). */
  bool marginal() const { return marginal_; }
  int n() const { return n_; }
  const double *col(int q) const { return c_.col(q); }
  const FamilyData &family() const { return family_; }
  double *mg_eta_ = nullptr, *mg_ll_[2] = {nullptr, nullptr},
         *mg_d1_[2] = {nullptr, nullptr}, *mg_d2_[2] = {nullptr, nullptr};
  void marginal_begin() {
    for (int i = 0; i < n_; i++) {
      mg_eta_[i] = z_[i] - r_[i];
      marginal_point(family_, i, mg_eta_[i], mg_ll_[0] + i, mg_d1_[0] + i,
                     mg_d2_[0] + i);
    }
  }
  void marginal_accept() {
    double *t = mg_ll_[0];
    mg_ll_[0] = mg_ll_[1];
    mg_ll_[1] = t;
    t = mg_d1_[0];
    mg_d1_[0] = mg_d1_[1];
    mg_d1_[1] = t;
    t = mg_d2_[0];
    mg_d2_[0] = mg_d2_[1];
    mg_d2_[1] = t;
  }

 private:
  void fill_eta(const double *b) {
    for (int i = 0; i < n_; i++) eta_[i] = 0;
    for (int q = 0; q < P1_; q++)
      if (b[q] != 0.0) axpy(eta_, c_.col(q), -b[q], n_);
  }
  const Columns &c_;
  const int n_, P1_;
  double *const z_, *const w_, *const r_, *const eta_, *const diag_;
  FamilyData family_;
  const bool marginal_;
};

/* The upper tail 1 - Phi(x), from erfc: full relative precision while it
 * stays a normal double, x < 37. */
double upper_tail(double x) { return 0.5 * erfc(x * M_SQRT1_2); }

/* log(Phi(hi) - Phi(lo)) for lo < hi, from the tail both ends lie in. An
 * interval narrower than 1e-6 takes the density at its middle times its
 * width (relative error below 1e-12): there the difference of the two ends
 * would keep few digits, or come out zero or negative. Tails from erfc
 * while the nearer end lies within 26 of the centre, beyond that through
 * R's log tails. */
double log_normal_mass(double lo, double hi) {
  if (hi - lo < 1e-6) return log(hi - lo) + Rf_dnorm4(0.5 * (lo + hi), 0, 1, 1);
  if (lo > 0) {
    if (lo < 26) return log(upper_tail(lo) - upper_tail(hi));
    const double a = Rf_pnorm5(lo, 0, 1, 0, 1), b = Rf_pnorm5(hi, 0, 1, 0, 1);
    return a + log1p(-exp(b - a));
  }
  if (hi < 0) {
    if (hi > -26) return log(upper_tail(-hi) - upper_tail(-lo));
    const double a = Rf_pnorm5(hi, 0, 1, 1, 1), b = Rf_pnorm5(lo, 0, 1, 1, 1);
    return a + log1p(-exp(b - a));
  }
  return log((1 - upper_tail(hi)) - upper_tail(-lo));
}

/* A draw from N(m, sd^2) restricted to (0, s) through rtnorm. Where the
 * interval is wide against the normal's spread there, rtnorm's uniform
 * proposals would mostly be rejected; a half-line draw from the end nearer
 * the mean, rejected beyond the other end, then accepts at least about half
 * of its proposals. */
double draw_on_interval(double m, double sd, double s) {
  const double a = -m / sd, b = (s - m) / sd;
  bool from_zero;       /* the half-line above 0, else the one below s */
  if (a < 0 && b > 0) { /* the mean inside */
    if (b - a <= 2) return rtnorm(m, sd, 0, s);
    from_zero = -a < b;
  } else {
    /* the mean beyond an end: the mass piles up at that end on a scale of
     * about 1 / (its distance in sd) */
    const double near = a >= 0 ? a : -b;
    if ((near > 1 ? near : 1) * (b - a) <= 1) return rtnorm(m, sd, 0, s);
    from_zero = a >= 0;
  }
  double x;
  if (from_zero) {
    do x = rtnorm(m, sd, 0, R_PosInf);
    while (!(x < s) && x == x);
  } else {
    do x = rtnorm(m, sd, R_NegInf, s);
    while (!(x > 0) && x == x);
  }
  return x;
}

template <class Stats>
class Engine {
 public:
  Engine(const EngineModel &m, EngineState &st, EngineDraws &out,
         const Columns &c)
      : m_(m),
        st_(st),
        out_(out),
        P1_(m.P + 1),
        stats_(m, c),
        b_(doubles(P1_)),
        nblock_(0),
        block_((int *)R_alloc(P1_, 8)),
        Q_(doubles(static_cast<std::ptrdiff_t>(P1_) * P1_)),
        F_(doubles(static_cast<std::ptrdiff_t>(P1_) * P1_)),
        h_(doubles(P1_)),
        mean_(doubles(P1_)),
        z_(doubles(P1_)),
        draw_(doubles(P1_)),
        prec_(doubles(P1_)),
        bv_(doubles(P1_)),
        odds_c_(doubles(m.K)),
        term_first_(nullptr),
        term_len_(nullptr),
        stored_(0),
        fixed_noise_(family_fixes_noise(m.family)) {
    b_[0] = st.intercept;
    for (int j = 0; j < m.P; j++) b_[j + 1] = st.coef[j];
    block_[nblock_] = 0;
    prec_[nblock_++] = 1 / m.intercept_var;
    for (int j = 0; j < m.P; j++)
      if (m.term[j] == 0) {
        block_[nblock_] = j + 1;
        prec_[nblock_++] = 1 / m.coef_var[j];
      }
    term_first_ = (int *)R_alloc(m.K > 0 ? m.K : 1, 8);
    term_len_ = (int *)R_alloc(m.K > 0 ? m.K : 1, 8);
    for (int k = 0; k < m.K; k++) {
      term_first_[k] = 0;
      term_len_[k] = 0;
    }
    for (int j = m.P - 1; j >= 0; j--)
      if (m.term[j] > 0) {
        term_first_[m.term[j] - 1] = j;
        term_len_[m.term[j] - 1]++;
      }
    sigma2_ = fixed_noise_ ? 1.0 : st.noise_var;
    slw_ = 0;
    if (m.w)
      for (int i = 0; i < m.n; i++) slw_ = slw_ + log(m.w[i]);
  }

  void start() { stats_.rebuild(b_); }

  void sweep(int t) {
    stats_.begin_sweep(t, b_, sigma2_);
    /* (a) */
    if (!fixed_noise_)
      sigma2_ =
          draw_noise_var(m_.n, stats_.ssr(b_), m_.noise_shape, m_.noise_rate);
    /* (b) */
    draw_block();
    /* (c) */
    inv_sigma2_ = 1 / sigma2_;
    for (int k = 0; k < m_.K; k++)
      odds_c_[k] =
          (1 - st_.zero_prob[k]) / st_.zero_prob[k] * 2 / sqrt(st_.slab_var[k]);
    for (int j = 0; j < m_.P; j++) {
      const int k = m_.term[j];
      if (k > 0)
        single(j + 1, st_.slab_var[k - 1], st_.zero_prob[k - 1],
               odds_c_[k - 1]);
    }
    /* (p) */
    if (m_.pair_move)
      for (int k = 0; k < m_.K; k++) {
        const double log_odds_c = log(odds_c_[k]);
        for (int g = 1; g <= m_.pair_reach && g < term_len_[k]; g++)
          for (int j = term_first_[k]; j + g < term_first_[k] + term_len_[k];
               j++)
            pair(j + 1, j + 1 + g, st_.slab_var[k], log_odds_c);
      }
    /* (s) */
    if (m_.shift_width > 1 && t % m_.shift_every == 0)
      for (int k = 0; k < m_.K; k++) {
        const int w =
            term_len_[k] < m_.shift_width ? term_len_[k] : m_.shift_width;
        if (w > 1)
          for (int lo = term_first_[k] + 1;
               lo + w <= term_first_[k] + 1 + term_len_[k]; lo++)
            shift_window(lo, w);
      }
    /* (d) */
    for (int k = 0; k < m_.K; k++)
      draw_slab_and_zero_prob(b_ + 1 + term_first_[k], term_len_[k],
                              &st_.slab_var[k], m_.slab_shape[k],
                              m_.slab_rate[k], &st_.zero_prob[k],
                              m_.zero_prob_a[k], m_.zero_prob_b[k]);
    /* (m) */
    if (m_.marginal_every > 0 && t % m_.marginal_every == 0)
      for (int rep = 0; rep < m_.marginal_reps; rep++) marginal();
  }

  void store() {
    const std::ptrdiff_t S = out_.S, s = stored_++;
    out_.intercept[s] = b_[0];
    for (int j = 0; j < m_.P; j++) {
      out_.coef[s + S * j] = b_[j + 1];
      out_.zero_flags[s + S * j] = m_.term[j] > 0 && b_[j + 1] == 0.0;
    }
    for (int k = 0; k < m_.K; k++) {
      out_.slab_var[s + S * k] = st_.slab_var[k];
      out_.zero_prob[s + S * k] = st_.zero_prob[k];
    }
    out_.noise_var[s] = sigma2_;
    out_.deviance[s] = deviance();
    if (out_.df) out_.df[s] = df();
    if (out_.latent_sum) add_latent(out_.latent_sum);
  }

  /* The final state back into st. */
  void finish() {
    st_.intercept = b_[0];
    for (int j = 0; j < m_.P; j++) {
      st_.coef[j] = b_[j + 1];
      st_.zero_flags[j] = m_.term[j] > 0 && b_[j + 1] == 0.0;
    }
    st_.noise_var = sigma2_;
  }

 private:
  double deviance();
  double df();
  void add_latent(double *sum);
  void marginal();

  void set(int q, double value) {
    const double delta = value - b_[q];
    if (delta != 0.0) {
      stats_.shift(q, delta);
      b_[q] = value;
    }
  }

  /* alpha and the unconstrained block from N(Q^-1 h, Q^-1): Q = L L', the
   * mean by two triangular solves, and the draw mean + L^-T z. L^-T is
   * upper triangular, so rmvnorm (which takes a lower factor) draws the
   * block in reverse order, where the factor is lower. */
  void draw_block() {
    const int d = nblock_;
    for (int a = 0; a < d; a++) {
      const int qa = block_[a];
      double h = stats_.resid_dot(qa);
      for (int c = 0; c < d; c++) {
        const double g = stats_.gram(qa, block_[c]);
        Q_[a * d + c] = g / sigma2_ + (a == c ? prec_[a] : 0.0);
        h = h + g * b_[block_[c]];
      }
      h_[a] = h / sigma2_ + (a == 0 ? m_.intercept_mean * prec_[0] : 0.0);
    }
    /* Cholesky, lower triangle in place */
    for (int a = 0; a < d; a++) {
      for (int c = 0; c <= a; c++) {
        double s = Q_[a * d + c];
        for (int e = 0; e < c; e++) s = s - Q_[a * d + e] * Q_[c * d + e];
        if (a == c) {
          if (!(s > 0))
            Rf_error(
                "prior, init: the chain overflowed double precision (the "
                "precision of the intercept and covariates is not positive "
                "definite); use less extreme prior or init values, or "
                "rescale y");
          Q_[a * d + a] = sqrt(s);
        } else {
          Q_[a * d + c] = s / Q_[c * d + c];
        }
      }
    }
    /* mean: L v = h, then L' mean = v */
    for (int a = 0; a < d; a++) {
      double s = h_[a];
      for (int e = 0; e < a; e++) s = s - Q_[a * d + e] * mean_[e];
      mean_[a] = s / Q_[a * d + a];
    }
    for (int a = d - 1; a >= 0; a--) {
      double s = mean_[a];
      for (int e = a + 1; e < d; e++) s = s - Q_[e * d + a] * mean_[e];
      mean_[a] = s / Q_[a * d + a];
    }
    /* L^-1 column by column, written into F reversed */
    for (int c = 0; c < d; c++) {
      for (int a = 0; a < d; a++) z_[a] = a == c ? 1.0 : 0.0;
      for (int a = c; a < d; a++) {
        double s = z_[a];
        for (int e = c; e < a; e++) s = s - Q_[a * d + e] * z_[e];
        z_[a] = s / Q_[a * d + a];
      }
      /* column c of L^-1 is z; (L^-T)[c][a] = z[a]; reversed indices:
       * R[d-1-c][d-1-a] = z[a], lower since a >= c */
      for (int a = 0; a < d; a++) F_[(d - 1 - c) * d + (d - 1 - a)] = z_[a];
    }
    for (int a = 0; a < d; a++) h_[a] = mean_[d - 1 - a];
    rmvnorm(h_, F_, d, z_, draw_);
    for (int a = 0; a < d; a++) set(block_[a], draw_[d - 1 - a]);
  }

  /* The zero-or-draw update of constrained coefficient q. The odds of the
   * slab against the spike are
   *   w / pi = (1 - pi) / pi 2 sqrt(V / tau^2) exp(z^2 / 2) Phi(z),
   * z = m / sqrt V; odds_c is the term's (1 - pi) / pi 2 / sqrt(tau^2).
   * For |z| < 30 they are formed as they stand, exp(z^2 / 2) Phi(z) from
   * erfc (both factors far from overflow, erfc to full relative precision);
   * further out in logs, where exp(z^2 / 2) would overflow long before the
   * odds stop telling the two apart. */
  void single(int q, double tau2, double pi0, double odds_c) {
    const double Sxx = stats_.gram(q, q);
    const double Sxr = stats_.resid_dot(q) + b_[q] * Sxx;
    /* sd = sqrt(V) and z = m / sd with one division on the way */
    const double sd = 1 / sqrt(Sxx * inv_sigma2_ + 1 / tau2);
    const double z = (Sxr * inv_sigma2_) * sd, mean = z * sd;
    const double u = Rf_runif(0, 1);
    bool zero;
    if (z > -30 && z < 30) {
      /* u < P0 = 1 / (1 + odds) */
      zero = u * (1 + odds_c * sd * (exp(0.5 * z * z) * upper_tail(-z))) < 1;
    } else {
      const double V = sd * sd;
      const double log_w = log1p(-pi0) + M_LN2 + 0.5 * log(V / tau2) +
                           (mean * mean) / (2 * V) +
                           Rf_pnorm5(0, mean, sd, 0, 1);
      zero = u < 1 / (1 + exp(log_w - log(pi0)));
    }
    set(q, zero ? 0.0 : rtnorm(mean, sd, 0, R_PosInf));
  }

  /* The split of b_q + b_{q+1} = s > 0, given s (see the file's head):
   * with D = |x_q - x_{q+1}|_W^2 and B the inner product of x_q - x_{q+1}
   * with the residual at u = 0, the log-likelihood of u is (B u - D u^2 /
   * 2) / sigma^2, the two slabs give -(u^2 + (s - u)^2) / 2 tau^2, and
   * the weights against the atom at u = 0 are
   *   pi,  pi exp((B s - D s^2 / 2) / sigma^2),
   *   (1 - pi) 2 / sqrt(tau^2 P) exp(P mean^2 / 2) (Phi((s - mean) sqrt P)
   *     - Phi(-mean sqrt P))   for the interior,
   * P = D / sigma^2 + 2 / tau^2, mean = (B / sigma^2 + s / tau^2) / P. */
  void pair(int q, int r, double tau2, double log_odds_c) {
    const double bq = b_[q], br = b_[r], s = bq + br;
    if (!(s > 0)) return;
    const double Gqq = stats_.gram(q, q), Grr = stats_.gram(r, r);
    const double Gqr = stats_.gram(q, r);
    const double D = (Gqq - 2 * Gqr) + Grr;
    const double Aq = stats_.resid_dot(q) + Gqq * bq + Gqr * br;
    const double Ar = stats_.resid_dot(r) + Gqr * bq + Grr * br;
    const double B = (Aq - Ar) - s * (Gqr - Grr);
    const double P = D / sigma2_ + 2 / tau2;
    const double mean = (B / sigma2_ + s / tau2) / P, sd = 1 / sqrt(P);
    /* the weights in logs, against that of the atom at u = 0 */
    const double l0 = 0;
    /* the broken variant forgets the likelihood of the atom at u = s */
    const double ls = m_.broken_pair ? l0 : (B * s - 0.5 * D * s * s) / sigma2_;
    const double li = log_odds_c - 0.5 * log(P) + 0.5 * P * mean * mean +
                      log_normal_mass(-mean / sd, (s - mean) / sd);
    double top = l0 > ls ? l0 : ls;
    if (li > top) top = li;
    /* pi = 0 leaves no weight on the atoms (li infinite) */
    const bool atoms = li < R_PosInf;
    const double e0 = atoms ? exp(l0 - top) : 0, es = atoms ? exp(ls - top) : 0,
                 ei = atoms ? exp(li - top) : 1;
    const double u = Rf_runif(0, 1) * ((e0 + es) + ei);
    double v;
    if (u < e0)
      v = 0;
    else if (u < e0 + es)
      v = s;
    else
      v = draw_on_interval(mean, sd, s);
    set(q, v);
    set(r, v == s ? 0.0 : s - v);
  }

  /* The shift move on the window of w columns from q-index lo, when it
   * holds both a zero and a positive coefficient (which the move keeps so,
   * so the choice of windows is the same from either end of a move): its
   * coefficients moved one column up or down (each with probability 1/2),
   * the one pushed out at one end coming back in at the other. A
   * permutation, so no Jacobian; the prior is the same at both (the columns
   * of a term share it), and the move from the new state in the other
   * direction returns, so the Metropolis ratio is that of the likelihoods,
   * exp((d'r - d'G d / 2) / sigma^2) for the change d and r the inner
   * products of the columns with the residual. */
  void shift_window(int lo, int w) {
    bool zero = false, pos = false;
    for (int a = 0; a < w; a++) {
      if (b_[lo + a] > 0)
        pos = true;
      else
        zero = true;
    }
    if (!(zero && pos)) return;
    /* one uniform: below 1/2 the move is up, and twice its distance from
     * the nearer end is the uniform of the acceptance */
    const double u = Rf_runif(0, 1);
    const bool up = u < 0.5;
    const double v = up ? 2 * u : 2 * u - 1;
    /* draw_ the window moved, bv_ the change */
    if (up) {
      draw_[0] = b_[lo + w - 1];
      for (int a = 1; a < w; a++) draw_[a] = b_[lo + a - 1];
    } else {
      for (int a = 0; a + 1 < w; a++) draw_[a] = b_[lo + a + 1];
      draw_[w - 1] = b_[lo];
    }
    for (int a = 0; a < w; a++) bv_[a] = draw_[a] - b_[lo + a];
    double dr = 0, dGd = 0;
    for (int a = 0; a < w; a++) {
      if (bv_[a] == 0.0) continue;
      dr = dr + bv_[a] * stats_.resid_dot(lo + a);
      double s = 0;
      for (int e = 0; e < w; e++)
        if (bv_[e] != 0.0) s = s + stats_.gram(lo + a, lo + e) * bv_[e];
      dGd = dGd + bv_[a] * s;
    }
    /* the broken variant forgets the quadratic term of the likelihood */
    const double la = (m_.broken_shift ? dr : dr - 0.5 * dGd) / sigma2_;
    if (la < 0 && !(v < exp(la))) return;
    for (int a = 0; a < w; a++) set(lo + a, draw_[a]);
  }

  const EngineModel &m_;
  EngineState &st_;
  EngineDraws &out_;
  const int P1_;
  Stats stats_;
  double *const b_;
  int nblock_;
  int *const block_;
  double *const Q_,
      *const F_, *const h_, *const mean_, *const z_, *const draw_, *const prec_;
  double *const bv_, *const odds_c_;
  int *term_first_, *term_len_;
  std::ptrdiff_t stored_;
  const bool fixed_noise_;
  double sigma2_, inv_sigma2_;
  double slw_; /* sum_i log w_i */
};

/* n log(2 pi sigma^2) - sum_i log w_i + SSR / sigma^2 */
template <>
double Engine<SufficientStats>::deviance() {
  return (m_.n * log(2 * M_PI * sigma2_) - slw_) + stats_.ssr(b_) / sigma2_;
}

template <>
double Engine<ResidualStats>::deviance() {
  return stats_.deviance(sigma2_);
}

/* Only the residual sweep's families have a df. */
template <>
double Engine<SufficientStats>::df() {
  return 0;
}

template <>
double Engine<ResidualStats>::df() {
  return stats_.df();
}

template <>
void Engine<SufficientStats>::add_latent(double *) {}

/* The Gaussian with fixed weights has no latent variables to integrate. */
template <>
void Engine<SufficientStats>::marginal() {}

/* (m) The marginal move, for the families with latent variables that the
 * sweep conditions on (marginal.h says why). For q = alpha, then each
 * column: b_q' from N(b_q + g / H, 1 / H), with g and H the gradient and
 * minus the second derivative in b_q of the log posterior with the latent
 * variables integrated out (the family's own likelihood times b_q's prior),
 * at b_q; accepted with the Metropolis-Hastings ratio, whose proposal terms
 * take g and H at b_q'. A constrained coefficient moves only when positive,
 * and a proposal at or below 0 is rejected: the move keeps the posterior
 * restricted to b_q > 0, and the single-site step (c) goes to and from the
 * atom at 0. The latent variables are drawn afresh from their conditional at
 * the next sweep's family step (f), before anything conditions on them, so
 * the sweep keeps the joint posterior.
 *
 * RNG use, q ascending: none for a constrained coefficient at 0; else
 * Rf_rnorm for the proposal and, unless the proposal is rejected for its
 * sign, Rf_runif(0, 1). */
template <>
void Engine<ResidualStats>::marginal() {
  if (!stats_.marginal()) return;
  const int n = stats_.n();
  const FamilyData &f = stats_.family();
  stats_.marginal_begin();
  for (int q = 0; q < P1_; q++) {
    const int k = q == 0 ? -1 : m_.term[q - 1];
    const double b = b_[q];
    if (k > 0 && !(b > 0)) continue;
    const double centre = q == 0 ? m_.intercept_mean : 0.0;
    const double prec = q == 0   ? 1 / m_.intercept_var
                        : k == 0 ? 1 / m_.coef_var[q - 1]
                                 : 1 / st_.slab_var[k - 1];
    const double *x = stats_.col(q);
    const double g = dot(x, stats_.mg_d1_[0], n) - prec * (b - centre);
    const double H = dot3(x, x, stats_.mg_d2_[0], n) + prec;
    const double mu = b + g / H;
    const double bn = Rf_rnorm(mu, 1 / sqrt(H));
    if (k > 0 && !(bn > 0)) continue;
    const double delta = bn - b;
    double dll = 0, gn = 0, Hn = 0;
    double *ll = stats_.mg_ll_[1], *d1 = stats_.mg_d1_[1],
           *d2 = stats_.mg_d2_[1];
    const double *ll0 = stats_.mg_ll_[0], *eta = stats_.mg_eta_;
    for (int i = 0; i < n; i++) {
      marginal_point(f, i, eta[i] + x[i] * delta, ll + i, d1 + i, d2 + i);
      dll = dll + (ll[i] - ll0[i]);
      gn = gn + x[i] * d1[i];
      Hn = Hn + x[i] * x[i] * d2[i];
    }
    gn = gn - prec * (bn - centre);
    Hn = Hn + prec;
    const double mun = bn + gn / Hn;
    const double log_prior =
        -0.5 * prec *
        ((bn - centre) * (bn - centre) - (b - centre) * (b - centre));
    /* the broken variant forgets the proposal's terms of the ratio */
    const double log_prop =
        m_.broken_marginal
            ? 0.0
            : (0.5 * log(Hn) - 0.5 * Hn * (b - mun) * (b - mun)) -
                  (0.5 * log(H) - 0.5 * H * (bn - mu) * (bn - mu));
    const double log_ratio = dll + log_prior + log_prop;
    if (log(Rf_runif(0, 1)) < log_ratio) {
      stats_.marginal_accept();
      double *e = stats_.mg_eta_;
      for (int i = 0; i < n; i++) e[i] = e[i] + x[i] * delta;
      set(q, bn);
    }
  }
}

template <>
void Engine<ResidualStats>::add_latent(double *sum) {
  stats_.add_latent(sum);
}

template <class Stats>
void run_with(const EngineModel &m, EngineState &st, EngineDraws &out,
              const Columns &c, int n_iter, int thin, int burnin) {
  Engine<Stats> engine(m, st, out, c);
  run_schedule(engine, n_iter, thin, burnin);
  engine.finish();
}

}  // namespace

void engine_run(const EngineModel &m, EngineState &st, EngineDraws &out,
                int n_iter, int thin, int burnin) {
  double *ones = doubles(m.n);
  for (int i = 0; i < m.n; i++) ones[i] = 1.0;
  const Columns c = {m.n, m.P + 1, m.X, ones};
  const bool residual = m.residual || m.family.kind != FAMILY_GAUSSIAN;
  if (residual)
    run_with<ResidualStats>(m, st, out, c, n_iter, thin, burnin);
  else
    run_with<SufficientStats>(m, st, out, c, n_iter, thin, burnin);
}
