/*
 *  The design as isogibbs's sweeps read it: a column-major copy, so that
 *  the sums over observations of one coefficient stream through contiguous
 *  memory, each column's squared norm (it never changes during a run), and
 *  which columns are finite throughout.
 *
 *  add_terms adds the terms of up to four columns per pass over the
 *  observations: each observation's running sum still takes its terms one
 *  at a time in the listed order, so the bits are those of the plain loop,
 *  but the n sums are independent, so a pass runs at the throughput of the
 *  multiplies and adds rather than at the latency of one long chain, and
 *  each running sum is loaded and stored once per four terms; taking two
 *  observations per step lets the compiler use vector instructions for
 *  them. What each device gained is in DEVELOPERS.md (Decisions).
 */
#include <cstddef>

#include "host/host.h"
#include "sampler/internal.h"
#include "sampler/schedule.h"

Design design_columns(double *const *rows, int n, int M) {
  const std::ptrdiff_t nn = n > 0 ? n : 0, MM = M > 0 ? M : 0;
  double *col = (double *)R_alloc(static_cast<size_t>(nn * MM), 8);
  double *sxx = (double *)R_alloc(MM, 8);
  /* ints in 8-byte units, like every other request of the library */
  int *finite = (int *)R_alloc(MM, 8);
  int *lo = (int *)R_alloc(MM, 8), *hi = (int *)R_alloc(MM, 8);
  InterruptClock clock;
  for (std::ptrdiff_t k = 0; k < MM; k++) {
    clock.tick();
    double *c = col + k * nn, s = 0;
    int fin = 1, first = n, last = -1;
    for (std::ptrdiff_t i = 0; i < nn; i++) {
      const double x = rows[i][k];
      c[i] = x;
      s = s + x * x;
      if (!R_finite(x)) fin = 0;
      if (c[i] != 0.0) {
        if (first == n) first = i;
        last = i;
      }
    }
    sxx[k] = s;
    finite[k] = fin;
    lo[k] = last < 0 ? 0 : first;
    hi[k] = last + 1;
  }
  Design d = {n, M, col, sxx, finite, lo, hi};
  return d;
}

int active_columns(const Design &d, const double *coef, int from, int *active) {
  int na = 0;
  for (int k = from; k < d.M; k++)
    if (!(coef[k] == 0.0 && d.finite[k])) active[na++] = k;
  return na;
}

/* out_i = src_i + the terms of the first W columns of x, in that order,
 * for i = from .. n-1. W is a constant, so the tests fold away. */
template <int W>
static void add_columns(const double *const *x, const double *b,
                        const double *src, double *out, int from, int n) {
  const double *x0 = x[0], *x1 = x[W > 1], *x2 = x[2 * (W > 2)],
               *x3 = x[3 * (W > 3)];
  const double b0 = b[0], b1 = b[W > 1], b2 = b[2 * (W > 2)],
               b3 = b[3 * (W > 3)];
  for (int i = from; i < n; i++) {
    double f = src[i];
    f = f + x0[i] * b0;
    if (W > 1) f = f + x1[i] * b1;
    if (W > 2) f = f + x2[i] * b2;
    if (W > 3) f = f + x3[i] * b3;
    out[i] = f;
  }
}

void add_terms(const Design &d, const double *coef, const int *active, int na,
               const double *start, double *out) {
  const int n = d.n;
  const double *src = start;
  if (na == 0 && out != start)
    for (int i = 0; i < n; i++) out[i] = start[i];
  for (int c = 0; c < na;) {
    const int *a = active + c;
    const int w = na - c < 4 ? na - c : 4;
    const double *x[4];
    double b[4];
    for (int k = 0; k < w; k++) {
      x[k] = d.col + static_cast<std::ptrdiff_t>(a[k]) * n;
      b[k] = coef[a[k]];
    }
    if (w == 4) {
      const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
      const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
      /* two observations per step, which the compiler pairs into vector
       * instructions; each lane is one observation's sum, in column order */
      int i = 0;
      for (; i + 2 <= n; i += 2) {
        double f = src[i], g = src[i + 1];
        f = f + x0[i] * b0;
        g = g + x0[i + 1] * b0;
        f = f + x1[i] * b1;
        g = g + x1[i + 1] * b1;
        f = f + x2[i] * b2;
        g = g + x2[i + 1] * b2;
        f = f + x3[i] * b3;
        g = g + x3[i + 1] * b3;
        out[i] = f;
        out[i + 1] = g;
      }
      add_columns<4>(x, b, src, out, i, n);
    } else if (w == 3) {
      add_columns<3>(x, b, src, out, 0, n);
    } else if (w == 2) {
      add_columns<2>(x, b, src, out, 0, n);
    } else {
      add_columns<1>(x, b, src, out, 0, n);
    }
    src = out;
    c += w;
  }
}
