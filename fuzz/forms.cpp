/*
 *  quform, biform and dmvnorm over arbitrary doubles, for n from -2 to 8.
 *
 *  Each array is a heap block of exactly the size the function may read
 *  (n reals, n * n reals, n rows of n reals), so ASan reports any read
 *  beyond it. The inputs must come back unchanged, and dmvnorm's scratch
 *  must hold x - mean, also when scratch is the block of x or of mean.
 */
#include <cstdint>
#include <vector>

#include "harness.h"
#include "variates/variates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in = input_of(data, size);
  int n = input_count(&in, -2, 8);
  int alias = input_count(&in, 0, 2);  // scratch: its own, x's or mean's block
  int give_log = input_count(&in, -2, 2);
  double logdet = input_real(&in);
  int k = n > 0 ? n : 0;
  Reals x = input_reals(&in, k), y = input_reals(&in, k),
        mean = input_reals(&in, k);
  Reals mat = input_reals(&in, k * k);
  std::vector<Reals> rows(k);
  std::vector<double *> row_ptr(k);
  for (int i = 0; i < k; i++) {
    rows[i] = input_reals(&in, k);
    row_ptr[i] = rows[i].data();
  }
  const Reals x0 = x, y0 = y, mean0 = mean, mat0 = mat;
  const std::vector<Reals> rows0 = rows;

  volatile double q = quform(x.data(), mat.data(), n);
  volatile double b = biform(x.data(), row_ptr.data(), y.data(), n);
  (void)q;
  (void)b;

  Reals own(k), centred(k);
  for (int i = 0; i < k; i++) centred[i] = x[i] - mean[i];
  double *scratch = alias == 0   ? own.data()
                    : alias == 1 ? x.data()
                                 : mean.data();
  volatile double d =
      dmvnorm(x.data(), mean.data(), mat.data(), n, logdet, scratch, give_log);
  (void)d;

  expect(same_bits(scratch, centred.data(), k), "scratch is not x - mean");
  if (alias != 1) expect(same_bits(x.data(), x0.data(), k), "x changed");
  if (alias != 2)
    expect(same_bits(mean.data(), mean0.data(), k), "mean changed");
  expect(same_bits(y.data(), y0.data(), k), "y changed");
  expect(same_bits(mat.data(), mat0.data(), static_cast<std::ptrdiff_t>(k) * k),
         "mat changed");
  for (int i = 0; i < k; i++)
    expect(same_bits(rows[i].data(), rows0[i].data(), k), "row changed");
  return 0;
}
