/*
 *  Rprintvec, RprintIvec, Rprintmat, RprintImat, RprintVecAsMat: one shape
 *  for all five, the title line, the values, then the empty line. One
 *  Rprintf per value and no field widths; nothing asks for a flush.
 */
#include <cstddef>

#include "console/console.h"
#include "host/host.h"

static void title_line(const char *title) {
  if (title) Rprintf("%s\n", title);
}

extern "C" void Rprintvec(const char *title, const double *values,
                          int length) {
  title_line(title);
  for (int i = 0; i < length; i++) Rprintf("%f\n", values[i]);
  Rprintf("\n");
}

extern "C" void RprintIvec(const char *title, const int *values, int length) {
  title_line(title);
  for (int i = 0; i < length; i++) Rprintf("%i\n", values[i]);
  Rprintf("\n");
}

extern "C" void Rprintmat(const char *title, double **rows, int nrow,
                          int ncol) {
  title_line(title);
  for (int r = 0; r < nrow; r++) {
    for (int c = 0; c < ncol; c++) Rprintf("%f ", rows[r][c]);
    Rprintf("\n");
  }
  Rprintf("\n");
}

extern "C" void RprintImat(const char *title, int **rows, int nrow,
                           int ncol) {
  title_line(title);
  for (int r = 0; r < nrow; r++) {
    for (int c = 0; c < ncol; c++) Rprintf("%i ", rows[r][c]);
    Rprintf("\n");
  }
  Rprintf("\n");
}

extern "C" void RprintVecAsMat(const char *title, const double *values,
                               int nrow, int ncol) {
  title_line(title);
  for (int r = 0; r < nrow; r++) {
    const double *row = values + static_cast<std::ptrdiff_t>(r) * ncol;
    for (int c = 0; c < ncol; c++) Rprintf("%f ", row[c]);
    Rprintf("\n");
  }
  Rprintf("\n");
}
