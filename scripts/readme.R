# Knits README.Rmd into DIR/README.md (its figures into DIR/man/figures), in
# this R, which must be a fresh one with monofit installed:
#   Rscript --vanilla scripts/readme.R [DIR]     (default: the checkout)
# scripts/readme runs it on the checkout; the suite's test-readme.R runs it
# into a temporary directory and compares the text with README.md.
args <- commandArgs(TRUE)
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                   value = TRUE)[1])
root <- normalizePath(file.path(dirname(script), ".."))
out <- normalizePath(if (length(args)) args[1] else root, mustWork = TRUE)
setwd(out)  # knitr writes the figures under the working directory
dir.create(file.path("man", "figures"), recursive = TRUE, showWarnings = FALSE)
# The pictures of the last run go first, so that a renamed or removed chunk
# leaves none behind.
unlink(Sys.glob(file.path("man", "figures", "README-*.png")))
knitr::knit(file.path(root, "README.Rmd"), "README.md", quiet = TRUE,
            envir = new.env(parent = globalenv()))
