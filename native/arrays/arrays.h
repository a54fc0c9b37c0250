/*
 *  arrays: real vectors and row-pointer matrices in R's transient memory.
 *
 *  A row-pointer matrix is an array of nrow row addresses (8 bytes each);
 *  entry (i, j) is value j of row i. An allocated matrix keeps its values in
 *  one gap-free block, so its row 0 is also a flat matrix of the same values.
 *  A view points its rows into the caller's block and copies nothing.
 *
 *  Every block comes from one R_alloc(count, 8) request and lives until the
 *  current call from R returns; nothing here is freed or checked.
 */
#ifndef MONOFIT_ARRAYS_H
#define MONOFIT_ARRAYS_H

#include <R_ext/Visibility.h>

/* The library's exported names (the shared object hides the rest). */
extern "C" {
attribute_visible double *R_Vector(int n);
attribute_visible double *R_VectorInit(int n, double value);
attribute_visible double **R_Matrix(int nrow, int ncol);
attribute_visible double **R_MatrixInit(int nrow, int ncol, double value);
attribute_visible double **R_Data2Matrix(double *data, int nrow, int ncol);
attribute_visible int **R_Data2iMatrix(int *data, int nrow, int ncol);
}

#endif
