// Registration of the native routines: isogibbs (and two test entries) for
// .C, monofit_engine for .Call, and every utility as a C-callable for other packages (see
// inst/include/monofit.h). The shared object is built with hidden
// visibility; these and R_init_monofit are the names it exports.
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "arrays/arrays.h"
#include "console/console.h"
#include "sampler/family.h"
#include "sampler/sampler.h"
#include "variates/variates.h"

static R_NativePrimitiveArgType isogibbs_types[] = {
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP};

// The test entries of the Polya-Gamma draw and of one family step.
static R_NativePrimitiveArgType rpg_types[] = {INTSXP, INTSXP, REALSXP,
                                               REALSXP};
static R_NativePrimitiveArgType family_types[] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP};

#define C_DEF(name, types) \
  { #name, (DL_FUNC)&name, sizeof(types) / sizeof(types[0]), types }

static const R_CMethodDef c_methods[] = {
    C_DEF(isogibbs, isogibbs_types), C_DEF(rpg_draws, rpg_types),
    C_DEF(family_step_draws, family_types),
    {NULL, NULL, 0, NULL}};

static const R_CallMethodDef call_methods[] = {
    {"monofit_engine", (DL_FUNC)&monofit_engine, 3}, {NULL, NULL, 0}};

static void callable(const char *name, DL_FUNC f) {
  R_RegisterCCallable("monofit", name, f);
}

extern "C" attribute_visible void R_init_monofit(DllInfo *dll) {
  R_registerRoutines(dll, c_methods, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);

  callable("rtnorm", (DL_FUNC)&rtnorm);
  callable("rmvnorm", (DL_FUNC)&rmvnorm);
  callable("rwish", (DL_FUNC)&rwish);
  callable("quform", (DL_FUNC)&quform);
  callable("biform", (DL_FUNC)&biform);
  callable("dmvnorm", (DL_FUNC)&dmvnorm);
  callable("R_Vector", (DL_FUNC)&R_Vector);
  callable("R_VectorInit", (DL_FUNC)&R_VectorInit);
  callable("R_Matrix", (DL_FUNC)&R_Matrix);
  callable("R_MatrixInit", (DL_FUNC)&R_MatrixInit);
  callable("R_Data2Matrix", (DL_FUNC)&R_Data2Matrix);
  callable("R_Data2iMatrix", (DL_FUNC)&R_Data2iMatrix);
  callable("ProgressBar", (DL_FUNC)&ProgressBar);
  callable("Rprintvec", (DL_FUNC)&Rprintvec);
  callable("Rprintmat", (DL_FUNC)&Rprintmat);
  callable("RprintIvec", (DL_FUNC)&RprintIvec);
  callable("RprintImat", (DL_FUNC)&RprintImat);
  callable("RprintVecAsMat", (DL_FUNC)&RprintVecAsMat);
}
