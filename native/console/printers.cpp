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

/* One value and what follows it, in one Rprintf. */
static void put(double v, const char *end) { Rprintf("%f%s", v, end); }
static void put(int v, const char *end) { Rprintf("%i%s", v, end); }

/* The title line, one value per line, then the empty line. */
template <class T>
static void print_column(const char *title, const T *values, int length) {
  title_line(title);
  for (int i = 0; i < length; i++) put(values[i], "\n");
  Rprintf("\n");
}

/* The title line, each row's values followed by a space and then a new
 * line, then the empty line; row(r) gives row r. */
template <class T, class Row>
static void print_rows(const char *title, int nrow, int ncol, Row row) {
  title_line(title);
  for (int r = 0; r < nrow; r++) {
    const T *values = row(r);
    for (int c = 0; c < ncol; c++) put(values[c], " ");
    Rprintf("\n");
  }
  Rprintf("\n");
}

extern "C" void Rprintvec(const char *title, const double *values, int length) {
  print_column(title, values, length);
}

extern "C" void RprintIvec(const char *title, const int *values, int length) {
  print_column(title, values, length);
}

extern "C" void Rprintmat(const char *title, double **rows, int nrow,
                          int ncol) {
  print_rows<double>(title, nrow, ncol, [rows](int r) { return rows[r]; });
}

extern "C" void RprintImat(const char *title, int **rows, int nrow, int ncol) {
  print_rows<int>(title, nrow, ncol, [rows](int r) { return rows[r]; });
}

extern "C" void RprintVecAsMat(const char *title, const double *values,
                               int nrow, int ncol) {
  print_rows<double>(title, nrow, ncol, [values, ncol](int r) {
    return values + static_cast<std::ptrdiff_t>(r) * ncol;
  });
}
