# Runs `fun(chain)` for chain = 1..chains, each under its own L'Ecuyer-CMRG
# stream derived from `seed`, and returns the results in chain order. The
# caller's RNG kind and .Random.seed are restored afterwards.
# (Sequential for now; parallel backends come with the same streams.)
run_chains <- function(fun, chains, seed, cores = 1L) {
  streams <- chain_streams(chains, seed)
  with_user_rng({
    lapply(seq_len(chains), function(i) {
      assign(".Random.seed", streams[[i]], envir = globalenv())
      fun(i)
    })
  })
}

# The L'Ecuyer-CMRG seeds of `chains` consecutive streams from `seed`.
chain_streams <- function(chains, seed) {
  with_user_rng({
    RNGkind("L'Ecuyer-CMRG", "Inversion", "Rejection")
    set.seed(seed)
    s <- .Random.seed
    out <- vector("list", chains)
    for (i in seq_len(chains)) {
      out[[i]] <- s
      s <- parallel::nextRNGStream(s)
    }
    out
  })
}

# Evaluates `expr` and puts the caller's RNG kind and seed back as they were.
with_user_rng <- function(expr) {
  kind <- RNGkind()
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  if (had_seed) seed <- get(".Random.seed", envir = globalenv())
  on.exit({
    do.call(RNGkind, as.list(kind))
    if (had_seed) assign(".Random.seed", seed, envir = globalenv())
    else if (exists(".Random.seed", envir = globalenv(), inherits = FALSE))
      rm(".Random.seed", envir = globalenv())
  })
  expr
}
