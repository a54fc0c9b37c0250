/*
 *  arrays: real vectors and row-pointer matrices in R's transient memory.
 *  Each function's contract is in inst/include/monofit.h, the header that
 *  callers include.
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
