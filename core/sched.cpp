// The line and event scheduler.  Time is the 68000 clock of the current
// frame; every line has five events, and the 68000 runs in slices between
// them.  A 68000-to-VDP DMA stalls the 68000 by moving time on from inside
// the store that started it.
#include "core/sched.h"

#include <algorithm>

#include "core/cpu68k.h"
#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"
#include "z80/cpuz80.h"

sched_state_t sched_state;

constexpr sched_links_t sched_default_links = {
    .cpu_run = reg68k_run,
    .cpu_step = reg68k_step,
    .cpu_interrupt = reg68k_request_interrupt,
    .z80_sync = cpuz80_sync,
    .z80_interrupt = cpuz80_interrupt,
    .z80_clear_sync = cpuz80_clear_sync,
    .sound_frame_begin = sound_frame_begin,
    .sound_line = sound_line,
    .sound_frame_end = sound_frame_end,
    .render_line = frame_render_line,
    .frame_finish = frame_finish,
};
sched_links_t sched_links = sched_default_links;

namespace {

sched_state_t& sched = sched_state;
vdp_state_t& vdp = vdp_state;

// Clocks from now until an absolute time of this frame.
int32_t until(uint32_t time) { return static_cast<int32_t>(time - cpu68k_clock_count); }

uint32_t next_event_time() { return line_events[sched.next_event < LINE_END ? sched.next_event : LINE_END]; }

int32_t line() { return static_cast<int32_t>(sched.line); }
int32_t first_visible() { return static_cast<int32_t>(vdp_timing.first_visible_line); }
int32_t first_vblank() { return static_cast<int32_t>(vdp_timing.first_vblank_line); }

void line_start()
{
    if (line() == 0)
        sched_links.sound_frame_begin();
    if (line() == first_visible() - 1) {
        vdp.vblank = 0;
        vdp.hint_counter = vdp_hint_reload();
    }
    sched.next_event = LINE_VINT;
}

void vint_check()
{
    if (line() == first_vblank()) {
        vdp.vblank = 1;
        vdp.vint_pending = 1;
        if (vdp_vint_enabled())
            sched_links.cpu_interrupt(6);
    }
    sched.next_event = LINE_HBLANK;
}

void hblank()
{
    const int32_t l = line();
    if (first_visible() <= l && l < first_vblank())
        vdp.hblank = 1;
    if (l == first_visible() - 1 || l > first_vblank())
        vdp.hint_counter = vdp_hint_reload();

    if (vdp_hint_enabled()) {
        if (vdp.hint_counter != 0) {
            --vdp.hint_counter;
        } else {
            vdp.hint_counter = vdp_hint_reload();
            if (first_visible() - 1 <= l && l < first_vblank() - 1)
                sched_links.cpu_interrupt(4);
            // The interrupt is timed from the event itself: clocks the 68000
            // ran past it are dropped.
            cpu68k_clock_count = line_events[LINE_HBLANK];
        }
    }

    if (vdp.dma_bytes_left != 0) {
        vdp.dma_bytes_left -= static_cast<int32_t>(vdp_dma_rate());
        if (vdp.dma_bytes_left <= 0) {
            vdp.dma_bytes_left = 0;
            vdp.dma_busy = 0;
        }
    }
    sched.next_event = LINE_RENDER;
}

void render()
{
    sched_links.render_line(line() - first_visible() + 1);
    sched.next_event = LINE_END;
}

void line_end()
{
    if (first_visible() <= line() && line() < first_vblank())
        vdp.hblank = 0;
    sched_links.z80_sync();
    sched_links.sound_line();
    // The display's poll point: a vertical blank that is due is presented here.
    frame_line_poll();

    ++sched.line;
    if (line() == first_vblank())
        sched_links.z80_interrupt();
    if (sched.line == vdp_timing.lines_per_frame) {
        sched_links.sound_frame_end();
        sched_links.frame_finish();
        vdp_end_field();
        sched_links.z80_clear_sync();
        cpu68k_clear_clocks();
        ++sched.frame;
    } else {
        for (uint32_t& time : line_events)
            time += vdp_timing.cycles_per_line;
    }
    sched.next_event = LINE_START;
    line_start();
}

void perform_next_event()
{
    switch (sched.next_event) {
    case LINE_START: line_start(); break;
    case LINE_VINT: vint_check(); break;
    case LINE_HBLANK: hblank(); break;
    case LINE_RENDER: render(); break;
    default: line_end(); break;
    }
}

// Performs every event whose time has come and sets the slice to the next.
void perform_due_events()
{
    int32_t left;
    while ((left = until(next_event_time())) <= 0)
        perform_next_event();
    sched.slice_left = left;
}

} // namespace

void sched_run_frame()
{
    const uint32_t frame = sched.frame;
    for (;;) {
        if (sched.slice_left > 0) {
            // The slice is charged with what the 68000 ran.  Normally that
            // leaves minus the overrun; after a DMA stall inside the slice,
            // which moved time on and measured the slice afresh against the
            // next event, it leaves what is still to run before that event.
            const int32_t budget = sched.slice_left;
            const int32_t overrun = sched_links.cpu_run(budget);
            sched.slice_left -= budget + overrun;
        }
        if (sched.slice_left <= 0) {
            perform_next_event();
            perform_due_events();
        }
        if (sched.frame != frame)
            return;
    }
}

void sched_step()
{
    sched.slice_left -= sched_links.cpu_step();
    if (sched.slice_left <= 0) {
        perform_next_event();
        perform_due_events();
    }
}

void sched_run_due_events() { perform_due_events(); }

void sched_advance(int32_t clocks)
{
    // The part of the current slice that the 68000 has already run: it stays
    // charged to the slice measured from the new time.
    const uint32_t event = next_event_time();
    const int32_t used = sched.slice_left - until(event);
    cpu68k_clock_count += static_cast<uint32_t>(clocks);
    if (until(event) > 0)
        sched.slice_left = until(event);
    else
        perform_due_events();
    sched.slice_left += used;
}

void sched_dma_stall(int32_t bytes)
{
    if (bytes > 0) {
        cpu68k_hold = 1;
        const float cycles_per_line = static_cast<float>(vdp_timing.cycles_per_line);
        while (bytes > 0) {
            const int32_t rest = std::max(until(line_events[LINE_END]), 0);
            // The rate is taken afresh on each line: a stall that runs into the
            // vertical blank speeds up there.
            const float rate = static_cast<float>(vdp_dma_rate());
            const auto capacity = static_cast<uint32_t>(static_cast<float>(rest) / cycles_per_line * rate);
            if (static_cast<uint32_t>(bytes) >= capacity) {
                sched_advance(rest);
                bytes -= static_cast<int32_t>(capacity);
            } else {
                const float share = static_cast<float>(bytes) / static_cast<float>(capacity);
                sched_advance(static_cast<int32_t>(share * static_cast<float>(rest)));
                bytes = 0;
            }
        }
    }
    cpu68k_hold = 0;
}
