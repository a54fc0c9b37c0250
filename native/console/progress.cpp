/*
 *  ProgressBar: redraw a one-line bar of 50 columns on R's console.
 *
 *  Each call starts with "\r" and prints the whole bar, so it overwrites the
 *  previous one; no newline is ever printed. For 0 <= current <= total the
 *  visible line is 57 columns: "|", 50 stars and spaces, "| ", a percent
 *  right-aligned in 3 columns and "%".
 *
 *  Stars and percent are each (current * 50) / total and
 *  (current * 100) / total, truncated toward zero. The products are formed in
 *  64 bits: for every total up to 21,474,836 this is the same text as 32-bit
 *  arithmetic, and beyond it no product overflows. A total of 0 draws the
 *  empty bar at 0 %, as every non-zero total does at current 0, instead of
 *  dividing by zero: a run of no sweeps shows the same bar however it was
 *  asked for. Counts that no longer fit an int (current far above total) are
 *  held at the int range, so the field width below never overflows.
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
