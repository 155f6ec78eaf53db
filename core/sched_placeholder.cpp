// Placeholder for the scheduler until it lands.
#include "core/sched.h"

sched_state_t sched_state;

void sched_run_frame() {}
void sched_dma_stall(int32_t) {}
void sched_advance(int32_t) {}
