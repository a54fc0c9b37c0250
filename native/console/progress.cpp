/*
 *  ProgressBar: the whole bar in one Rprintf per star and two around them.
 *
 *  The products are formed in 64 bits: for every total up to 21,474,836 this
 *  is the same text as 32-bit arithmetic, and beyond it no product
 *  overflows. A total of 0 draws the bar of current 0 instead of dividing by
 *  zero: a run of no sweeps shows the same bar however it was asked for.
 *  Counts that no longer fit an int (current far above total) are held at
 *  the int range, so the field width below never overflows.
 */
#include <climits>
#include <cstdint>

#include "console/console.h"
#include "host/host.h"

static int share(int current, int total, int scale) {
  if (total == 0) return 0;
  int64_t q = static_cast<int64_t>(current) * scale / total;
  if (q > INT_MAX / 2) return INT_MAX / 2;
  if (q < INT_MIN / 2) return INT_MIN / 2;
  return static_cast<int>(q);
}

extern "C" void ProgressBar(int current, int total) {
  int stars = share(current, total, 50);
  Rprintf("\r|");
  for (int s = 0; s < stars; s++) Rprintf("*");
  int percent = share(current, total, 100);
  Rprintf("%-*s| %*i%%", 50 - stars, "", 3, percent);
}
