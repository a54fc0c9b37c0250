# Simulation-based calibration of the sampler, shared by the suite
# (tests/testthat/test-sbc.R, through helper-shared.R) and scripts/sbc. Each
# replication draws every parameter from its prior, simulates y from a fixed
# design, runs one chain started at the drawn values
# (a draw from the posterior given that y, so the chain is stationary from
# the first sweep) and records the rank of each true value among the stored
# draws. When the sampler targets its posterior the ranks are uniform on
# 0..L. Thinning keeps the stored draws close to independent, which the
# uniformity of the rank needs as much as the correct target does.

# The fixed design: n equally spaced x in (0, 1) and M columns that each rise
# from 0 to 1 in x, cumulative Bernstein polynomials or steps at M equally
# spaced thresholds; f is looked at in three rows.
sbc_design <- function(n = 20, M = 4, basis = c("bernstein", "step")) {
  x <- (seq_len(n) - 0.5) / n
  X <- switch(match.arg(basis),
    bernstein = vapply(seq_len(M), function(k) pbeta(x, k, M - k + 1),
                       numeric(n)),
    step = vapply(seq_len(M) / (M + 1), function(s) as.double(x >= s),
                  numeric(n)))
  list(X = X, rows = round(n * c(0.2, 0.5, 0.8)))
}

sbc_prior <- list(intercept_mean = 0, intercept_var = 1,
                  noise_shape = 3, noise_rate = 1,
                  slab_shape = 3, slab_rate = 2,
                  zero_prob_a = 3, zero_prob_b = 2)

sbc_quantities <- c("intercept", "noise_var", "slab_var", "zero_prob",
                    "n_nonzero", "f1", "f2", "f3")

# The model's quantities of one state: `coef` a vector (or a matrix with one
# draw per row) and the scalars (or vectors) beside it.
sbc_stats <- function(coef, intercept, noise_var, slab_var, zero_prob,
                      design) {
  coef <- matrix(coef, ncol = ncol(design$X))
  f <- coef %*% t(design$X[design$rows, , drop = FALSE])
  cbind(intercept = intercept, noise_var = noise_var, slab_var = slab_var,
        zero_prob = zero_prob, n_nonzero = rowSums(coef != 0),
        f1 = f[, 1], f2 = f[, 2], f3 = f[, 3])
}

# Rank of `truth` among `draws`, ties broken uniformly at random, so that a
# discrete quantity (or a curve that is exactly 0) still gets ranks uniform
# on 0..length(draws).
sbc_rank <- function(truth, draws) {
  sum(draws < truth) + sample.int(sum(draws == truth) + 1L, 1L) - 1L
}

# One replication: ranks of every quantity among L stored draws, `thin`
# sweeps apart. `method` is passed on only when it is not the default, so the
# exact sampler runs through the plain call. `fit_prior` is the prior the
# sampler is told; only a check of the check's power makes it differ.
sbc_replicate <- function(design, prior = sbc_prior, L = 99, thin = 20,
                          method = "exact", fit_prior = prior) {
  X <- design$X
  M <- ncol(X)
  alpha <- rnorm(1, prior$intercept_mean, sqrt(prior$intercept_var))
  sigma2 <- 1 / rgamma(1, prior$noise_shape, rate = prior$noise_rate)
  tau2 <- 1 / rgamma(1, prior$slab_shape, rate = prior$slab_rate)
  # zero_prob_a counts the zero coefficients: pi is the chance of a zero
  pi0 <- rbeta(1, prior$zero_prob_a, prior$zero_prob_b)
  beta <- ifelse(runif(M) < pi0, 0, abs(rnorm(M, 0, sqrt(tau2))))
  y <- alpha + drop(X %*% beta) + rnorm(nrow(X), 0, sqrt(sigma2))

  init <- list(coef = beta, slab_var = tau2, zero_prob = pi0,
               intercept = alpha)
  args <- list(y, X, n_iter = L * thin, thin = thin, burnin = 0,
               init = init, prior = fit_prior)
  if (method != "exact") args$method <- method
  utils::capture.output(fit <- do.call(monofit:::isogibbs_run, args))

  truth <- sbc_stats(beta, alpha, sigma2, tau2, pi0, design)
  draws <- sbc_stats(fit$coef, fit$intercept, fit$noise_var, fit$slab_var,
                     fit$zero_prob, design)
  vapply(colnames(truth), function(q) sbc_rank(truth[, q], draws[, q]),
         numeric(1))
}

# R replications: a matrix of ranks, one row per replication.
sbc_run <- function(R, seed, design = sbc_design(), ...) {
  set.seed(seed)
  t(vapply(seq_len(R), function(r) sbc_replicate(design, ...),
           numeric(length(sbc_quantities))))
}

# Chi-square test of uniformity per quantity: the ranks 0..L fall into
# `bins` bins of equal width ((L + 1) must be a multiple of bins).
sbc_pvalues <- function(ranks, L = 99, bins = 10) {
  stopifnot((L + 1) %% bins == 0)
  apply(ranks, 2, function(r) {
    counts <- tabulate(r %/% ((L + 1) / bins) + 1, bins)
    suppressWarnings(stats::chisq.test(counts)$p.value)
  })
}


