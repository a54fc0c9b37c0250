# Effective samples per second, side by side in one run: rank-normalised
# bulk and tail ESS (posterior::ess_bulk, ess_tail) per second of sampling of
# sigma^2, alpha and f at the 0.2, 0.5 and 0.8 quantiles of x, one chain on
# one core, for monofit's default sampler (the fast engine), its exact
# sampler, a Stan model on X'X and X'y (bench/xtx.stan) and, at the two
# smaller sizes, on the observations (bench/obs.stan), and JAGS (the BUGS
# model below, on X'X and, at the two smaller sizes, on the observations),
# at three sizes on the sparse and the dense data of bench/common.R.
#
# Each chain is run to 2L draws and its ESS per second taken on the first L
# and on all 2L; the chain is doubled (continued, or for Stan rerun at twice
# the length) until the two agree within `ess_tol` on every figure, bulk and
# tail, with at least `ess_min` of each at L and `ess_min_secs` of sampling
# in all, or until a further doubling would take it past `ess_cap` seconds
# of sampling; a row marked "*" stopped at the cap, where its ESS is the
# estimate of a chain too short to trust (on these long-memory chains, most
# likely an overstatement). bench/README.md has the details.
#
# Needs monofit installed, posterior, rstan and rjags:
#   R_LIBS=$(bash scripts/install) Rscript bench/ess.R
# The compiled Stan models are cached in out/bench/ (at the top of the
# checkout); BENCH_ESS_CAP (seconds, default 60) sets the cap per chain.
ess_standalone <- !exists("bench_data")
if (ess_standalone) {
  here <- local({
    a <- grep("^--file=", commandArgs(FALSE), value = TRUE)
    if (length(a)) dirname(normalizePath(sub("^--file=", "", a[1]))) else "bench"
  })
  source(file.path(here, "common.R"))
}
suppressPackageStartupMessages(library(posterior))
`%||%` <- function(a, b) if (is.null(a)) b else a

ess_tol <- 0.25
ess_min <- 200
ess_min_secs <- 1  # enough sampling time that the timer's resolution is no error
ess_cap <- as.numeric(Sys.getenv("BENCH_ESS_CAP", "60"))
ess_sizes <- list(c(200, 10), c(1000, 50), c(5000, 100))
# BENCH_ESS_SIZES ("1000x50,5000x100"), BENCH_ESS_KINDS ("sparse") and
# BENCH_ESS_SAMPLERS ("default,Stan") run a part of the table, to repeat a
# cell that looks noisy
ess_env <- function(name) {
  v <- Sys.getenv(name)
  if (nzchar(v)) strsplit(v, ",")[[1]]
}
if (!is.null(ess_env("BENCH_ESS_SIZES")))
  ess_sizes <- lapply(strsplit(ess_env("BENCH_ESS_SIZES"), "x"), as.numeric)
ess_kinds <- ess_env("BENCH_ESS_KINDS") %||% c("sparse", "dense")
figure_names <- c("sigma2", "alpha", "f(.2)", "f(.5)", "f(.8)")

# The monitored figures of a run from its draws of alpha (S), the
# coefficients (S x M) and sigma^2 (S): f at the observations nearest the
# 0.2, 0.5 and 0.8 quantiles of x.
ess_figures <- function(d, alpha, beta, sigma2) {
  at <- vapply(stats::quantile(d$x, c(0.2, 0.5, 0.8)),
               function(q) which.min(abs(d$x - q)), 1L)
  f <- alpha + beta %*% t(d$X[at, , drop = FALSE])
  q <- cbind(sigma2, alpha, f)
  colnames(q) <- figure_names
  q
}

## The samplers ------------------------------------------------------------

# Each `start_*(d, seed)` returns a chain: a function of k that adds k draws
# and returns list(q = the figures of all draws so far, secs = seconds of
# sampling they took, setup = seconds spent before the first draw on
# compiling, adapting or burning in).

# monofit: a burn-in run, then runs continued from the previous final state,
# so that the draws form one chain; at most 5e6 coefficients a run, so
# that the stored draws stay small.
start_monofit <- function(method, burnin = 20000) {
  function(d, seed) {
    set.seed(seed)
    state <- bench_init(d)
    run <- function(k) {
      t <- system.time(invisible(utils::capture.output(
        r <- monofit:::isogibbs_run(d$y, d$X, k, 1, 0, state, bench_prior(d),
                                    method = method))))[["elapsed"]]
      state <<- r$state[c("coef", "slab_var", "zero_prob", "intercept")]
      list(q = ess_figures(d, r$intercept, r$coef, r$noise_var), t = t)
    }
    setup <- run(burnin)$t
    q <- NULL
    secs <- 0
    chunk <- 5e6 %/% d$M
    function(k) {
      for (j in seq(0, k - 1, by = chunk)) {
        s <- run(min(chunk, k - j))
        q <<- rbind(q, s$q)
        secs <<- secs + s$t
      }
      list(q = q, secs = secs, setup = setup)
    }
  }
}

