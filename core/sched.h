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

// The five events of every line, at the times held in line_events.
enum line_event : uint32_t {
    LINE_START = 0,   // line start
    LINE_VINT = 1,    // vertical-interrupt check, 38 clocks in
    LINE_HBLANK = 2,  // H-blank, 74 clocks before the end
    LINE_RENDER = 3,  // render, 38 clocks before the end
    LINE_END = 4,     // line end
};

// The calls the scheduler makes into the rest of the machine.  They start out
// bound to the real modules; a test may rebind them to observe a frame.
struct sched_links_t {
    int32_t (*cpu_run)(int32_t budget);
    int32_t (*cpu_step)();
    void (*cpu_interrupt)(int level);
    void (*z80_sync)();
    void (*z80_interrupt)();
    void (*z80_clear_sync)();
    void (*sound_frame_begin)();
    void (*sound_line)();
    void (*sound_frame_end)();
    void (*render_line)(int32_t row);
    void (*frame_finish)();
};
extern sched_links_t sched_links;
// The links to the real modules.
extern const sched_links_t sched_default_links;

void sched_run_frame();
void sched_dma_stall(int32_t bytes);
void sched_advance(int32_t clocks);
void sched_step();
void sched_run_due_events();
