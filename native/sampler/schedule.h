/*
 *  The run schedule, written once for every sampler of the folder: the first
 *  bar, the RNG bracket, the sweeps, the storage test, progress with the
 *  user's chance to interrupt, the final "\r".
 *
 *  A sampler is a type with
 *    void start();       after GetRNGstate, before sweep 1 (only when there
 *                        is a sweep); draws nothing
 *    void sweep(int t);  sweep t = 1 .. n_iter
 *    void store();       the state after that sweep, as the next draw
 *  and the run is
 *    ProgressBar(0, n_iter); GetRNGstate(); start();
 *    for t: sweep(t); store() when stores_draw(t); the bar on a multiple of
 *           the cadence, with an interrupt check; an interrupt check when
 *           0.1 s have passed since the last one
 *    PutRNGstate(); "\r"
 *  Storage, progress and the checks draw no random number and print nothing
 *  beyond the bar, so they change no result of a run that completes.
 */
#ifndef MONOFIT_SAMPLER_SCHEDULE_H
#define MONOFIT_SAMPLER_SCHEDULE_H

#include "console/console.h"
#include "host/host.h"

/* Sweeps between progress displays: 1 for runs of at most 99 sweeps, else
 * n_iter / 50, truncated. */
int progress_cadence(int n_iter);
/* Whether sweep t is stored: a multiple of thin past burnin. A thin below 1
 * stores nothing (the test would divide by it). */
bool stores_draw(int t, int thin, int burnin);
/* After sweep t of n_iter: on a multiple of cadence, redraws the bar and
 * lets the user interrupt. */
void show_progress(int t, int n_iter, int cadence);

/* Lets the user interrupt once 0.1 s have passed since the last chance, in
 * the sweeps and in set-up loops over the data. The clock is read only every
 * `stride` calls, the stride adapted so that a read falls about every
 * millisecond: a read costs tens of nanoseconds, which tiny sweeps would
 * feel. */
class InterruptClock {
 public:
  InterruptClock();
  void tick() {
    if (--countdown_ <= 0) poll();
  }

 private:
  void poll();
  long countdown_, stride_;
  double last_read_, last_check_;
};

template <class Sampler>
void run_schedule(Sampler &s, int n_iter, int thin, int burnin) {
  const int cadence = progress_cadence(n_iter);
  ProgressBar(0, n_iter);
  GetRNGstate();
  if (n_iter >= 1) s.start();
  InterruptClock clock;
  for (int t = 1; t <= n_iter; t++) {
    s.sweep(t);
    if (stores_draw(t, thin, burnin)) s.store();
    show_progress(t, n_iter, cadence);
    clock.tick();
  }
  PutRNGstate();
  Rprintf("\r");
}

#endif