# Stan: a model compiled once and cached under the checksum of its source
# (Debian's BH ships no Boost headers, so rstan is handed the system's); each
# call samples afresh, after Stan's default warm-up of 1000 iterations, at
# the new total length. Two forms of the likelihood: "xtx" (xtx.stan),
# through X'X and X'y, and "obs" (obs.stan), on the n observations.
stan_compiled <- function(here, form) {
  src <- file.path(here, paste0(form, ".stan"))
  stan_cache <- file.path(dirname(here), "out", "bench", sprintf(
    "%s-%s.rds", form, substr(tools::md5sum(src), 1, 12)))
  if (file.exists(stan_cache)) return(readRDS(stan_cache))
  rstan::rstan_options(boost_lib = "/usr/include")
  m <- rstan::stan_model(src)
  dir.create(dirname(stan_cache), recursive = TRUE, showWarnings = FALSE)
  saveRDS(m, stan_cache)
  m
}

stan_data <- list(
  xtx = function(d) list(XtX = crossprod(d$X), Xty = drop(crossprod(d$X, d$y)),
                         yty = sum(d$y^2), sum_y = sum(d$y),
                         sum_x = colSums(d$X)),
  obs = function(d) list(X = d$X, y = d$y))

start_stan <- function(model, form) {
  function(d, seed) {
    p <- bench_prior(d)
    data <- c(list(n = d$n, M = d$M), stan_data[[form]](d),
              list(m0 = p$intercept_mean, v0 = p$intercept_var,
                   a_s = p$noise_shape, b_s = p$noise_rate,
                   a_t = p$slab_shape, b_t = p$slab_rate))
    total <- 0
    function(k) {
      total <<- total + k
      fit <- rstan::sampling(model, data, chains = 1, iter = 1000 + total,
                             warmup = 1000, seed = seed, refresh = 0)
      t <- rstan::get_elapsed_time(fit)
      a <- as.matrix(fit)
      beta <- a[, paste0("beta[", seq_len(d$M), "]"), drop = FALSE]
      list(q = ess_figures(d, a[, "alpha"], beta, a[, "sigma2"]),
           secs = t[, "sample"], setup = t[, "warmup"])
    }
  }
}

# JAGS: beta_k is an indicator of being non-zero times a slab truncated to
# positive values; pi is the probability of a zero, with the sampler's
# priors (precisions for JAGS's dnorm and dgamma on 1/variance).
jags_prior <- "
  for (k in 1:M) {
    nz[k] ~ dbern(1 - zero_prob)
    slab[k] ~ dnorm(0, 1 / slab_var) T(0,)
    beta[k] <- nz[k] * slab[k]
  }
  alpha ~ dnorm(m0, 1 / v0)
  prec ~ dgamma(a_s, b_s)
  sigma2 <- 1 / prec
  slab_prec ~ dgamma(a_t, b_t)
  slab_var <- 1 / slab_prec
  zero_prob ~ dbeta(a_p, b_p)"

# The likelihood in two forms. "obs": the n observations. "xtx": like the
# Stan model, through X'X: with X's columns centred and X'X = R'R, the
# likelihood of y is, as a function of alpha, beta and sigma^2, that of M
# pseudo-observations z = R^-T X'(y - ybar) of R beta, of ybar of alpha with
# variance sigma^2 / n, and of the remaining sum of squares rss0 as a gamma
# variate of shape (n - M - 1) / 2 and rate 1 / (2 sigma^2). JAGS picks the
# same samplers for both (conjugate normal for each slab, the indicator by
# its two values, conjugate gamma for the noise precision), so they mix
# alike per sweep; "xtx" costs O(M^2) per coefficient instead of O(nM).
jags_likelihood <- list(
  obs = list(model = "
  mu <- alpha + X %*% beta
  for (i in 1:n) {
    y[i] ~ dnorm(mu[i], prec)
  }", data = function(d) list(y = d$y, X = d$X)),
  xtx = list(model = "
  zm <- R %*% beta
  for (k in 1:M) {
    z[k] ~ dnorm(zm[k], prec)
  }
  ybar ~ dnorm(alpha, n * prec)
  rss0 ~ dgamma((n - M - 1) / 2, prec / 2)", data = function(d) {
    yc <- d$y - mean(d$y)
    R <- chol(crossprod(d$X))
    z <- drop(backsolve(R, crossprod(d$X, yc), transpose = TRUE))
    list(z = z, R = R, ybar = mean(d$y), rss0 = sum(yc^2) - sum(z^2))
  }))

