# The fast engine's marginal move (on the family's own likelihood, latent
# variables integrated out) on against off, measured side by side in one run:
#   1. MASS::menarche, binomial logit and probit through monofit() with its
#      defaults (2 chains, 2000 draws each after 2000 of warm-up), and the
#      same at 4 times the length: bulk and tail ESS, ESS per second and
#      R-hat of the intercept and of the linear predictor at the youngest,
#      a middle and the oldest age, and of the slab variance;
#   2. 0/1 outcomes at n = 10000 on M = 30 columns (where the move runs only
#      every few sweeps): sweeps per second and bulk ESS per second;
#   3. a grouped binomial additive model (two terms, covariates) where the
#      move runs every sweep: the same;
#   4. the Gaussian fits (bench_data()'s sparse step, bench_additive()): the
#      move does not run there, so the draws must be identical bit for bit
#      and the time the same;
#   5. long runs on menarche: posterior means with the move against without
#      it, and against JAGS on the same model (no latent variables: JAGS
#      samples the binomial likelihood itself), with their Monte Carlo
#      standard errors.
# Needs monofit installed, MASS, posterior and rjags:
#   R_LIBS=$(bash scripts/install) Rscript bench/marginal.R [quick]
here <- local({
  a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
  if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
})
source(file.path(here, "common.R"))
source(file.path(here, "families_common.R"))
suppressPackageStartupMessages({
  library(monofit)
  library(posterior)
})
quick <- "quick" %in% commandArgs(TRUE)
bench_header()

# monofit() does not expose the engine's moves: the engine's entry is
# wrapped so that every run takes `moves_now`.
ns <- asNamespace("monofit")
engine_plain <- get("engine_run", ns)
moves_now <- NULL
unlockBinding("engine_run", ns)
assign("engine_run", function(model, ...) {
  if (!is.null(moves_now)) model$moves <- moves_now
  engine_plain(model, ...)
}, ns)
on_off <- list(off = list(marginal = FALSE), on = list(marginal = TRUE))

# Bulk/tail ESS and R-hat of the columns of a draws matrix with a chain index.
diagnose <- function(A, chain, secs) {
  out <- do.call(rbind, lapply(colnames(A), function(q) {
    m <- matrix(A[, q], ncol = max(chain))
    data.frame(quantity = q, bulk = ess_bulk(m), tail = ess_tail(m),
               rhat = rhat(m))
  }))
  out$bulk_per_s <- out$bulk / secs
  out$tail_per_s <- out$tail / secs
  out
}

## 1. menarche -------------------------------------------------------------------

ages <- MASS::menarche$Age
at <- c(1, which.min(abs(ages - 13)), length(ages))
menarche_table <- function(link, iter) {
  rows <- lapply(names(on_off), function(mv) {
    moves_now <<- on_off[[mv]]
    secs <- system.time(fit <- monofit(
      cbind(Menarche, Total - Menarche) ~ Age, MASS::menarche,
      family = binomial(link), seed = 1, progress = FALSE, cores = 1,
      iter = iter, burnin = iter / 2))[["elapsed"]]
    d <- fit$draws
    eta <- d$alpha + d$coef %*% t(fit$design[at, , drop = FALSE])
    colnames(eta) <- sprintf("eta(Age %.2f)", ages[at])
    A <- cbind(intercept = d$alpha, eta, slab_var = d$slab_var[, 1])
    cbind(move = mv, seconds = round(secs, 2), diagnose(A, d$chain, secs))
  })
  moves_now <<- NULL
  do.call(rbind, rows)
}
for (link in c("logit", "probit"))
  for (iter in if (quick) 4000 else c(4000, 16000)) {
    cat(sprintf("\nmenarche, binomial(\"%s\"), 2 chains of %d sweeps (%d stored each)\n",
                link, iter, iter / 2))
    print(format(menarche_table(link, iter), digits = 3), row.names = FALSE)
  }

## 2. 0/1 outcomes at n = 10000 -------------------------------------------------------

