/*
 *  monofit.h: monofit's native utilities for other packages' C or C++ code.
 *  This header is each utility's contract; the library's sources add only
 *  how it is met (method, order of the draws and sums).
 *
 *  Use: `LinkingTo: monofit` and `Imports: monofit` in DESCRIPTION (with
 *  `import(monofit)` or an importFrom in NAMESPACE, so that monofit is loaded
 *  and its routines registered before the first call), then
 *  `#include <monofit.h>`. Each function below looks its routine up with
 *  R_GetCCallable once, on first use, and keeps the address.
 *
 *  Rules that hold throughout:
 *  - The draws (rtnorm, rmvnorm, rwish) use R's generator but neither load nor
 *    save its state: bracket them with GetRNGstate() and PutRNGstate().
 *  - Nothing checks its arguments: buffers must have the sizes stated.
 *  - Flat matrices hold entry (i, j) of an n-column matrix at i * n + j; an R
 *    matrix (stored column by column) is therefore read transposed. Where only
 *    one triangle is read it is j <= i, i.e. R's upper triangle.
 *  - A row-pointer matrix (double ** or int **) is an array of row addresses;
 *    entry (i, j) is rows[i][j].
 *  - The allocators take their memory from R_alloc: it lives until the call
 *    from R (.Call, .External, .C) that made it returns, and is never freed.
 *    A vector or a view is one R_alloc(count, 8) request, an allocated matrix
 *    two (the row array, then the values); a count of 0 may give NULL.
 *  - The draws and forms allocate nothing: the caller provides every buffer,
 *    and outputs and scratch must not overlap the inputs (except where said).
 */
#ifndef MONOFIT_H
#define MONOFIT_H

#include <R_ext/Rdynload.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* R_GetCCallable gives a DL_FUNC; each wrapper casts it to its own type
 * through void (*)(void), the one function type that compilers let any
 * function pointer be cast to and from without a warning. */
typedef void (*monofit_fn)(void);
static inline monofit_fn monofit_callable(const char *name) {
  return (monofit_fn)R_GetCCallable("monofit", name);
}

/* One draw from N(mean, sd^2) restricted to (lower, upper); an infinite or
 * NaN end is absent, so with no finite end it is R's rnorm(mean, sd). Needs
 * sd > 0 and lower <= upper; equal ends give that value, to rounding, and a
 * negative sd gives NaN (or the one point when lower == upper). Bracket with
 * GetRNGstate/PutRNGstate. */
typedef double (*monofit_rtnorm_fn)(double, double, double, double);
static inline double rtnorm(double mean, double sd, double lower,
                            double upper) {
  static monofit_rtnorm_fn fun = NULL;
  if (fun == NULL) fun = (monofit_rtnorm_fn)monofit_callable("rtnorm");
  return fun(mean, sd, lower, upper);
}

/* One vector out = mean + L z, z drawn as n rnorm(0, 1) in element order, L
 * the lower triangle of the flat n x n `factor` (n * n reals). mean, z and out
 * hold n reals; z receives the draws. Bracket with GetRNGstate/PutRNGstate. */
typedef void (*monofit_rmvnorm_fn)(const double *, const double *, int,
                                   double *, double *);
static inline void rmvnorm(const double *mean, const double *factor, int n,
                           double *z, double *out) {
  static monofit_rmvnorm_fn fun = NULL;
  if (fun == NULL) fun = (monofit_rmvnorm_fn)monofit_callable("rmvnorm");
  fun(mean, factor, n, z, out);
}

/* out (n * n reals, symmetric) = the sum of x x' over df vectors x drawn by
 * rmvnorm (mean is not subtracted): a Wishart(df, L L') draw for a zero mean.
 * z and x are scratch of n reals, mean n reals, factor n * n. Note the order:
 * df first, mean sixth. Bracket with GetRNGstate/PutRNGstate. */
typedef void (*monofit_rwish_fn)(int, const double *, int, double *, double *,
                                 const double *, double *);
static inline void rwish(int df, const double *factor, int n, double *z,
                         double *x, const double *mean, double *out) {
  static monofit_rwish_fn fun = NULL;
  if (fun == NULL) fun = (monofit_rwish_fn)monofit_callable("rwish");
  fun(df, factor, n, z, x, mean, out);
}

/* x' A x for x of n reals and a symmetric flat n x n A (n * n reals), of which
 * only the triangle j <= i is read. */
typedef double (*monofit_quform_fn)(const double *, const double *, int);
static inline double quform(const double *x, const double *mat, int n) {
  static monofit_quform_fn fun = NULL;
  if (fun == NULL) fun = (monofit_quform_fn)monofit_callable("quform");
  return fun(x, mat, n);
}

/* x' A y for x, y of n reals and a row-pointer matrix A of at least n rows
 * of n values (every entry read). */
typedef double (*monofit_biform_fn)(const double *, double **, const double *,
                                    int);
static inline double biform(const double *x, double **mat, const double *y,
                            int n) {
  static monofit_biform_fn fun = NULL;
  if (fun == NULL) fun = (monofit_biform_fn)monofit_callable("biform");
  return fun(x, mat, y, n);
}

/* The N(mean, Sigma) density at x (its log when give_log != 0), from the flat
 * precision Sigma^-1 (n * n reals, triangle j <= i read) and logdet = log det
 * Sigma. x, mean: n reals; scratch (n reals, may be x or mean) receives
 * x - mean. */
typedef double (*monofit_dmvnorm_fn)(const double *, const double *,
                                     const double *, int, double, double *,
                                     int);
static inline double dmvnorm(const double *x, const double *mean,
                             const double *prec, int n, double logdet,
                             double *scratch, int give_log) {
  static monofit_dmvnorm_fn fun = NULL;
  if (fun == NULL) fun = (monofit_dmvnorm_fn)monofit_callable("dmvnorm");
  return fun(x, mean, prec, n, logdet, scratch, give_log);
}

