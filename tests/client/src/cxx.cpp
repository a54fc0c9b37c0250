// The header seen from C++: the same wrappers, compiled as C++.
#include <R.h>
#include <Rinternals.h>
#include <monofit.h>

// Two entry points unpack R values into plain C arguments for monofit's rtnorm and quform;
// cxx_rtnorm draws between GetRNGstate and PutRNGstate so that R's seed is read first and saved
// afterwards.
extern "C" SEXP cxx_rtnorm(SEXP n, SEXP mean, SEXP sd, SEXP lower, SEXP upper) {
  int len = Rf_asInteger(n);
  SEXP res = PROTECT(Rf_allocVector(REALSXP, len));
  double *out = REAL(res);
  GetRNGstate();
  for (int i = 0; i < len; i++) {
    out[i] = rtnorm(Rf_asReal(mean), Rf_asReal(sd), Rf_asReal(lower),
                    Rf_asReal(upper));
  }
  PutRNGstate();
  UNPROTECT(1);
  return res;
}

extern "C" SEXP cxx_quform(SEXP x, SEXP mat, SEXP n) {
  return Rf_ScalarReal(quform(REAL(x), REAL(mat), Rf_asInteger(n)));
}
