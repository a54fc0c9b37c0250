/*
 *  arrays: real vectors and row-pointer matrices in R's transient memory.
 *  Each function's contract is in inst/include/monofit.h, the header that
 *  callers include.
 */
#ifndef MONOFIT_ARRAYS_H
#define MONOFIT_ARRAYS_H

extern "C" {
double *R_Vector(int n);
double *R_VectorInit(int n, double value);
double **R_Matrix(int nrow, int ncol);
double **R_MatrixInit(int nrow, int ncol, double value);
double **R_Data2Matrix(double *data, int nrow, int ncol);
int **R_Data2iMatrix(int *data, int nrow, int ncol);
}

#endif
