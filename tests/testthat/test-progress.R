# The progress bar a run prints, and the chance it gives to interrupt.

# A run with one observation and no coefficient, storing nothing: quick, and
# all that differs between such runs is the number of sweeps.
bar_args <- function(n_iter) {
  sampler_args(n = 1L, M = 0L, n_iter = n_iter, thin = max(n_iter, 0L) + 1L)
}

# The text of a run: the bar at 0, a bar after every sweep that is a
# multiple of the cadence, and a lone "\r".
run_text <- function(n_iter, cadence) {
  shown <- seq_len(max(n_iter, 0L))
  shown <- shown[shown %% cadence == 0]
  paste0(progress_bar_r(0, n_iter),
         paste(vapply(shown, progress_bar_r, "", total = n_iter),
               collapse = ""),
         "\r")
}

# The bars in a run's text, without their leading "\r".
bars <- function(text) {
  parts <- strsplit(text, "\r", fixed = TRUE)[[1]]
  parts[nzchar(parts)]
}

test_that("the oracle draws the documented bars", {
  bar <- function(stars, percent) {
    paste0("\r|", strrep("*", stars), strrep(" ", 50 - stars), "| ",
           formatC(percent, width = 3), "%")
  }
  expect_identical(progress_bar_r(0, 1000), bar(0, 0))
  expect_identical(progress_bar_r(500, 1000), bar(25, 50))
  expect_identical(progress_bar_r(999, 1000), bar(49, 99))
  expect_identical(progress_bar_r(1000, 1000), bar(50, 100))
  expect_identical(progress_bar_r(1, 3), bar(16, 33))
  expect_identical(progress_bar_r(2, 3), bar(33, 66))
  expect_identical(progress_bar_r(0, -7), bar(0, 0))
})

test_that("a run redraws the bar at its cadence", {
  cases <- data.frame(
    n_iter = c(1L, 99L, 100L, 149L, 5000L, -4L),
    cadence = c(1L, 1L, 2L, 2L, 100L, 1L),
    displays = c(1L, 99L, 50L, 74L, 50L, 0L),
    last = c("100%", "100%", "100%", " 99%", "100%", "  0%"))
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    info <- paste("n_iter", cs$n_iter)
    set.seed(1)
    text <- isogibbs_c(bar_args(cs$n_iter))$console
    expect_identical(text, run_text(cs$n_iter, cs$cadence), info = info)
    shown <- bars(text)
    expect_identical(length(shown), cs$displays + 1L, info = info)
    expect_true(all(nchar(shown) == 57L), info = info)
    expect_identical(substring(shown[length(shown)], 54), cs$last,
                     info = info)
    expect_true(endsWith(text, "%\r"), info = info)
  }
})

# Beyond 21,474,836 sweeps, sweeps * 100 no longer fits 32 bits; the bar forms
# its products in 64 bits and still shows the true percent. NaN priors make
# every draw return at once, so the 22 million sweeps take about a second.
test_that("a run of more than 2^31 / 100 sweeps shows true percents", {
  n_iter <- 22000000L
  args <- bar_args(n_iter)
  args[c("slab_shape", "zero_prob_a", "noise_shape")] <- NaN
  set.seed(1)
  text <- isogibbs_c(args)$console
  expect_identical(text, run_text(n_iter, n_iter %/% 50L))
  shown <- bars(text)
  expect_identical(substring(shown[50:51], 54), c(" 98%", "100%"))
})

# The separate R of the interrupt test: a long run, a SIGINT half a second
# into it, and then a short run to show that R carries on.
interrupted_run <- '
dir <- commandArgs(TRUE)[1]
input <- readRDS(file.path(dir, "in.rds"))
.libPaths(input$libs)
run <- function(args) {
  do.call(.C, c(list(monofit:::C_isogibbs), args, NAOK = TRUE))
}
set.seed(1)
seed <- .Random.seed
sink(file.path(dir, "console.txt"))
# In parentheses, so that the shell backgrounds the sleep too: R ignores
# SIGINT while system() waits for the shell.
system(sprintf("(sleep 0.5; kill -INT %d)", Sys.getpid()), wait = FALSE)
start <- proc.time()[[3]]
how <- tryCatch({
  run(input$args)
  "finished"
}, interrupt = function(e) "interrupted")
elapsed <- proc.time()[[3]] - start
sink()
seed_kept <- identical(seed, .Random.seed)
short <- modifyList(input$args, list(n_iter = 5L))
again <- capture.output(invisible(run(short)))
saveRDS(list(how = how, elapsed = elapsed, seed_kept = seed_kept,
             again = again), file.path(dir, "out.rds"))
'

# A SIGINT stops a long run within a fraction of a second, as an interrupt
# condition, and R carries on. Run in a
# separate R so that the signal cannot reach the test runner.
test_that("a long run can be interrupted at a progress display", {
  dir <- tempfile("interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  # About 35 s if nothing stops it, a display every 0.7 s.
  n_iter <- 14000000L
  args <- sampler_args(n = 20L, M = 5L, n_iter = n_iter, thin = n_iter + 1L)
  saveRDS(list(args = args, libs = .libPaths()), file.path(dir, "in.rds"))
  writeLines(interrupted_run, file.path(dir, "run.R"))
  status <- system2(file.path(R.home("bin"), "Rscript"),
                    shQuote(c(file.path(dir, "run.R"), dir)),
                    stdout = FALSE, stderr = FALSE, timeout = 120)
  expect_identical(status, 0L)
  res <- readRDS(file.path(dir, "out.rds"))
  expect_identical(res$how, "interrupted")
  expect_lt(res$elapsed, 15)
  # The text is the full run's up to the end of a bar past 0, without the
  # final "\r".
  text <- readChar(file.path(dir, "console.txt"), 1e6, useBytes = TRUE)
  expect_true(startsWith(run_text(n_iter, n_iter %/% 50L), text))
  expect_true(endsWith(text, "%"))
  # The sampler lets the user interrupt every 0.1 s of sampling as well as
  # at each display, so the run stops within the first few displays (or
  # before the first, on a loaded machine).
  expect_true((length(bars(text)) - 1L) %in% 0:8)
  # PutRNGstate was never reached: R's seed is where the run found it.
  expect_true(res$seed_kept)
  # R runs the sampler again afterwards.
  expect_true(endsWith(paste(res$again, collapse = ""), "100%\r"))
})