# The same check for the fast engine on a model of several terms: two
# constrained terms of `M` cumulative Bernstein columns each (in x and in a
# second variable), `U` unconstrained columns of standard normal values and
# fixed prior weights in (0.5, 2), n rows; f is the linear predictor in three
# rows.
sbc_model_design <- function(n = 30, M = 3, U = 2) {
  x1 <- (seq_len(n) - 0.5) / n
  x2 <- ((seq_len(n) * 7) %% n + 0.5) / n
  bern <- function(x) vapply(seq_len(M), function(k) pbeta(x, k, M - k + 1),
                             numeric(n))
  set.seed(1)
  Z <- matrix(rnorm(n * U), n, U)
  list(X = cbind(bern(x1), bern(x2), Z), term = c(rep(1:2, each = M),
                                                  rep(0L, U)),
       K = 2L, weights = runif(n, 0.5, 2),
       rows = round(n * c(0.2, 0.5, 0.8)))
}

sbc_model_prior <- c(sbc_prior, list(coef_var = 1))

sbc_model_quantities <- function(design) {
  c("intercept", "noise_var", paste0("slab_var", seq_len(design$K)),
    paste0("zero_prob", seq_len(design$K)), "n_nonzero",
    paste0("coef", which(design$term == 0L)), "f1", "f2", "f3")
}

sbc_model_stats <- function(coef, intercept, noise_var, slab_var, zero_prob,
                            design) {
  coef <- matrix(coef, ncol = ncol(design$X))
  slab_var <- matrix(slab_var, ncol = design$K)
  zero_prob <- matrix(zero_prob, ncol = design$K)
  f <- intercept + coef %*% t(design$X[design$rows, , drop = FALSE])
  out <- cbind(intercept, noise_var, slab_var, zero_prob,
               rowSums(coef[, design$term > 0L, drop = FALSE] != 0),
               coef[, design$term == 0L, drop = FALSE], f)
  colnames(out) <- sbc_model_quantities(design)
  out
}

# One replication of the engine on `design`; `moves` goes to the model (the
# pair and shift moves on by default; a deliberately wrong one only to show that the
# check fails it).
sbc_model_replicate <- function(design, prior = sbc_model_prior, L = 99,
                                thin = 10, moves = list(pair = TRUE),
                                sweep = "sufficient") {
  X <- design$X
  term <- design$term
  K <- design$K
  alpha <- rnorm(1, prior$intercept_mean, sqrt(prior$intercept_var))
  sigma2 <- 1 / rgamma(1, prior$noise_shape, rate = prior$noise_rate)
  tau2 <- 1 / rgamma(K, prior$slab_shape, rate = prior$slab_rate)
  pi0 <- rbeta(K, prior$zero_prob_a, prior$zero_prob_b)
  beta <- numeric(ncol(X))
  for (j in seq_along(beta)) {
    k <- term[j]
    beta[j] <- if (k == 0L) rnorm(1, 0, sqrt(prior$coef_var))
               else if (runif(1) < pi0[k]) 0 else abs(rnorm(1, 0, sqrt(tau2[k])))
  }
  y <- alpha + drop(X %*% beta) +
    rnorm(nrow(X), 0, sqrt(sigma2 / design$weights))
  model <- list(y = y, X = X, weights = design$weights, term = term, K = K,
                prior = prior, moves = moves, sweep = sweep)
  init <- list(intercept = alpha, coef = beta, slab_var = tau2,
               zero_prob = pi0, noise_var = sigma2)
  utils::capture.output(fit <- monofit:::engine_run(model, L * thin, thin, 0,
                                                    init))
  truth <- sbc_model_stats(beta, alpha, sigma2, tau2, pi0, design)
  draws <- sbc_model_stats(fit$coef, fit$intercept, fit$noise_var,
                           fit$slab_var, fit$zero_prob, design)
  vapply(colnames(truth), function(q) sbc_rank(truth[, q], draws[, q]),
         numeric(1))
}

sbc_model_run <- function(R, seed, design = sbc_model_design(), ...) {
  set.seed(seed)
  t(vapply(seq_len(R), function(r) sbc_model_replicate(design, ...),
           numeric(length(sbc_model_quantities(design)))))
}

# R replications of `replicate()` (each a vector of ranks), run in chunks of
# `size` on `cores` forked processes, stacked as rows. Chunk i draws from the
# i-th L'Ecuyer-CMRG stream of `seed`, so the ranks do not depend on the
# number of cores; the caller's kind of generator is put back.
sbc_parallel <- function(R, seed, cores, size, replicate) {
  chunks <- split(seq_len(R), ceiling(seq_len(R) / size))
  old <- RNGkind("L'Ecuyer-CMRG")
  on.exit(RNGkind(old[1]))
  set.seed(seed)
  streams <- list(.Random.seed)
  for (i in seq_along(chunks)[-1])
    streams[[i]] <- parallel::nextRNGStream(streams[[i - 1]])
  parts <- parallel::mclapply(seq_along(chunks), function(i) {
    assign(".Random.seed", streams[[i]], envir = globalenv())
    do.call(rbind, lapply(chunks[[i]], function(r) replicate()))
  }, mc.cores = cores)
  do.call(rbind, parts)
}
