/*
 *  .Call wrappers around monofit's native utilities, reached through the
 *  installed <monofit.h> exactly as another package reaches them.
 *
 *  The wrappers copy every buffer a utility writes and return the copies, so
 *  that R sees what was written (and what was not). The draws are bracketed
 *  with GetRNGstate/PutRNGstate, as the header asks of every caller.
 *
 *  The allocator wrappers also report the R_alloc requests a call made: R
 *  keeps its transient blocks on a stack linked through their attribute
 *  fields, whose top vmaxget() returns, so the blocks pushed during a call
 *  are those met walking from the new top down to the old one. A request for
 *  0 bytes pushes nothing and is not seen.
 */
#include <R.h>
#include <Rinternals.h>
#include <monofit.h>
#include <stdint.h>

/* The R_alloc blocks pushed since `before`, oldest first: their sizes in
 * bytes and their addresses. NULL if the walk does not reach `before`. */
static SEXP requests_since(void *before, SEXP *addresses) {
  const int limit = 64;
  SEXP found[64];
  int count = 0;
  SEXP s = (SEXP)vmaxget();
  while (s != (SEXP)before && s != R_NilValue && count < limit) {
    found[count++] = s;
    s = ATTRIB(s);
  }
  if (s != (SEXP)before) return R_NilValue;
  SEXP bytes = PROTECT(allocVector(REALSXP, count));
  SEXP addr = PROTECT(allocVector(REALSXP, count));
  for (int k = 0; k < count; k++) {
    SEXP b = found[count - 1 - k];
    /* R_alloc asks for a raw vector one byte longer than the request, or for
     * a real vector when the request is past the range of int lengths. */
    double size = TYPEOF(b) == RAWSXP ? (double)(XLENGTH(b) - 1)
                                      : 8.0 * (double)XLENGTH(b);
    REAL(bytes)[k] = size;
    void *data = TYPEOF(b) == RAWSXP ? (void *)RAW(b) : (void *)REAL(b);
    REAL(addr)[k] = (double)(uintptr_t)data;
  }
  *addresses = addr;
  UNPROTECT(2);
  return bytes;
}

/* Which request (1-based, 0 for none) handed out the block at p. */
static int request_of(SEXP addresses, const void *p) {
  if (addresses == R_NilValue) return NA_INTEGER;
  for (int k = 0; k < LENGTH(addresses); k++)
    if (REAL(addresses)[k] == (double)(uintptr_t)p) return k + 1;
  return 0;
}

static double byte_offset(const void *p, const void *from) {
  return (double)((intptr_t)(uintptr_t)p - (intptr_t)(uintptr_t)from);
}

static SEXP named_list(int n, const char **names, SEXP *values) {
  SEXP res = PROTECT(allocVector(VECSXP, n));
  SEXP nms = PROTECT(allocVector(STRSXP, n));
  for (int k = 0; k < n; k++) {
    SET_VECTOR_ELT(res, k, values[k]);
    SET_STRING_ELT(nms, k, mkChar(names[k]));
  }
  setAttrib(res, R_NamesSymbol, nms);
  UNPROTECT(2);
  return res;
}

static const char *title_of(SEXP title) {
  return isNull(title) ? NULL : CHAR(STRING_ELT(title, 0));
}

/* ---- variates ---------------------------------------------------------- */

SEXP c_rtnorm(SEXP n, SEXP mean, SEXP sd, SEXP lower, SEXP upper) {
  int len = asInteger(n);
  SEXP res = PROTECT(allocVector(REALSXP, len));
  double *draws = REAL(res);
  GetRNGstate();
  for (int i = 0; i < len; i++)
    draws[i] = rtnorm(asReal(mean), asReal(sd), asReal(lower), asReal(upper));
  PutRNGstate();
  UNPROTECT(1);
  return res;
}

SEXP c_rmvnorm(SEXP mean, SEXP factor, SEXP n, SEXP z, SEXP out) {
  SEXP vals[2];
  vals[0] = PROTECT(duplicate(z));
  vals[1] = PROTECT(duplicate(out));
  GetRNGstate();
  rmvnorm(REAL(mean), REAL(factor), asInteger(n), REAL(vals[0]), REAL(vals[1]));
  PutRNGstate();
  const char *names[] = {"z", "out"};
  SEXP res = named_list(2, names, vals);
  UNPROTECT(2);
  return res;
}

