/*
 *  host: everything the library takes from R's native interface.
 *
 *  This is the one header that names R's C API. The other folders include it
 *  and reach R only through the names it brings in: R_alloc, Rprintf,
 *  GetRNGstate/PutRNGstate, the Rf_ draws and distribution functions,
 *  R_finite, R_PosInf and R_CheckUserInterrupt.
 */
#ifndef MONOFIT_HOST_H
#define MONOFIT_HOST_H

/* <cmath> first, so that Rmath's remapping macros see its declarations. */
#include <cmath>

#include <R.h>
#include <R_ext/Utils.h>
#include <Rmath.h>

#endif
