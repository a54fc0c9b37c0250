/*
 *  The life of a worker process.
 *
 *  watch_parent: called first in a forked worker. A worker is busy in the
 *  sampler for minutes and polls nothing, so when the R process that forked
 *  it is killed it would go on computing for nobody. On Linux the kernel is
 *  asked to kill the worker when its parent dies; *alive tells whether the
 *  parent is still the process `*parent` (it may have died before the
 *  request), so that the caller can stop at once. Elsewhere *alive alone.
 *
 *  hold_interrupts: a worker of a cluster or a future plan between two
 *  chunks of work. Its answer is sent, and the next call read, by the
 *  worker's own loop, whose socket waits R lets an interrupt cut short: an
 *  answer cut in half leaves the master reading the rest forever. So from
 *  the end of a chunk (*hold = 1) SIGINT is blocked, and an interrupt R has
 *  taken but not acted on is dropped (the chunk is done, its answer is
 *  whole). At the start of the next chunk (*hold = 0) a SIGINT that arrived
 *  in between, meant for work already answered, is discarded and SIGINT is
 *  taken again. Called in a worker's process only, never in the session
 *  that sent the work; programs the worker starts between chunks inherit
 *  the blocked SIGINT. Where there are no POSIX signals, nothing.
 */
#include "process/process.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#ifndef _WIN32
#include <signal.h>

/* R's own flag of an interrupt taken and not yet acted on (public through
 * R_ext/GraphicsDevice.h, which needs the graphics engine's headers). */
extern "C" int R_interrupts_pending;
#endif

extern "C" void watch_parent(int *parent, int *alive) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  *alive = getppid() == static_cast<pid_t>(*parent);
}

#ifndef _WIN32
/* Whether this library blocked SIGINT (a mask it found blocking SIGINT
 * already is left as it was). */
static bool holding = false;
#endif

extern "C" void hold_interrupts(int *hold) {
#ifndef _WIN32
  sigset_t sigint, old;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  if (*hold) {
    if (!holding && sigprocmask(SIG_BLOCK, &sigint, &old) == 0)
      holding = !sigismember(&old, SIGINT);
    R_interrupts_pending = 0;
    return;
  }
  if (!holding) return;
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGINT)) {
    int sig;
    sigwait(&sigint, &sig);
  }
  sigprocmask(SIG_UNBLOCK, &sigint, nullptr);
  holding = false;
#else
  (void)hold;
#endif
}
