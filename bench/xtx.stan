// The monotone model on sufficient statistics, for the benchmark: the
// likelihood of y ~ N(alpha + X beta, sigma2) written through X'X, X'y, y'y
// and the sums of y and of X's columns, so a gradient costs O(M^2) whatever n.
// Stan has no exact zeros: each coefficient has the slab alone, a normal of
// variance tau2 restricted to positive values.
data {
  int<lower=1> n;
  int<lower=1> M;
  matrix[M, M] XtX;
  vector[M] Xty;
  real yty;
  real sum_y;
  vector[M] sum_x;
  real m0;
  real<lower=0> v0;
  real<lower=0> a_s;
  real<lower=0> b_s;
  real<lower=0> a_t;
  real<lower=0> b_t;
}
parameters {
  real alpha;
  vector<lower=0>[M] beta;
  real<lower=0> sigma2;
  real<lower=0> tau2;
}
model {
  real rss = yty - 2 * alpha * sum_y - 2 * dot_product(beta, Xty)
             + n * square(alpha) + 2 * alpha * dot_product(sum_x, beta)
             + quad_form(XtX, beta);
  target += -0.5 * n * log(sigma2) - 0.5 * rss / sigma2;
  alpha ~ normal(m0, sqrt(v0));
  sigma2 ~ inv_gamma(a_s, b_s);
  tau2 ~ inv_gamma(a_t, b_t);
  // the half-normal's factor 2 per coefficient is a constant, left out
  beta ~ normal(0, sqrt(tau2));
}
