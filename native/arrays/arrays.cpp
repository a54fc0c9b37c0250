/*
 *  Vectors, allocated matrices and row views in R's transient memory: one
 *  R_alloc request per block, in the order of monofit.h's contract. Counts
 *  are widened with their sign before they reach R_alloc.
 */
#include "arrays/arrays.h"

#include <cstddef>

#include "host/host.h"

static void *alloc8(int count) {
  return R_alloc(static_cast<size_t>(static_cast<std::ptrdiff_t>(count)), 8);
}

/* One request for the row array, one for the gap-free block of values. Row
 * starts are computed at full address width, so only nrow * ncol itself must
 * fit in 32 bits. With no row the row array is empty (R_alloc gives NULL for
 * a count of 0), so nothing is stored and the empty array is returned. */
static double **alloc_rows(int nrow, int ncol) {
  double **rows = static_cast<double **>(alloc8(nrow));
  double *block = static_cast<double *>(alloc8(nrow * ncol));
  if (nrow < 1) return rows;
  rows[0] = block;
  for (int i = 1; i < nrow; i++)
    rows[i] = block + static_cast<std::ptrdiff_t>(i) * ncol;
  return rows;
}

extern "C" double *R_Vector(int n) { return static_cast<double *>(alloc8(n)); }

extern "C" double *R_VectorInit(int n, double value) {
  double *v = static_cast<double *>(alloc8(n));
  for (int i = 0; i < n; i++) v[i] = value;
  return v;
}

extern "C" double **R_Matrix(int nrow, int ncol) {
  return alloc_rows(nrow, ncol);
}

extern "C" double **R_MatrixInit(int nrow, int ncol, double value) {
  double **rows = alloc_rows(nrow, ncol);
  for (int i = 0; i < nrow; i++)
    for (int j = 0; j < ncol; j++) rows[i][j] = value;
  return rows;
}

extern "C" double **R_Data2Matrix(double *data, int nrow, int ncol) {
  double **rows = static_cast<double **>(alloc8(nrow));
  for (int i = 0; i < nrow; i++)
    rows[i] = data + static_cast<std::ptrdiff_t>(i) * ncol;
  return rows;
}

/* The row array of an integer view is requested exactly as for reals: its
 * entries are addresses, 8 bytes each, whatever the values are. */
extern "C" int **R_Data2iMatrix(int *data, int nrow, int ncol) {
  int **rows = static_cast<int **>(alloc8(nrow));
  for (int i = 0; i < nrow; i++)
    rows[i] = data + static_cast<std::ptrdiff_t>(i) * ncol;
  return rows;
}
