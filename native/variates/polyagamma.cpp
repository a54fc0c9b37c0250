/*
 *  rpg: one draw from the Polya-Gamma distribution PG(b, c) for a whole
 *  number b >= 1, as the sum of b independent PG(1, c) draws.
 *
 *  PG(1, c) is J*(1, c/2) / 4, and J*(1, z) is drawn exactly by Devroye's
 *  alternating-series method as laid out by Polson, Scott and Windle
 *  (2013, Journal of the American Statistical Association 108, 1339-1349,
 *  section 4). Its density is
 *    f(x) = cosh(z) exp(-z^2 x / 2) sum_{n >= 0} (-1)^n a_n(x),
 *  where the coefficients a_n take one closed form for x <= t and another
 *  for x > t (t = 0.64), both decreasing in n from n = 0 at every x. With
 *  tilting the first term, the proposal g(x) ~ exp(-z^2 x / 2) a_0(x) is a
 *  mixture of
 *    x > t:  t + Exp(rate K), K = pi^2 / 8 + z^2 / 2, weight p;
 *    x <= t: the inverse Gaussian IG(1/z, 1) truncated to (0, t), weight q;
 *  and x is accepted when V a_0(x) falls below the partial sums, which
 *  bracket a_0 f / g ever tighter (odd partial sums from above, even ones
 *  from below). A proposal is accepted with probability above 0.999 for
 *  every z, so about one proposal is used per draw.
 *
 *  The truncated inverse Gaussian: when its mean 1/z exceeds t, x = 1 / N^2
 *  with N a normal restricted to N > 1/sqrt(t) (exponential proposals),
 *  accepted with probability exp(-z^2 x / 2), which turns that Levy law
 *  into IG(1/z, 1); otherwise whole IG(1/z, 1) draws (Michael, Schucany
 *  and Haas 1976) until one falls in (0, t).
 *
 *  The partial sums are divided through by a_0(x): a_n / a_0 is
 *  (2n + 1) exp(-2 n (n + 1) / x) for x <= t and
 *  (2n + 1) exp(-pi^2 x n (n + 1) / 2) for x > t, which neither underflows
 *  to 0 / 0 at large z (tiny x) nor overflows.
 *
 *  RNG use of one PG(1, c) draw, per proposal, in the order written:
 *    Rf_runif(0, 1)   which part of the mixture
 *    x > t:   Rf_rexp(1 / K)
 *    x <= t, z < 1/t: per trial Rf_rexp(1), Rf_rexp(1) until the normal tail
 *             draw is accepted, then Rf_runif(0, 1) for the tilt; repeated
 *             until the tilt accepts
 *    x <= t, z >= 1/t: per trial Rf_rnorm(0, 1), Rf_runif(0, 1) until the
 *             draw falls below t
 *    Rf_runif(0, 1)   V, for the series test
 *  PG(b, c) makes b such draws one after another (the mixture weight is
 *  computed once for all b), so its cost grows in proportion to b: a
 *  negative binomial count y costs y + r of them each sweep. c = +-Inf
 *  gives 0 and a NaN c gives NaN, with no draw.
 *
 *  The series method itself is Devroye's (1986, Non-Uniform Random Variate
 *  Generation, Springer, section IV.5).
 */
#include "host/host.h"
#include "variates/variates.h"

#ifdef MONOFIT_BROKEN_FAMILY
/* A deliberately wrong variant, built only into the library of
 * scripts/sbc-families --broken (see sampler/family.cpp): with
 * MONOFIT_BROKEN=pg_tail the right part's exponential proposal has rate
 * pi^2/8 + z^2 in place of pi^2/8 + z^2/2, while the series test still
 * assumes the right one. */
#include <cstdlib>
#include <cstring>
static bool broken_tail() {
  const char *b = getenv("MONOFIT_BROKEN");
  return b && strcmp(b, "pg_tail") == 0;
}
#else
static inline bool broken_tail() { return false; }
#endif

static const double trunc_t = 0.64;

