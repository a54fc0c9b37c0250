/*
 *  rmvnorm and rwish over arbitrary doubles in the mean and the factor, for
 *  n from -2 to 8 and df from -2 to 12, with R's generator reseeded from
 *  the input.
 *
 *  Every array is a heap block of exactly its stated size, so ASan reports
 *  any access beyond it. The mean and the factor must come back unchanged,
 *  and rwish's matrix must be exactly symmetric.
 */
#include <cstdint>
#include <vector>

#include "harness.h"
#include "variates/variates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in = input_of(data, size);
  int n = input_count(&in, -2, 8);
  int df = input_count(&in, -2, 12);
  int k = n > 0 ? n : 0;
  Reals mean = input_reals(&in, k), factor = input_reals(&in, k * k);
  const Reals mean0 = mean, factor0 = factor;
  Reals z(k), x(k), out(k), wish(k * k);

  const void *vmax = r_begin(&in);
  rmvnorm(mean.data(), factor.data(), n, z.data(), out.data());
  rwish(df, factor.data(), n, z.data(), x.data(), mean.data(), wish.data());
  r_end(vmax);

  expect(same_bits(mean.data(), mean0.data(), k), "mean changed");
  expect(same_bits(factor.data(), factor0.data(),
                   static_cast<std::ptrdiff_t>(k) * k),
         "factor changed");
  for (int i = 0; i < k; i++)
    for (int j = 0; j < i; j++)
      expect(same_bits(&wish[i * k + j], &wish[j * k + i], 1),
             "rwish result not symmetric");
  return 0;
}
