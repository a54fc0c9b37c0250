/*
 *  host: everything the library takes from R's native interface.
 *
 *  This is the one header that names R's C API. The other folders include it
 *  and reach R only through the names it brings in: R_alloc, Rprintf,
 *  GetRNGstate/PutRNGstate, the Rf_ draws and distribution functions,
 *  R_finite, R_PosInf, R_CheckUserInterrupt, the SEXP interface of the
 *  engine's .Call entry (without R's short remapped names) and
 *  attribute_visible, which marks the few names the shared object exports
 *  (it is built with hidden visibility by default).
 */
#ifndef MONOFIT_HOST_H
#define MONOFIT_HOST_H

/* <cmath> first, so that Rmath's remapping macros see its declarations. */
#include <cmath>

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Utils.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>
#include <Rmath.h>

#endif
