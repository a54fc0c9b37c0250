/*
 *  process: the life of a forked worker.
 */
#ifndef MONOFIT_PROCESS_H
#define MONOFIT_PROCESS_H

extern "C" {
void watch_parent(int *parent, int *alive);
}

#endif
