// The monotone model as an analyst would first write it, for the benchmark:
// y ~ N(alpha + X beta, sigma2) on the n observations, so a gradient costs
// O(nM). As in xtx.stan, Stan has no exact zeros: each coefficient has the
// slab alone, a normal of variance tau2 restricted to positive values.
data {
  int<lower=1> n;
  int<lower=1> M;
  matrix[n, M] X;
  vector[n] y;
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
  y ~ normal(alpha + X * beta, sqrt(sigma2));
  alpha ~ normal(m0, sqrt(v0));
  sigma2 ~ inv_gamma(a_s, b_s);
  tau2 ~ inv_gamma(a_t, b_t);
  // the half-normal's factor 2 per coefficient is a constant, left out
  beta ~ normal(0, sqrt(tau2));
}
