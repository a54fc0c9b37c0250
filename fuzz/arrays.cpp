/*
 *  The allocators and row views over small non-negative counts (the library
 *  trusts its callers for sizes): vectors of 0 to 255 reals, matrices and
 *  views of 0 to 40 rows and columns, any fill value.
 *
 *  Every value of every result is written and read back through the
 *  returned addresses, so ASan reports a block that is too short (R hands
 *  out blocks above 128 bytes from malloc, which ASan guards). The layout is
 *  checked too: allocated rows follow each other without gaps, view rows
 *  point into the caller's block, initialised values carry the fill's bits.
 */
#include "arrays/arrays.h"

#include <cstdint>
#include <vector>

#include "harness.h"

static void fill_rows(double **rows, int nrow, int ncol) {
  for (int i = 0; i < nrow; i++)
    for (int j = 0; j < ncol; j++) rows[i][j] = i * 64 + j;
  for (int i = 0; i < nrow; i++)
    for (int j = 0; j < ncol; j++)
      expect(rows[i][j] == i * 64 + j, "matrix values overlap");
}

static void check_layout(double **rows, const double *start, int nrow,
                         int ncol) {
  for (int i = 0; i < nrow; i++)
    expect(rows[i] == start + static_cast<std::ptrdiff_t>(i) * ncol,
           "row address");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in = input_of(data, size);
  int n = input_count(&in, 0, 255);
  int nrow = input_count(&in, 0, 40);
  int ncol = input_count(&in, 0, 40);
  double value = input_real(&in);
  const void *vmax = r_begin(&in);

  double *v = R_Vector(n);
  for (int i = 0; i < n; i++) v[i] = i;
  for (int i = 0; i < n; i++) expect(v[i] == i, "vector values overlap");

  v = R_VectorInit(n, value);
  for (int i = 0; i < n; i++)
    expect(same_bits(&v[i], &value, 1), "R_VectorInit");

  double **m = R_Matrix(nrow, ncol);
  if (nrow > 0) check_layout(m, m[0], nrow, ncol);
  fill_rows(m, nrow, ncol);

  m = R_MatrixInit(nrow, ncol, value);
  if (nrow > 0) check_layout(m, m[0], nrow, ncol);
  for (int i = 0; i < nrow; i++)
    for (int j = 0; j < ncol; j++)
      expect(same_bits(&m[i][j], &value, 1), "R_MatrixInit");
  fill_rows(m, nrow, ncol);

  std::vector<double> block(nrow * ncol);
  double **view = R_Data2Matrix(block.data(), nrow, ncol);
  check_layout(view, block.data(), nrow, ncol);
  fill_rows(view, nrow, ncol);

  std::vector<int> iblock(nrow * ncol);
  int **iview = R_Data2iMatrix(iblock.data(), nrow, ncol);
  for (int i = 0; i < nrow; i++) {
    expect(iview[i] == iblock.data() + static_cast<std::ptrdiff_t>(i) * ncol,
           "int row address");
    for (int j = 0; j < ncol; j++) iview[i][j] = i;
  }
  for (int p = 0; p < nrow * ncol; p++)
    expect(iblock[p] == p / ncol, "int view values");

  r_end(vmax);
  return 0;
}
