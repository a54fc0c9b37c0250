/*
 *  console: the progress bar and the printers of vectors and matrices.
 *
 *  All text goes through Rprintf, one call per value (one per star of the
 *  bar); nothing asks for a flush.
 */
#ifndef MONOFIT_CONSOLE_H
#define MONOFIT_CONSOLE_H

#include <R_ext/Visibility.h>

/* The library's exported names (the shared object hides the rest). */
extern "C" {
attribute_visible void ProgressBar(int current, int total);

attribute_visible void Rprintvec(const char *title, const double *values,
                                 int length);
attribute_visible void RprintIvec(const char *title, const int *values,
                                  int length);
attribute_visible void Rprintmat(const char *title, double **rows, int nrow,
                                 int ncol);
attribute_visible void RprintImat(const char *title, int **rows, int nrow,
                                  int ncol);
attribute_visible void RprintVecAsMat(const char *title, const double *values,
                                      int nrow, int ncol);
}

#endif