start_jags <- function(form, burnin = 1000) {
  lik <- jags_likelihood[[form]]
  function(d, seed) {
    p <- bench_prior(d)
    data <- c(lik$data(d), list(
      n = d$n, M = d$M, m0 = p$intercept_mean, v0 = p$intercept_var,
      a_s = p$noise_shape, b_s = p$noise_rate, a_t = p$slab_shape,
      b_t = p$slab_rate, a_p = p$zero_prob_a, b_p = p$zero_prob_b))
    inits <- list(.RNG.name = "base::Mersenne-Twister", .RNG.seed = seed,
                  alpha = mean(d$y))
    setup <- system.time({
      m <- rjags::jags.model(
        textConnection(paste0("model {", lik$model, jags_prior, "\n}")),
        data, inits, n.chains = 1, quiet = TRUE)
      stats::update(m, burnin, progress.bar = "none")
    })[["elapsed"]]
    q <- NULL
    secs <- 0
    function(k) {
      t <- system.time(s <- rjags::coda.samples(
        m, c("alpha", "beta", "sigma2"), k,
        progress.bar = "none"))[["elapsed"]]
      s <- as.matrix(s)
      beta <- s[, paste0("beta[", seq_len(d$M), "]"), drop = FALSE]
      q <<- rbind(q, ess_figures(d, s[, "alpha"], beta, s[, "sigma2"]))
      secs <<- secs + t
      list(q = q, secs = secs, setup = setup)
    }
  }
}

## The doubling check ------------------------------------------------------

# Bulk and tail ESS per second of each figure of the first `L` draws and of
# all of them (the sampling time of the first L taken in proportion).
ess_rates <- function(out, L) {
  S <- nrow(out$q)
  per <- function(rows, fun) apply(out$q[rows, , drop = FALSE], 2, fun) /
    (out$secs * length(rows) / S)
  list(bulk_L = per(seq_len(L), ess_bulk), tail_L = per(seq_len(L), ess_tail),
       bulk = per(seq_len(S), ess_bulk), tail = per(seq_len(S), ess_tail),
       min_L = min(apply(out$q[seq_len(L), , drop = FALSE], 2,
                         function(x) min(ess_bulk(x), ess_tail(x)))))
}

# Runs a chain to 2L draws, doubling L until the ESS per second of the first
# L and of all 2L agree (or the cap stops it); returns the figures of the
# last check.
ess_chain <- function(start, d, L, seed = 7) {
  chain <- start(d, seed)
  out <- chain(2 * L)
  repeat {
    r <- ess_rates(out, L)
    dev <- max(abs(c(r$bulk / r$bulk_L, r$tail / r$tail_L) - 1))
    stable <- dev <= ess_tol && r$min_L >= ess_min && out$secs >= ess_min_secs
    if (stable || 2 * out$secs > ess_cap) break
    out <- chain(2 * L)
    L <- 2 * L
  }
  c(r, list(L = L, dev = dev, stable = stable, secs = out$secs,
            setup = out$setup, sweeps = 2 * L / out$secs))
}

## The table ---------------------------------------------------------------

ess_samplers <- function(here) {
  # starting lengths short enough for the slowest size; the chains that
  # need more double
  list(default = list(start = start_monofit("fast"), L = 5000),
       exact = list(start = start_monofit("exact", burnin = 2000), L = 1000),
       Stan = list(start = start_stan(stan_compiled(here, "xtx"), "xtx"),
                   L = 1000),
       # the observation forms: at (5000, 100), Stan's takes minutes to
       # warm up and JAGS's minutes to compile
       `Stan obs` = list(start = start_stan(stan_compiled(here, "obs"), "obs"),
                         L = 1000, max_nM = 5e4),
       JAGS = list(start = start_jags("xtx"), L = 500),
       `JAGS obs` = list(start = start_jags("obs"), L = 500, max_nM = 5e4))
}

