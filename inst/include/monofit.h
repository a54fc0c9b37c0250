/*
 *  monofit.h: monofit's native utilities for other packages' C or C++ code.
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
 *  - The allocators take their memory from R_alloc: it lives until the .Call
 *    or .External that made it returns to R, and must not be freed.
 *  - The draws and forms allocate nothing: the caller provides every buffer,
 *    and outputs and scratch must not overlap the inputs (except where said).
 */
#ifndef MONOFIT_H
#define MONOFIT_H

#include <R_ext/Rdynload.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One draw from N(mean, sd^2) restricted to (lower, upper); an infinite or
 * NaN end is absent. Needs sd > 0 and lower <= upper. Bracket with
 * GetRNGstate/PutRNGstate. */
static inline double rtnorm(double mean, double sd, double lower,
                            double upper) {
  static double (*fun)(double, double, double, double) = NULL;
  if (fun == NULL)
    fun = (double (*)(double, double, double, double))R_GetCCallable("monofit",
                                                                     "rtnorm");
  return fun(mean, sd, lower, upper);
}

/* One vector out = mean + L z with z ~ N(0, I_n), L the lower triangle of the
 * flat n x n `factor`. z and out hold n reals, z receives the draws. Bracket
 * with GetRNGstate/PutRNGstate. */
static inline void rmvnorm(const double *mean, const double *factor, int n,
                           double *z, double *out) {
  static void (*fun)(const double *, const double *, int, double *, double *) =
      NULL;
  if (fun == NULL)
    fun = (void (*)(const double *, const double *, int, double *,
                    double *))R_GetCCallable("monofit", "rmvnorm");
  fun(mean, factor, n, z, out);
}

/* out (n x n, symmetric) = sum of x x' over df vectors x drawn by rmvnorm
 * (mean is not subtracted): a Wishart(df, L L') draw for a zero mean. z and
 * x are scratch of n reals. Note the order: df first, mean sixth. Bracket
 * with GetRNGstate/PutRNGstate. */
static inline void rwish(int df, const double *factor, int n, double *z,
                         double *x, const double *mean, double *out) {
  static void (*fun)(int, const double *, int, double *, double *,
                     const double *, double *) = NULL;
  if (fun == NULL)
    fun =
        (void (*)(int, const double *, int, double *, double *, const double *,
                  double *))R_GetCCallable("monofit", "rwish");
  fun(df, factor, n, z, x, mean, out);
}

/* x' A x for a symmetric flat n x n A, reading only its triangle j <= i. */
static inline double quform(const double *x, const double *mat, int n) {
  static double (*fun)(const double *, const double *, int) = NULL;
  if (fun == NULL)
    fun = (double (*)(const double *, const double *, int))R_GetCCallable(
        "monofit", "quform");
  return fun(x, mat, n);
}

/* x' A y for an n x n row-pointer matrix A (every entry read). */
static inline double biform(const double *x, double **mat, const double *y,
                            int n) {
  static double (*fun)(const double *, double **, const double *, int) = NULL;
  if (fun == NULL)
    fun = (double (*)(const double *, double **, const double *,
                      int))R_GetCCallable("monofit", "biform");
  return fun(x, mat, y, n);
}

/* The N(mean, Sigma) density at x (its log when give_log != 0), from the flat
 * precision Sigma^-1 (triangle j <= i read) and logdet = log det Sigma.
 * scratch (n reals, may be x or mean) receives x - mean. */
static inline double dmvnorm(const double *x, const double *mean,
                             const double *prec, int n, double logdet,
                             double *scratch, int give_log) {
  static double (*fun)(const double *, const double *, const double *, int,
                       double, double *, int) = NULL;
  if (fun == NULL)
    fun =
        (double (*)(const double *, const double *, const double *, int, double,
                    double *, int))R_GetCCallable("monofit", "dmvnorm");
  return fun(x, mean, prec, n, logdet, scratch, give_log);
}

/* n reals in R_alloc memory, not initialised. */
static inline double *R_Vector(int n) {
  static double *(*fun)(int) = NULL;
  if (fun == NULL)
    fun = (double *(*)(int))R_GetCCallable("monofit", "R_Vector");
  return fun(n);
}

