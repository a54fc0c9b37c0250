/*
 *  process: the life of a worker process.
 */
#ifndef MONOFIT_PROCESS_H
#define MONOFIT_PROCESS_H

extern "C" {
void watch_parent(int *parent, int *alive);
void hold_interrupts(int *hold);
}

#endif