ess_table <- function(here) {
  samplers <- ess_samplers(here)
  if (!is.null(ess_env("BENCH_ESS_SAMPLERS")))
    samplers <- samplers[intersect(names(samplers), ess_env("BENCH_ESS_SAMPLERS"))]
  res <- list()
  for (size in ess_sizes) {
    for (kind in ess_kinds) {
      d <- bench_data(size[1], size[2], kind)
      for (s in names(samplers)) {
        if (d$n * d$M > (samplers[[s]]$max_nM %||% Inf)) next
        r <- ess_chain(samplers[[s]]$start, d, samplers[[s]]$L)
        message(sprintf("ess: %s n = %d M = %d %s: 2L = %d draws, %.1f s",
                        kind, d$n, d$M, s, as.integer(2 * r$L), r$secs))
        res[[length(res) + 1]] <- list(n = d$n, M = d$M, kind = kind,
                                       sampler = s, r = r)
      }
    }
  }
  res
}

fmt <- function(x) formatC(signif(x, 3), width = 9, format = "fg")

# The ratios printed, where both samplers ran, and the targets at the two
# larger sizes.
ess_ratios <- list(c("default", "Stan"), c("default", "Stan obs"),
                   c("default", "JAGS"), c("exact", "Stan"),
                   c("exact", "Stan obs"), c("exact", "JAGS"),
                   c("default", "JAGS obs"), c("exact", "JAGS obs"))
ess_goals <- c(Stan = 10, `Stan obs` = 10, JAGS = 100, `JAGS obs` = 100)

ess_print <- function(res) {
  cell <- function(size, kind)
    Filter(function(e) e$n == size[1] && e$M == size[2] && e$kind == kind, res)
  pick <- function(rows, s) {
    e <- Filter(function(e) e$sampler == s, rows)
    if (length(e)) e[[1]]$r
  }
  ratio <- function(rows, ab, what) {
    a <- pick(rows, ab[1])
    b <- pick(rows, ab[2])
    if (!is.null(a) && !is.null(b)) a[[what]] / b[[what]]
  }
  for (what in c("bulk", "tail")) {
    cat(sprintf("\n%s ESS per second of sampling (one chain, one core; * capped)\n",
                if (what == "bulk") "Bulk" else "Tail"))
    cat(sprintf("%-6s %5s %4s %-17s%s\n", "data", "n", "M", "sampler",
                paste(sprintf("%9s", figure_names), collapse = "")))
    for (size in ess_sizes) for (kind in ess_kinds) {
      rows <- cell(size, kind)
      line <- function(name, v, mark = "")
        cat(sprintf("%-6s %5d %4d %-17s%s%s\n", kind, size[1], size[2], name,
                    paste(fmt(v), collapse = ""), mark))
      for (e in rows)
        line(e$sampler, e$r[[what]], if (e$r$stable) "" else " *")
      for (ab in ess_ratios) {
        v <- ratio(rows, ab, what)
        if (!is.null(v)) line(paste(ab, collapse = "/"), v)
      }
    }
  }
  cat(sprintf(paste0("\nDoubling check: ESS/s of the first L draws against all",
                     " 2L, largest relative\ndifference over the figures, bulk",
                     " and tail (tolerance %g, at least %g of each at L,\n",
                     "%g s of sampling; cap %g s)\n"),
              ess_tol, ess_min, ess_min_secs, ess_cap))
  cat(sprintf("%-6s %5s %4s %-9s %9s %9s %7s %8s %8s %8s %s\n", "data", "n",
              "M", "sampler", "L", "sweeps/s", "diff", "min ESS", "sample s",
              "setup s", "stable"))
  for (e in res) {
    r <- e$r
    cat(sprintf("%-6s %5d %4d %-9s %9d %9s %7.3f %8.0f %8.1f %8.1f %s\n",
                e$kind, e$n, e$M, e$sampler, as.integer(r$L), fmt(r$sweeps),
                r$dev, r$min_L, r$secs, r$setup,
                if (r$stable) "yes" else "no (cap)"))
  }
  cat("\nTargets at (1000, 50) and (5000, 100): the smallest ratio of bulk ESS/s\n")
  for (b in names(ess_goals)) {
    worst <- Inf
    for (size in Filter(function(s) s[1] >= 1000, ess_sizes))
      for (kind in ess_kinds) {
        v <- ratio(cell(size, kind), c("default", b), "bulk")
        if (is.null(v)) next
        worst <- min(worst, v)
        cat(sprintf("  default/%-8s %-6s %5d %4d %s at %s\n", b, kind,
                    size[1], size[2], fmt(min(v)), figure_names[which.min(v)]))
      }
    if (is.finite(worst))
      cat(sprintf("  default/%s >= %g on every figure: %s (smallest %s)\n", b,
                  ess_goals[[b]], if (worst >= ess_goals[[b]]) "met" else "MISSED",
                  trimws(fmt(worst))))
  }
}

if (ess_standalone) bench_header()
ess_print(ess_table(here))