SEXP c_rwish(SEXP df, SEXP factor, SEXP n, SEXP z, SEXP x, SEXP mean,
             SEXP out) {
  SEXP vals[3];
  vals[0] = PROTECT(duplicate(z));
  vals[1] = PROTECT(duplicate(x));
  vals[2] = PROTECT(duplicate(out));
  GetRNGstate();
  rwish(asInteger(df), REAL(factor), asInteger(n), REAL(vals[0]), REAL(vals[1]),
        REAL(mean), REAL(vals[2]));
  PutRNGstate();
  const char *names[] = {"z", "x", "out"};
  SEXP res = named_list(3, names, vals);
  UNPROTECT(3);
  return res;
}

/* ---- forms and density ------------------------------------------------- */

SEXP c_quform(SEXP x, SEXP mat, SEXP n) {
  return ScalarReal(quform(REAL(x), REAL(mat), asInteger(n)));
}

/* mat holds the n x n matrix row after row; it is seen through a row view
 * (of no row when n <= 0: the allocators take no negative count). */
SEXP c_biform(SEXP x, SEXP mat, SEXP y, SEXP n) {
  int len = asInteger(n);
  double **rows = R_Data2Matrix(REAL(mat), len > 0 ? len : 0, len);
  return ScalarReal(biform(REAL(x), rows, REAL(y), len));
}

/* alias: 0, scratch is its own block; 1, scratch is x; 2, scratch is mean. */
SEXP c_dmvnorm(SEXP x, SEXP mean, SEXP prec, SEXP n, SEXP logdet, SEXP scratch,
               SEXP give_log, SEXP alias) {
  SEXP vals[4];
  vals[1] = PROTECT(duplicate(x));
  vals[2] = PROTECT(duplicate(mean));
  vals[3] = PROTECT(duplicate(scratch));
  int a = asInteger(alias);
  double *s = a == 1 ? REAL(vals[1]) : a == 2 ? REAL(vals[2]) : REAL(vals[3]);
  double d = dmvnorm(REAL(vals[1]), REAL(vals[2]), REAL(prec), asInteger(n),
                     asReal(logdet), s, asInteger(give_log));
  vals[0] = PROTECT(ScalarReal(d));
  const char *names[] = {"value", "x", "mean", "scratch"};
  SEXP res = named_list(4, names, vals);
  UNPROTECT(4);
  return res;
}

/* ---- allocators and views ---------------------------------------------- */

/* The first call of each wrapper looks its routine up; do that before any
 * requests are counted. */
static void look_up_allocators(void) {
  double d = 0;
  int i = 0;
  R_Vector(0);
  R_VectorInit(0, 0);
  R_Matrix(1, 0);
  R_MatrixInit(1, 0, 0);
  R_Data2Matrix(&d, 0, 0);
  R_Data2iMatrix(&i, 0, 0);
}

/* The request walk on a request made here, R_alloc(3, 8): the tests count
 * on the walk only where it reports that request and its block. */
SEXP c_alloc_probe(void) {
  void *before = vmaxget();
  char *p = R_alloc(3, 8);
  SEXP addr = R_NilValue;
  SEXP vals[2];
  vals[0] = PROTECT(requests_since(before, &addr));
  PROTECT(addr);
  vals[1] = PROTECT(ScalarInteger(request_of(addr, p)));
  const char *names[] = {"requests", "result_request"};
  SEXP res = named_list(2, names, vals);
  UNPROTECT(3);
  return res;
}

/* R_Vector (init 0) or R_VectorInit (init 1). R_Vector's entries are written
 * with 0.5, 1.5, ... before they are read back, to show n usable reals. */
SEXP c_vector(SEXP n, SEXP value, SEXP init) {
  int len = asInteger(n);
  look_up_allocators();
  void *before = vmaxget();
  double *v =
      asInteger(init) ? R_VectorInit(len, asReal(value)) : R_Vector(len);
  SEXP addr = R_NilValue;
  SEXP vals[3];
  vals[0] = PROTECT(requests_since(before, &addr));
  PROTECT(addr);
  vals[1] = PROTECT(ScalarInteger(request_of(addr, v)));
  vals[2] = PROTECT(allocVector(REALSXP, len));
  if (!asInteger(init))
    for (int k = 0; k < len; k++) v[k] = k + 0.5;
  for (int k = 0; k < len; k++) REAL(vals[2])[k] = v[k];
  const char *names[] = {"requests", "result_request", "values"};
  SEXP res = named_list(3, names, vals);
  UNPROTECT(4);
  return res;
}