/* n reals in R_alloc memory, each set to value. */
static inline double *R_VectorInit(int n, double value) {
  static double *(*fun)(int, double) = NULL;
  if (fun == NULL)
    fun = (double *(*)(int, double))R_GetCCallable("monofit", "R_VectorInit");
  return fun(n, value);
}

/* An nrow x ncol row-pointer matrix of reals in R_alloc memory, values in one
 * gap-free block (rows[0] is also the flat matrix), not initialised. Needs
 * nrow >= 1. */
static inline double **R_Matrix(int nrow, int ncol) {
  static double **(*fun)(int, int) = NULL;
  if (fun == NULL)
    fun = (double **(*)(int, int))R_GetCCallable("monofit", "R_Matrix");
  return fun(nrow, ncol);
}

/* As R_Matrix, every value set to value. */
static inline double **R_MatrixInit(int nrow, int ncol, double value) {
  static double **(*fun)(int, int, double) = NULL;
  if (fun == NULL)
    fun = (double **(*)(int, int, double))R_GetCCallable("monofit",
                                                         "R_MatrixInit");
  return fun(nrow, ncol, value);
}

/* Rows over data without copying: rows[i] = data + i * ncol. Only the row
 * array is R_alloc memory; data must stay in place while the view is used. */
static inline double **R_Data2Matrix(double *data, int nrow, int ncol) {
  static double **(*fun)(double *, int, int) = NULL;
  if (fun == NULL)
    fun = (double **(*)(double *, int, int))R_GetCCallable("monofit",
                                                           "R_Data2Matrix");
  return fun(data, nrow, ncol);
}

/* As R_Data2Matrix for integers: rows[i] = data + i * ncol. */
static inline int **R_Data2iMatrix(int *data, int nrow, int ncol) {
  static int **(*fun)(int *, int, int) = NULL;
  if (fun == NULL)
    fun =
        (int **(*)(int *, int, int))R_GetCCallable("monofit", "R_Data2iMatrix");
  return fun(data, nrow, ncol);
}

/* Redraws "\r|", 50 columns of stars and spaces, "| ", percent and "%" on the
 * console, no newline. Meaningful for 0 <= current <= total. */
static inline void ProgressBar(int current, int total) {
  static void (*fun)(int, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(int, int))R_GetCCallable("monofit", "ProgressBar");
  fun(current, total);
}

/* Prints title (unless NULL), then values[0 .. length-1] one "%f" a line,
 * then an empty line. */
static inline void Rprintvec(const char *title, const double *values,
                             int length) {
  static void (*fun)(const char *, const double *, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(const char *, const double *, int))R_GetCCallable(
        "monofit", "Rprintvec");
  fun(title, values, length);
}

/* As Rprintvec for integers ("%i"). */
static inline void RprintIvec(const char *title, const int *values,
                              int length) {
  static void (*fun)(const char *, const int *, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(const char *, const int *, int))R_GetCCallable(
        "monofit", "RprintIvec");
  fun(title, values, length);
}

/* Prints title (unless NULL), one line per row of the row-pointer matrix
 * ("%f " per value), then an empty line. */
static inline void Rprintmat(const char *title, double **rows, int nrow,
                             int ncol) {
  static void (*fun)(const char *, double **, int, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(const char *, double **, int, int))R_GetCCallable(
        "monofit", "Rprintmat");
  fun(title, rows, nrow, ncol);
}

/* As Rprintmat for a row-pointer matrix of integers ("%i "). */
static inline void RprintImat(const char *title, int **rows, int nrow,
                              int ncol) {
  static void (*fun)(const char *, int **, int, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(const char *, int **, int, int))R_GetCCallable(
        "monofit", "RprintImat");
  fun(title, rows, nrow, ncol);
}

/* As Rprintmat for a flat nrow x ncol block of nrow * ncol reals. */
static inline void RprintVecAsMat(const char *title, const double *values,
                                  int nrow, int ncol) {
  static void (*fun)(const char *, const double *, int, int) = NULL;
  if (fun == NULL)
    fun = (void (*)(const char *, const double *, int, int))R_GetCCallable(
        "monofit", "RprintVecAsMat");
  fun(title, values, nrow, ncol);
}

#ifdef __cplusplus
}
#endif

#endif
