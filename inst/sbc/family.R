# Simulation-based calibration of the engine with a non-Gaussian family, as
# inst/sbc/sbc.R does for the Gaussian samplers: each replication draws the
# parameters from their prior, simulates the response from the family at the
# linear predictor alpha + X beta, runs one engine chain started at the drawn
# values and ranks each true value among the stored draws. Besides the
# quantities of inst/sbc/sbc.R: the noise variance and, when sampled, the
# degrees of freedom (student).

sbc_family_prior <- list(intercept_mean = 0, intercept_var = 1,
                         noise_shape = 3, noise_rate = 1,
                         slab_shape = 3, slab_rate = 2,
                         zero_prob_a = 3, zero_prob_b = 2, coef_var = 1)

# family: list(name = , ...) as model$family takes it; for binomial, trials
# per observation; for student, df and sample_df, df_prior; and optionally
# prior, the family's own in place of `prior`, and moves, the engine's
# model$moves (the argument `moves` merged over it).
sbc_family_replicate <- function(family, design, prior = sbc_family_prior,
                                 L = 99, thin = 10, moves = NULL) {
  if (!is.null(family$prior)) prior <- family$prior
  family$prior <- NULL
  moves <- utils::modifyList(as.list(family$moves), as.list(moves))
  family$moves <- NULL
  X <- design$X
  n <- nrow(X)
  M <- ncol(X)
  alpha <- rnorm(1, prior$intercept_mean, sqrt(prior$intercept_var))
  tau2 <- 1 / rgamma(1, prior$slab_shape, rate = prior$slab_rate)
  pi0 <- rbeta(1, prior$zero_prob_a, prior$zero_prob_b)
  beta <- ifelse(runif(M) < pi0, 0, abs(rnorm(M, 0, sqrt(tau2))))
  eta <- alpha + drop(X %*% beta)
  sigma2 <- 1
  df <- NA_real_
  y <- switch(family$name,
    student = {
      sigma2 <- 1 / rgamma(1, prior$noise_shape, rate = prior$noise_rate)
      df <- if (isTRUE(family$sample_df))
        rgamma(1, family$df_prior[1], rate = family$df_prior[2]) else family$df
      family$df <- df
      eta + sqrt(sigma2) * rt(n, df)
    },
    probit = rbinom(n, family$trials, pnorm(eta)),
    logit = rbinom(n, family$trials, plogis(eta)),
    negbin = rnbinom(n, size = family$size, mu = family$size * exp(eta)))
  model <- list(y = as.double(y), X = X, weights = NULL, term = rep(1L, M),
                K = 1L, prior = prior, family = family,
                moves = if (length(moves)) moves)
  init <- list(intercept = alpha, coef = beta, slab_var = tau2,
               zero_prob = pi0, noise_var = sigma2)
  utils::capture.output(fit <- sbc_engine(model, L * thin, thin, 0, init))
  stats <- function(coef, intercept, noise_var, slab_var, zero_prob, df) {
    s <- sbc_stats(coef, intercept, noise_var, slab_var, zero_prob, design)
    if (family$name != "student") s <- s[, colnames(s) != "noise_var", drop = FALSE]
    if (isTRUE(family$sample_df)) s <- cbind(s, df = df)
    s
  }
  truth <- stats(beta, alpha, sigma2, tau2, pi0, df)
  draws <- stats(fit$coef, fit$intercept, fit$noise_var, drop(fit$slab_var),
                 drop(fit$zero_prob), fit$df)
  vapply(colnames(truth), function(q) sbc_rank(truth[, q], draws[, q]),
         numeric(1))
}

sbc_engine <- function(...) monofit:::engine_run(...)

sbc_family_run <- function(R, seed, family, design = sbc_design(), ...) {
  set.seed(seed)
  do.call(rbind, lapply(seq_len(R), function(r)
    sbc_family_replicate(family, design, ...)))
}

# The families SBC checks: the light suite's and scripts/sbc-families'.
sbc_families <- list(
  "student, df sampled" = list(name = "student", df = 4, sample_df = TRUE,
                               df_prior = c(4, 0.5)),
  "student, df = 4" = list(name = "student", df = 4),
  probit = list(name = "probit", trials = rep(c(1, 4), 10)),
  logit = list(name = "logit", trials = rep(c(1, 4), 10)),
  # A Polya-Gamma draw for a count y costs y + size PG(1) draws, and under
  # the slab of sbc_family_prior a replication in 10^5 has counts of 10^8;
  # a lighter-tailed slab keeps them below about 10^5.
  negbin = list(name = "negbin", size = 1,
                prior = utils::modifyList(sbc_family_prior,
                                          list(slab_shape = 6, slab_rate = 3))),
  # the marginal move at every sweep, on trials many enough that the latent
  # variables pin eta far more tightly than the data do near 0 and 1
  "logit, marginal move" = list(name = "logit", trials = rep(c(5, 40), 10),
                                moves = list(marginal_every = 1)),
  "probit, marginal move" = list(name = "probit", trials = rep(c(5, 40), 10),
                                 moves = list(marginal_every = 1)))

# R replications of `family` on `cores` processes, in chunks of 100
# (sbc_parallel()).
sbc_family_parallel <- function(R, seed, family, cores, ...)
  sbc_parallel(R, seed, cores, 100, function()
    sbc_family_replicate(family, sbc_design(), ...))