/* R_Matrix (init 0) or R_MatrixInit (init 1). R_Matrix's values
 * are written through the rows with i * ncol + j before anything is read.
 * Returned: the requests, which request gave the row array and which the
 * block, each row's start in bytes from row 0's, the values read through the
 * rows (an R matrix) and the block read flat from row 0's start. */
SEXP c_matrix(SEXP nrow, SEXP ncol, SEXP value, SEXP init) {
  int nr = asInteger(nrow), nc = asInteger(ncol);
  look_up_allocators();
  void *before = vmaxget();
  double **rows =
      asInteger(init) ? R_MatrixInit(nr, nc, asReal(value)) : R_Matrix(nr, nc);
  SEXP addr = R_NilValue;
  SEXP vals[6];
  vals[0] = PROTECT(requests_since(before, &addr));
  PROTECT(addr);
  vals[1] = PROTECT(ScalarInteger(request_of(addr, rows)));
  if (nr < 1) {
    /* No row: the row array is empty and nothing may be read from it. */
    vals[2] = PROTECT(ScalarInteger(NA_INTEGER));
    vals[3] = PROTECT(allocVector(REALSXP, 0));
    vals[4] = PROTECT(allocMatrix(REALSXP, 0, nc > 0 ? nc : 0));
    vals[5] = PROTECT(allocVector(REALSXP, 0));
    const char *names[] = {"requests", "rows_request", "block_request",
                           "offsets",  "values",       "block"};
    SEXP res = named_list(6, names, vals);
    UNPROTECT(7);
    return res;
  }
  vals[2] = PROTECT(ScalarInteger(request_of(addr, rows[0])));
  vals[3] = PROTECT(allocVector(REALSXP, nr));
  for (int i = 0; i < nr; i++) REAL(vals[3])[i] = byte_offset(rows[i], rows[0]);
  if (!asInteger(init))
    for (int i = 0; i < nr; i++)
      for (int j = 0; j < nc; j++) rows[i][j] = (double)i * nc + j;
  vals[4] = PROTECT(allocMatrix(REALSXP, nr, nc));
  for (int i = 0; i < nr; i++)
    for (int j = 0; j < nc; j++) REAL(vals[4])[i + j * nr] = rows[i][j];
  vals[5] = PROTECT(allocVector(REALSXP, nr * nc));
  for (int k = 0; k < nr * nc; k++) REAL(vals[5])[k] = rows[0][k];
  const char *names[] = {"requests", "rows_request", "block_request",
                         "offsets",  "values",       "block"};
  SEXP res = named_list(6, names, vals);
  UNPROTECT(7);
  return res;
}

/* R_Data2Matrix (data real) or R_Data2iMatrix (data integer) over a copy of
 * data. Returned: the requests, which request gave the row array, each row's
 * start in bytes from data, the values read through the view (an R matrix),
 * and the copy after `value` was written through the view at row wi, value
 * wj (when wi >= 0). */
SEXP c_view(SEXP data, SEXP nrow, SEXP ncol, SEXP wi, SEXP wj, SEXP value) {
  int nr = asInteger(nrow), nc = asInteger(ncol);
  int is_int = TYPEOF(data) == INTSXP;
  SEXP copy = PROTECT(duplicate(data));
  look_up_allocators();
  void *before = vmaxget();
  double **rrows = NULL;
  int **irows = NULL;
  void *rows;
  void *start = is_int ? (void *)INTEGER(copy) : (void *)REAL(copy);
  if (is_int)
    rows = irows = R_Data2iMatrix(INTEGER(copy), nr, nc);
  else
    rows = rrows = R_Data2Matrix(REAL(copy), nr, nc);
  SEXP addr = R_NilValue;
  SEXP vals[5];
  vals[0] = PROTECT(requests_since(before, &addr));
  PROTECT(addr);
  vals[1] = PROTECT(ScalarInteger(request_of(addr, rows)));
  vals[2] = PROTECT(allocVector(REALSXP, nr > 0 ? nr : 0));
  double *offsets = REAL(vals[2]);
  for (int i = 0; i < nr; i++)
    offsets[i] =
        is_int ? byte_offset(irows[i], start) : byte_offset(rrows[i], start);
  vals[3] = PROTECT(allocMatrix(is_int ? INTSXP : REALSXP, nr, nc));
  for (int i = 0; i < nr; i++)
    for (int j = 0; j < nc; j++) {
      if (is_int)
        INTEGER(vals[3])[i + j * nr] = irows[i][j];
      else
        REAL(vals[3])[i + j * nr] = rrows[i][j];
    }
  int r = asInteger(wi), c = asInteger(wj);
  if (r >= 0) {
    if (is_int)
      irows[r][c] = asInteger(value);
    else
      rrows[r][c] = asReal(value);
  }
  vals[4] = copy;
  const char *names[] = {"requests", "rows_request", "offsets", "values",
                         "data"};
  SEXP res = named_list(5, names, vals);
  UNPROTECT(6);
  return res;
}

