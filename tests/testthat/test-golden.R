# Golden streams: the first draws of the library's variates and of the exact
# sampler under fixed seeds, as the exact bits of each double (16 hex
# digits, most significant first), compared with the files committed in
# golden/. The other tests prove the draws right against oracles; these pin
# the stream itself, so that no change of it, on any build, passes
# unnoticed. A deliberate change of the stream regenerates them:
#   MONOFIT_GOLDEN=write TEST_FILTER=golden Rscript tests/run.R
# in a commit that says why the stream changed.

bits <- function(x) {
  vapply(as.double(x), function(v) {
    paste(rev(as.character(writeBin(v, raw(), endian = "little"))),
          collapse = "")
  }, "")
}

# One line per value: the quantity, its index from 1 and its bits (integers
# as they are).
golden_lines <- function(name, x) {
  v <- if (is.integer(x)) as.character(x) else bits(x)
  sprintf("%s\t%d\t%s", name, seq_along(x), v)
}

golden_streams <- list(
  rtnorm = function() {
    cl <- client()
    # one case per branch: mean, sd, lower, upper
    cases <- list(
      "no end" = c(1.5, 2, -Inf, Inf),
      "two ends around the mean" = c(0, 1, -1, 2),
      "two ends below the mean" = c(1, 2, -3, -0.5),
      "two ends above the mean" = c(-1, 0.5, 0, 1),
      "lower end below the mean" = c(2, 1.5, 0, Inf),
      "lower end above the mean" = c(0, 1, 1.5, Inf),
      "upper end above the mean" = c(-1, 1, -Inf, 0.5),
      "upper end below the mean" = c(1, 1, -Inf, -0.5))
    unlist(lapply(seq_along(cases), function(k) {
      cs <- cases[[k]]
      set.seed(k)
      golden_lines(names(cases)[k], cl$rtnorm(40, cs[1], cs[2], cs[3], cs[4]))
    }))
  },
  rmvnorm = function() {
    cl <- client()
    sigma <- matrix(c(4, 1.2, -0.8, 1.2, 2.25, 0.3, -0.8, 0.3, 1), 3, 3)
    set.seed(2)
    golden_lines("rmvnorm", vapply(1:60, function(k) {
      cl$rmvnorm(c(1, -2, 0.5), chol(sigma))$out
    }, numeric(3)))
  },
  rwish = function() {
    cl <- client()
    sigma <- matrix(c(2, 0.5, 0.5, 1), 2, 2)
    set.seed(3)
    golden_lines("rwish", vapply(1:50, function(k) {
      cl$rwish(4, chol(sigma), 2)$out
    }, numeric(4)))
  },
  isogibbs = function() {
    args <- sampler_args(n = 15L, M = 4L, n_iter = 40L)
    set.seed(4)
    out <- isogibbs_c(args)
    S <- expected_draws(40L, 1L, 0L)
    M <- out$n_coef
    unlist(lapply(c("coef_draws", "zero_flag_draws", "intercept_draws",
                    "noise_var_draws", "slab_var_draws", "zero_prob_draws",
                    "deviance_draws"), function(v) {
      golden_lines(v, out[[v]][seq_len(if (grepl("^(coef|zero_flag)", v))
        S * M else S)])
    }))
  })

for (name in names(golden_streams)) {
  test_that(paste(name, "repeats its golden stream bit for bit"), {
    file <- test_path("golden", paste0(name, ".txt"))
    now <- golden_streams[[name]]()
    if (identical(Sys.getenv("MONOFIT_GOLDEN"), "write")) writeLines(now, file)
    want <- readLines(file)
    expect_identical(length(now), length(want))
    first <- which(now[seq_along(want)] != want)[1]
    expect(is.na(first), sprintf("%s: first difference at line %d: %s, not %s",
                                 name, first, now[first], want[first]))
  })
}