/* IG(mu, 1) restricted to (0, t), mu = 1/z. */
static double truncated_inv_gauss(double z) {
  const double t = trunc_t;
  if (z < 1 / t) {
    double x, accept;
    do {
      double e1, e2;
      do {
        e1 = Rf_rexp(1);
        e2 = Rf_rexp(1);
      } while (e1 * e1 > 2 * e2 / t);
      x = 1 + t * e1;
      x = t / (x * x);
      accept = exp(-0.5 * z * z * x);
    } while (Rf_runif(0, 1) > accept);
    return x;
  }
  const double mu = 1 / z;
  double x;
  do {
    const double y0 = Rf_rnorm(0, 1);
    const double y = y0 * y0;
    const double my = mu * y;
    x = mu + 0.5 * mu * my - 0.5 * mu * sqrt(4 * my + my * my);
    if (Rf_runif(0, 1) > mu / (mu + x)) x = mu * mu / x;
  } while (x > t);
  return x;
}

/* p / (p + q), the weight of the right part of the proposal, with
 *   p = pi / (2K) exp(-K t),
 *   q = 2 [exp(-z) Phi((tz - 1)/sqrt t) + exp(z) Phi(-(tz + 1)/sqrt t)].
 * Up to z = 30 every factor is a double well inside its range (exp(-K t)
 * is then above 1e-130), and Phi by erfc costs a third of R's pnorm, which
 * matters at one call per draw; beyond, the same in logs. */
static double right_weight(double z) {
  const double t = trunc_t, rt = sqrt(t);
  const double K = M_PI * M_PI / 8 + 0.5 * z * z;
  if (z < 30) {
    const double p = M_PI / (2 * K) * exp(-K * t);
    const double q = exp(-z) * erfc((1 - t * z) / (rt * M_SQRT2)) +
                     exp(z) * erfc((t * z + 1) / (rt * M_SQRT2));
    return p / (p + q);
  }
  const double log_p = log(M_PI / (2 * K)) - K * t;
  const double l1 = -z + Rf_pnorm5((t * z - 1) / rt, 0, 1, 1, 1);
  const double l2 = z + Rf_pnorm5(-(t * z + 1) / rt, 0, 1, 1, 1);
  const double hi = l1 > l2 ? l1 : l2, lo = l1 > l2 ? l2 : l1;
  const double log_q = M_LN2 + hi + log1p(exp(lo - hi));
  return 1 / (1 + exp(log_q - log_p));
}

/* J*(1, z), z >= 0 and finite; p_right = right_weight(z) and K = pi^2/8 +
 * z^2/2, which rpg computes once for its b draws. */
static double rjstar1(double z, double p_right, double K) {
  const double t = trunc_t;
  for (;;) {
    double x;
    if (Rf_runif(0, 1) < p_right)
      x = t + Rf_rexp(1 / K);
    else
      x = truncated_inv_gauss(z);
    const double y = Rf_runif(0, 1);
    double s = 1;
    for (int n = 1;; n++) {
      const double nn = static_cast<double>(n) * (n + 1);
      const double a = x > t ? (2 * n + 1) * exp(-0.5 * M_PI * M_PI * x * nn)
                             : (2 * n + 1) * exp(-2 * nn / x);
      if (n % 2 == 1) {
        s = s - a;
        if (y <= s) return x;
      } else {
        s = s + a;
        if (y > s) break;
      }
    }
  }
}

extern "C" double rpg(int b, double c) {
  if (ISNAN(c)) return c;
  const double z = 0.5 * fabs(c);
  if (!R_finite(z)) return 0.0;
  const double p_right = right_weight(z);
  const double K = M_PI * M_PI / 8 + (broken_tail() ? 1 : 0.5) * z * z;
  double sum = 0;
  for (int k = 0; k < b; k++) sum = sum + 0.25 * rjstar1(z, p_right, K);
  return sum;
}

/* .C entry for the tests: out[i] = PG(b, c[i]) for i < n, in that order,
 * between one GetRNGstate and one PutRNGstate. */
extern "C" void rpg_draws(int *n, int *b, double *c, double *out) {
  GetRNGstate();
  for (int i = 0; i < *n; i++) out[i] = rpg(*b, c[i]);
  PutRNGstate();
}
