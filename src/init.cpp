// Registration of the native routines: isogibbs (and two test entries) and
// watch_parent (a forked worker's check on its parent) and hold_interrupts
// (a worker's interrupts between chunks) for .C, monofit_engine
// for .Call, and every utility as a C-callable for other packages (see
// inst/include/monofit.h). The shared object is built with hidden visibility;
// these and R_init_monofit are the names it exports.
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "arrays/arrays.h"
#include "console/console.h"
#include "process/process.h"
#include "sampler/family.h"
#include "sampler/sampler.h"
#include "variates/variates.h"

// R takes every routine as a DL_FUNC; the cast goes through void (*)(void),
// which any function pointer converts to and from without a warning.
#define ROUTINE(f) ((DL_FUNC)(void (*)(void))(f))

static R_NativePrimitiveArgType isogibbs_types[] = {
    INTSXP,  INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP,  REALSXP};

// The test entries of the Polya-Gamma draw and of one family step.
static R_NativePrimitiveArgType rpg_types[] = {INTSXP, INTSXP, REALSXP,
                                               REALSXP};
static R_NativePrimitiveArgType family_types[] = {
    INTSXP, INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
    INTSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, REALSXP};
static R_NativePrimitiveArgType watch_parent_types[] = {INTSXP, INTSXP};
static R_NativePrimitiveArgType hold_interrupts_types[] = {INTSXP};

#define C_DEF(name, types) \
  { #name, ROUTINE(&name), sizeof(types) / sizeof(types[0]), types }

static const R_CMethodDef c_methods[] = {
    {"isogibbs", ROUTINE(&isogibbs),
     sizeof(isogibbs_types) / sizeof(isogibbs_types[0]), isogibbs_types},
    C_DEF(rpg_draws, rpg_types),
    C_DEF(family_step_draws, family_types),
    C_DEF(watch_parent, watch_parent_types),
    C_DEF(hold_interrupts, hold_interrupts_types),
    {NULL, NULL, 0, NULL}};

static const R_CallMethodDef call_methods[] = {
    {"monofit_engine", ROUTINE(&monofit_engine), 3}, {NULL, NULL, 0}};

static void callable(const char *name, DL_FUNC f) {
  R_RegisterCCallable("monofit", name, f);
}

extern "C" attribute_visible void R_init_monofit(DllInfo *dll) {
  R_registerRoutines(dll, c_methods, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);

  callable("rtnorm", ROUTINE(&rtnorm));
  callable("rmvnorm", ROUTINE(&rmvnorm));
  callable("rwish", ROUTINE(&rwish));
  callable("quform", ROUTINE(&quform));
  callable("biform", ROUTINE(&biform));
  callable("dmvnorm", ROUTINE(&dmvnorm));
  callable("R_Vector", ROUTINE(&R_Vector));
  callable("R_VectorInit", ROUTINE(&R_VectorInit));
  callable("R_Matrix", ROUTINE(&R_Matrix));
  callable("R_MatrixInit", ROUTINE(&R_MatrixInit));
  callable("R_Data2Matrix", ROUTINE(&R_Data2Matrix));
  callable("R_Data2iMatrix", ROUTINE(&R_Data2iMatrix));
  callable("ProgressBar", ROUTINE(&ProgressBar));
  callable("Rprintvec", ROUTINE(&Rprintvec));
  callable("Rprintmat", ROUTINE(&Rprintmat));
  callable("RprintIvec", ROUTINE(&RprintIvec));
  callable("RprintImat", ROUTINE(&RprintImat));
  callable("RprintVecAsMat", ROUTINE(&RprintVecAsMat));
}