engine_ess <- function(model, init, iter, rows) {
  X1 <- cbind(1, model$X[rows, , drop = FALSE])
  out <- lapply(names(on_off), function(mv) {
    model$moves <- on_off[[mv]]
    set.seed(2)
    secs <- system.time(utils::capture.output(
      r <- engine_plain(model, iter + iter / 5, 1, iter / 5, init)))[["elapsed"]]
    eta <- cbind(r$intercept, r$coef) %*% t(X1)
    colnames(eta) <- sprintf("eta[%d]", seq_along(rows))
    A <- cbind(intercept = r$intercept, eta, slab_var = r$slab_var[, 1])
    cbind(move = mv, seconds = round(secs, 2),
          diagnose(A, rep(1L, nrow(A)), secs)[, c("quantity", "bulk", "bulk_per_s")])
  })
  do.call(rbind, out)
}

set.seed(1)
n <- 10000
M <- 30
x <- runif(n)
X <- monofit:::basis_matrix(monofit:::basis_spec(x, "ispline", M), x)
X <- sweep(unname(X), 2, colMeans(X))
yb <- as.double(rbinom(n, 1, plogis(4 * (x - 0.5))))
prior <- c(bench_prior(), list(coef_var = 1))
init <- list(intercept = 0, coef = rep(0.1, M), slab_var = 1, zero_prob = 0.5)
for (fam in c("logit", "probit")) {
  model <- list(y = yb, X = X, weights = NULL, term = rep(1L, M), K = 1L,
                prior = prior, family = list(name = fam))
  am <- monofit:::engine_args(model, init)$model
  cat(sprintf("\n0/1 outcomes, %s, n = %d, M = %d (the move %d time(s) every %d sweeps)\n",
              fam, n, M, am$marginal_reps, am$marginal_every))
  print(format(engine_ess(model, init, if (quick) 2000 else 5000,
                          order(x)[round(n * c(0.02, 0.5, 0.98))]), digits = 3),
        row.names = FALSE)
}

## 3. grouped binomial, additive ----------------------------------------------------

d <- bench_additive(n = 400, M = 10, U = 3, seed = 2)
eta <- 1.5 * (d$model$y - mean(d$model$y))
trials <- rep(50, d$n)
gm <- d$model
gm$weights <- NULL
gm$y <- as.double(rbinom(d$n, trials, plogis(2 * eta)))
gm$family <- list(name = "logit", trials = trials)
am <- monofit:::engine_args(gm, d$init)$model
cat(sprintf("\ngrouped binomial additive, logit: n = %d, two terms of 10 columns, 3 covariates, 50 trials each (the move %d time(s) every %d sweeps)\n",
            d$n, am$marginal_reps, am$marginal_every))
print(format(engine_ess(gm, d$init, if (quick) 2000 else 10000,
                        order(eta)[round(d$n * c(0.02, 0.5, 0.98))]), digits = 3),
      row.names = FALSE)

## 4. Gaussian fits: the move does not run ---------------------------------------------

cat("\nGaussian fits, the move's flag on against off: draws identical, sweeps per second\n")
gauss <- list(
  "sparse step (1000, 50)" = {
    g <- bench_data(1000, 50, "sparse")
    list(model = list(y = g$y, X = g$X, weights = NULL, term = rep(1L, 50),
                      K = 1L, prior = prior), init = bench_init(g))
  },
  "additive (10000; 20, 20, 5)" = bench_additive())
for (name in names(gauss)) {
  g <- gauss[[name]]
  run <- function(mv, k) {
    g$model$moves <- on_off[[mv]]
    set.seed(3)
    utils::capture.output(r <- engine_plain(g$model, k, 1, 0, g$init))
    r
  }
  same <- identical(run("off", 500), run("on", 500))
  rate <- vapply(names(on_off), function(mv)
    sweeps_per_sec(function(k) run(mv, k)), 1)
  cat(sprintf("  %-28s identical draws: %s; sweeps/s off %.0f, on %.0f (on/off %.2f)\n",
              name, same, rate[["off"]], rate[["on"]], rate[["on"]] / rate[["off"]]))
}

## 5. long runs: the move against none, and against JAGS ------------------------

