// The line and event scheduler that runs one video frame.
#pragma once

#include <cstdint>

struct sched_state_t {
    uint32_t line;         // current line, 0 to lines per frame - 1
    uint32_t next_event;   // next line event to perform (0-4; 4 or 5 during line-end work)
    uint32_t frame;        // frames completed since the last 68000 reset
    int32_t slice_left;    // clocks from now to the next event
};
extern sched_state_t sched_state;

void sched_run_frame();
void sched_dma_stall(int32_t bytes);
void sched_advance(int32_t clocks);
