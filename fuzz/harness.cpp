/*
 *  Embedded R for the fuzz targets, and the input reader.
 *
 *  R starts once, in LLVMFuzzerInitialize, as "R --vanilla --silent
 *  --no-save", without its signal handlers, so that the sanitizers' and
 *  libFuzzer's own (its -timeout alarm among them) stay in place, and
 *  without its C stack check, which no call here needs: none goes back
 *  into R's evaluator but set.seed.
 */
#include "harness.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#define CSTACK_DEFNS
#include <R.h>
#include <Rembedded.h>
#include <Rinterface.h>
#include <Rinternals.h>

#ifndef MONOFIT_R_HOME
#error "build with -DMONOFIT_R_HOME=\"$(R RHOME)\""
#endif

static SEXP
    set_seed_call;  // set.seed(<seed>), its argument rewritten per input

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("R_HOME", MONOFIT_R_HOME, 0);
  R_SignalHandlers = 0;
  char *argv[] = {const_cast<char *>("R"), const_cast<char *>("--vanilla"),
                  const_cast<char *>("--silent"),
                  const_cast<char *>("--no-save")};
  Rf_initEmbeddedR(4, argv);
  R_CStackLimit = static_cast<uintptr_t>(-1);
  SEXP seed = PROTECT(Rf_ScalarInteger(0));
  set_seed_call = Rf_lang2(Rf_install("set.seed"), seed);
  R_PreserveObject(set_seed_call);
  UNPROTECT(1);
  return 0;
}

Input input_of(const uint8_t *data, size_t size) { return {data, size, 0}; }

static uint8_t next_byte(Input *in) {
  return in->pos < in->size ? in->data[in->pos++] : 0;
}

int input_count(Input *in, int lo, int hi) {
  return lo + next_byte(in) % (hi - lo + 1);
}

static const double inf = std::numeric_limits<double>::infinity();
static const double nan_ = std::numeric_limits<double>::quiet_NaN();

/* 1.4e154 and above: x * x overflows. Near 37.5 the normal density and
 * tail reach the bottom of the double range. */
static const double special[32] = {
    0.0,    -0.0,    1.0,    -1.0,    0.5,      -0.5,    2.0,      4.0,
    1e-300, -1e-300, 5e-324, -5e-324, DBL_MIN,  DBL_MAX, -DBL_MAX, 1e8,
    -1e8,   1e10,    1e154,  1.4e154, -1.4e154, 1e200,   1e300,    -1e300,
    1e308,  inf,     -inf,   nan_,    -nan_,    1e-8,    37.5,     -37.5};

double input_real(Input *in) {
  uint8_t tag = next_byte(in);
  if (tag < 64) return special[tag % 32];
  if (tag < 160) return (tag - 112) / 8.0;
  uint8_t raw[8];
  for (uint8_t &b : raw) b = next_byte(in);
  double x;
  std::memcpy(&x, raw, sizeof x);
  return x;
}

const void *r_begin(Input *in) {
  int seed = next_byte(in);
  seed = seed * 256 + next_byte(in);
  INTEGER(CADR(set_seed_call))[0] = seed;
  int failed = 0;
  R_tryEvalSilent(set_seed_call, R_GlobalEnv, &failed);
  expect(!failed, "set.seed failed");
  GetRNGstate();
  return vmaxget();
}

void r_end(const void *vmax) {
  PutRNGstate();
  vmaxset(vmax);
}

void expect(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

bool same_bits(const double *a, const double *b, std::ptrdiff_t n) {
  return n <= 0 || std::memcmp(a, b, sizeof(double) * n) == 0;
}

Reals input_reals(Input *in, int count) {
  Reals v(count);
  for (double &e : v) e = input_real(in);
  return v;
}