/* ---- console ----------------------------------------------------------- */

SEXP c_progress(SEXP current, SEXP total) {
  ProgressBar(asInteger(current), asInteger(total));
  return R_NilValue;
}

/* Rprintvec for reals, RprintIvec for integers. */
SEXP c_printvec(SEXP title, SEXP values, SEXP length) {
  if (TYPEOF(values) == INTSXP)
    RprintIvec(title_of(title), INTEGER(values), asInteger(length));
  else
    Rprintvec(title_of(title), REAL(values), asInteger(length));
  return R_NilValue;
}

/* values holds the matrix row after row. flat 1: RprintVecAsMat on the block
 * itself; otherwise Rprintmat (reals) or RprintImat (integers) on a row array
 * built here, independently of monofit's views. With reverse 1 the row array
 * lists the rows of the block last first, so that a printer that walked the
 * block instead of the row addresses would show. */
SEXP c_printmat(SEXP title, SEXP values, SEXP nrow, SEXP ncol, SEXP flat,
                SEXP reverse) {
  int nr = asInteger(nrow), nc = asInteger(ncol), rev = asInteger(reverse);
  const char *t = title_of(title);
  if (asInteger(flat)) {
    RprintVecAsMat(t, REAL(values), nr, nc);
    return R_NilValue;
  }
  int step = nc > 0 ? nc : 0, count = nr > 0 ? nr : 0;
  if (TYPEOF(values) == INTSXP) {
    int **rows = (int **)R_alloc(count + 1, sizeof(int *));
    for (int i = 0; i < count; i++)
      rows[i] = INTEGER(values) + (rev ? count - 1 - i : i) * step;
    RprintImat(t, rows, nr, nc);
  } else {
    double **rows = (double **)R_alloc(count + 1, sizeof(double *));
    for (int i = 0; i < count; i++)
      rows[i] = REAL(values) + (rev ? count - 1 - i : i) * step;
    Rprintmat(t, rows, nr, nc);
  }
  return R_NilValue;
}

/* ---- registration ------------------------------------------------------ */

SEXP cxx_rtnorm(SEXP n, SEXP mean, SEXP sd, SEXP lower, SEXP upper);
SEXP cxx_quform(SEXP x, SEXP mat, SEXP n);

/* Through void (*)(void), as in the header, so that -Wextra stays quiet. */
#define CALLDEF(name, f, n) \
  { name, (DL_FUNC)(void (*)(void)) & f, n }

static const R_CallMethodDef call_methods[] = {
    CALLDEF("rtnorm", c_rtnorm, 5),
    CALLDEF("rtnorm_cxx", cxx_rtnorm, 5),
    CALLDEF("rmvnorm", c_rmvnorm, 5),
    CALLDEF("rwish", c_rwish, 7),
    CALLDEF("quform", c_quform, 3),
    CALLDEF("quform_cxx", cxx_quform, 3),
    CALLDEF("biform", c_biform, 4),
    CALLDEF("dmvnorm", c_dmvnorm, 8),
    CALLDEF("alloc_probe", c_alloc_probe, 0),
    CALLDEF("vector", c_vector, 3),
    CALLDEF("matrix", c_matrix, 4),
    CALLDEF("view", c_view, 6),
    CALLDEF("progress", c_progress, 2),
    CALLDEF("printvec", c_printvec, 3),
    CALLDEF("printmat", c_printmat, 6),
    {NULL, NULL, 0}};

void R_init_monofitclient(DllInfo *dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
