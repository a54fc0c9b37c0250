/*
 *  console: the progress bar and the printers of vectors and matrices. Each
 *  function's contract is in inst/include/monofit.h, the header that callers
 *  include.
 */
#ifndef MONOFIT_CONSOLE_H
#define MONOFIT_CONSOLE_H

extern "C" {
void ProgressBar(int current, int total);

void Rprintvec(const char *title, const double *values, int length);
void RprintIvec(const char *title, const int *values, int length);
void Rprintmat(const char *title, double **rows, int nrow, int ncol);
void RprintImat(const char *title, int **rows, int nrow, int ncol);
void RprintVecAsMat(const char *title, const double *values, int nrow,
                    int ncol);
}

#endif
