// Registration of the native routines: isogibbs and isogibbs_fast for .C,
// and every utility as a C-callable for other packages (see
// inst/include/monofit.h).
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#include "arrays/arrays.h"
#include "console/console.h"
#include "sampler/family.h"
#include "sampler/sampler.h"
#include "variates/variates.h"

static R_NativePrimitiveArgType isogibbs_types[28] = {
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP};

static R_NativePrimitiveArgType rpg_types[4] = {INTSXP, INTSXP, REALSXP,
                                                REALSXP};

static R_NativePrimitiveArgType family_types[15] = {
    INTSXP,  INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP};

// isogibbs_fast takes the same 28 arguments.
static const R_CMethodDef c_methods[] = {
    {"isogibbs", (DL_FUNC)&isogibbs, 28, isogibbs_types},
    {"isogibbs_fast", (DL_FUNC)&isogibbs_fast, 28, isogibbs_types},
    {"rpg_draws", (DL_FUNC)&rpg_draws, 4, rpg_types},
    {"family_step_draws", (DL_FUNC)&family_step_draws, 15, family_types},
    {NULL, NULL, 0, NULL}};

static void callable(const char *name, DL_FUNC f) {
  R_RegisterCCallable("monofit", name, f);
}

extern "C" void R_init_monofit(DllInfo *dll) {
  R_registerRoutines(dll, c_methods, NULL, NULL, NULL);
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
