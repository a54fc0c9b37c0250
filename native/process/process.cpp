/*
 *  watch_parent: called first in a forked worker. A worker is busy in the
 *  sampler for minutes and polls nothing, so when the R process that forked
 *  it is killed it would go on computing for nobody. On Linux the kernel is
 *  asked to kill the worker when its parent dies; *alive tells whether the
 *  parent is still the process `*parent` (it may have died before the
 *  request), so that the caller can stop at once. Elsewhere *alive alone.
 */
#include "process/process.h"

#include <unistd.h>
#ifdef __linux__
#include <signal.h>
#include <sys/prctl.h>
#endif

extern "C" void watch_parent(int *parent, int *alive) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  *alive = getppid() == static_cast<pid_t>(*parent);
}