/* n reals in R_alloc memory, not initialised. */
typedef double *(*monofit_R_Vector_fn)(int);
static inline double *R_Vector(int n) {
  static monofit_R_Vector_fn fun = NULL;
  if (fun == NULL) fun = (monofit_R_Vector_fn)monofit_callable("R_Vector");
  return fun(n);
}

/* n reals in R_alloc memory, each set to value. */
typedef double *(*monofit_R_VectorInit_fn)(int, double);
static inline double *R_VectorInit(int n, double value) {
  static monofit_R_VectorInit_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_R_VectorInit_fn)monofit_callable("R_VectorInit");
  return fun(n, value);
}

/* An nrow x ncol row-pointer matrix of reals in R_alloc memory, values in one
 * gap-free block (rows[0] is also the flat matrix), not initialised. Needs
 * nrow >= 0 and ncol >= 0, nrow * ncol within int; with no row the empty row
 * array is returned (it may be NULL) and holds nothing. */
typedef double **(*monofit_R_Matrix_fn)(int, int);
static inline double **R_Matrix(int nrow, int ncol) {
  static monofit_R_Matrix_fn fun = NULL;
  if (fun == NULL) fun = (monofit_R_Matrix_fn)monofit_callable("R_Matrix");
  return fun(nrow, ncol);
}

/* As R_Matrix, every value set to value. */
typedef double **(*monofit_R_MatrixInit_fn)(int, int, double);
static inline double **R_MatrixInit(int nrow, int ncol, double value) {
  static monofit_R_MatrixInit_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_R_MatrixInit_fn)monofit_callable("R_MatrixInit");
  return fun(nrow, ncol, value);
}

/* Rows over data (nrow * ncol reals) without copying: rows[i] = data + i *
 * ncol. Only the row array is R_alloc memory; data must stay in place while
 * the view is used. */
typedef double **(*monofit_R_Data2Matrix_fn)(double *, int, int);
static inline double **R_Data2Matrix(double *data, int nrow, int ncol) {
  static monofit_R_Data2Matrix_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_R_Data2Matrix_fn)monofit_callable("R_Data2Matrix");
  return fun(data, nrow, ncol);
}

/* As R_Data2Matrix for integers: rows[i] = data + i * ncol. */
typedef int **(*monofit_R_Data2iMatrix_fn)(int *, int, int);
static inline int **R_Data2iMatrix(int *data, int nrow, int ncol) {
  static monofit_R_Data2iMatrix_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_R_Data2iMatrix_fn)monofit_callable("R_Data2iMatrix");
  return fun(data, nrow, ncol);
}

/* Redraws "\r|", 50 columns of stars and spaces, "| ", percent (3 columns,
 * right-aligned) and "%" on the console, no newline. Stars are
 * current * 50 / total and percent current * 100 / total, each truncated
 * toward zero and formed without overflow. Meaningful for
 * 0 <= current <= total; a total of 0 draws the empty bar at 0 %. */
typedef void (*monofit_ProgressBar_fn)(int, int);
static inline void ProgressBar(int current, int total) {
  static monofit_ProgressBar_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_ProgressBar_fn)monofit_callable("ProgressBar");
  fun(current, total);
}

/* Prints title (unless NULL), then values[0 .. length-1] one "%f" a line,
 * then an empty line. */
typedef void (*monofit_Rprintvec_fn)(const char *, const double *, int);
static inline void Rprintvec(const char *title, const double *values,
                             int length) {
  static monofit_Rprintvec_fn fun = NULL;
  if (fun == NULL) fun = (monofit_Rprintvec_fn)monofit_callable("Rprintvec");
  fun(title, values, length);
}

/* As Rprintvec for integers ("%i"). */
typedef void (*monofit_RprintIvec_fn)(const char *, const int *, int);
static inline void RprintIvec(const char *title, const int *values,
                              int length) {
  static monofit_RprintIvec_fn fun = NULL;
  if (fun == NULL) fun = (monofit_RprintIvec_fn)monofit_callable("RprintIvec");
  fun(title, values, length);
}

/* Prints title (unless NULL), one line per row of the row-pointer matrix
 * ("%f " per value), then an empty line. */
typedef void (*monofit_Rprintmat_fn)(const char *, double **, int, int);
static inline void Rprintmat(const char *title, double **rows, int nrow,
                             int ncol) {
  static monofit_Rprintmat_fn fun = NULL;
  if (fun == NULL) fun = (monofit_Rprintmat_fn)monofit_callable("Rprintmat");
  fun(title, rows, nrow, ncol);
}

/* As Rprintmat for a row-pointer matrix of integers ("%i "). */
typedef void (*monofit_RprintImat_fn)(const char *, int **, int, int);
static inline void RprintImat(const char *title, int **rows, int nrow,
                              int ncol) {
  static monofit_RprintImat_fn fun = NULL;
  if (fun == NULL) fun = (monofit_RprintImat_fn)monofit_callable("RprintImat");
  fun(title, rows, nrow, ncol);
}

/* As Rprintmat for a flat nrow x ncol block of nrow * ncol reals. */
typedef void (*monofit_RprintVecAsMat_fn)(const char *, const double *, int,
                                          int);
static inline void RprintVecAsMat(const char *title, const double *values,
                                  int nrow, int ncol) {
  static monofit_RprintVecAsMat_fn fun = NULL;
  if (fun == NULL)
    fun = (monofit_RprintVecAsMat_fn)monofit_callable("RprintVecAsMat");
  fun(title, values, nrow, ncol);
}

#ifdef __cplusplus
}
#endif

#endif