jags_binomial <- function(model, link, iter, seed) {
  p <- model$prior
  # the families' JAGS model (families_common.R) with the binomial likelihood
  code <- sub("EXTRA", "", sub("LIKELIHOOD", sprintf("y[i] ~ dbin(%s(eta[i]), N[i])",
                                                    if (link == "probit") "phi" else "ilogit"),
                               jags_family_code))
  M <- ncol(model$X)
  data <- list(y = model$y, N = model$family$trials, X = model$X,
               n = length(model$y), M = M, m0 = p$intercept_mean,
               v0 = p$intercept_var, slab_shape = p$slab_shape,
               slab_rate = p$slab_rate, zp_a = p$zero_prob_a,
               zp_b = p$zero_prob_b)
  inits <- list(.RNG.name = "base::Mersenne-Twister", .RNG.seed = seed,
                alpha = 0, b = rep(1, M), nonzero = rep(1, M))
  jm <- rjags::jags.model(textConnection(code), data = data, inits = inits,
                          n.chains = 1, quiet = TRUE)
  update(jm, 5000, progress.bar = "none")
  s <- rjags::coda.samples(jm, c("alpha", "beta", "tau2"), iter,
                           progress.bar = "none")[[1]]
  list(intercept = s[, "alpha"], coef = s[, grep("^beta", colnames(s))],
       slab_var = s[, "tau2"], zero_prob = rep(NA, nrow(s)))
}

cat("\nLong runs on menarche (sampler scale): posterior means and Monte Carlo standard errors; z = difference / combined MCSE\n")
long <- if (quick) c(off = 40000, on = 10000, jags = 20000) else
  c(off = 400000, on = 200000, jags = 300000)
jags_chains <- if (quick) 1 else 4
for (link in c("logit", "probit")) {
  captured <- NULL
  assign("engine_run", function(model, ...) {
    captured <<- list(model = model, init = list(...)[[4]])
    engine_plain(model, ...)
  }, ns)
  invisible(monofit(cbind(Menarche, Total - Menarche) ~ Age, MASS::menarche,
                    family = binomial(link), seed = 1, progress = FALSE,
                    chains = 1, iter = 10, burnin = 0))
  X1 <- cbind(1, captured$model$X[at, , drop = FALSE])
  summarise <- function(r) {
    eta <- cbind(r$intercept, r$coef) %*% t(X1)
    A <- cbind(r$intercept, eta, r$coef, r$slab_var, rowSums(r$coef != 0))
    colnames(A) <- c("intercept", sprintf("eta(Age %.2f)", ages[at]),
                     sprintf("b%d", seq_len(ncol(r$coef))), "slab_var",
                     "nonzero")
    list(mean = colMeans(A), mcse = apply(A, 2, mcse_mean))
  }
  res <- lapply(names(on_off), function(mv) {
    m <- captured$model
    m$moves <- on_off[[mv]]
    set.seed(4)
    utils::capture.output(r <- engine_plain(m, long[[mv]] + 5000, 1, 5000,
                                            captured$init))
    r$slab_var <- r$slab_var[, 1]
    summarise(r)
  })
  names(res) <- names(on_off)
  # JAGS: independent chains, their means pooled
  js <- lapply(seq_len(jags_chains), function(k)
    summarise(jags_binomial(captured$model, link, long[["jags"]], k)))
  res$jags <- list(mean = Reduce(`+`, lapply(js, `[[`, "mean")) / jags_chains,
                   mcse = sqrt(Reduce(`+`, lapply(js, function(x) x$mcse^2))) /
                     jags_chains)
  z <- function(a, b) (res[[a]]$mean - res[[b]]$mean) /
    sqrt(res[[a]]$mcse^2 + res[[b]]$mcse^2)
  cat(sprintf("\n%s: %d sweeps without the move, %d with it, JAGS %d x %d\n",
              link, long[["off"]], long[["on"]], jags_chains, long[["jags"]]))
  print(format(data.frame(quantity = names(res$on$mean),
                          off = res$off$mean, off_mcse = res$off$mcse,
                          on = res$on$mean, on_mcse = res$on$mcse,
                          jags = res$jags$mean, jags_mcse = res$jags$mcse,
                          z_on_off = z("on", "off"), z_on_jags = z("on", "jags"),
                          z_off_jags = z("off", "jags")), digits = 3),
        row.names = FALSE)
}
