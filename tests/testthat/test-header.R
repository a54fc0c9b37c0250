# monofit.h must declare each utility exactly as the library defines it: a
# wrapper whose argument types drift from the library's would call it with
# the wrong stack or registers. One C++ file sees the header (its wrappers
# renamed by macros) beside the library's own declarations and asserts that
# the types are the same. The client package covers the calls themselves.

test_that("monofit.h declares every utility with the library's signature", {
  native <- native_sources()
  skip_if(is.null(native), "the library's sources are not in reach")
  utilities <- c("rtnorm", "rmvnorm", "rwish", "quform", "biform", "dmvnorm",
                 "R_Vector", "R_VectorInit", "R_Matrix", "R_MatrixInit",
                 "R_Data2Matrix", "R_Data2iMatrix", "ProgressBar", "Rprintvec",
                 "RprintIvec", "Rprintmat", "RprintImat", "RprintVecAsMat")
  src <- c(
    "#include <type_traits>",
    "#include <R_ext/Rdynload.h>",
    sprintf("#define %s header_%s", utilities, utilities),
    "#include <monofit.h>",
    sprintf("#undef %s", utilities),
    '#include "arrays/arrays.h"',
    '#include "console/console.h"',
    '#include "variates/variates.h"',
    sprintf(paste0("static_assert(std::is_same<decltype(&%1$s), ",
                   "monofit_%1$s_fn>::value && std::is_same<decltype(",
                   "&header_%1$s), monofit_%1$s_fn>::value, \"%1$s\");"),
            utilities)
  )
  file <- tempfile(fileext = ".cpp")
  writeLines(src, file)
  r <- file.path(R.home("bin"), "R")
  cxx <- system2(r, c("CMD", "config", "CXX"), stdout = TRUE,
                 env = "R_TESTS=")
  out <- suppressWarnings(system(paste(
    cxx, "-fsyntax-only -Wall -Werror",
    paste0("-I", shQuote(R.home("include"))),
    paste0("-I", shQuote(file.path(find.package("monofit"), "include"))),
    paste0("-I", shQuote(native)), shQuote(file), "2>&1"),
    intern = TRUE))
  expect_null(attr(out, "status"), label = paste(out, collapse = "\n"))
})
