// Frame timing, the per-line event times, the end of a field, the status word
// and the HV counter.
#include "core/cpu68k.h"
#include "core/log.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

vdp_timing_t vdp_timing;
uint32_t line_events[5];

namespace {

constexpr uint32_t VINT_CHECK_OFFSET = 38; // event 1 after the line start
constexpr uint32_t HBLANK_BEFORE_END = 74; // event 2 before the line end
constexpr uint32_t RENDER_BEFORE_END = 38; // event 3 before the line end

} // namespace

void vdp_setup_timing()
{
    const bool v30 = vdp_v30();
    if (!machine_pal && v30)
        ui_emulation_error("Impossible VDP mode - vertical 30 cell NTSC");

    vdp_timing_t& t = vdp_timing;
    t.master_clock = machine_pal ? 53200000 : 53693100;
    t.clock_68k = t.master_clock / 7;
    t.fps = machine_pal ? 50 : 60;
    t.lines_per_frame = machine_pal ? 312 : 262;
    t.visible_lines = v30 ? 240 : 224;
    t.first_visible_line = v30 ? 46 : (machine_pal ? 54 : 19);
    t.first_vblank_line = t.first_visible_line + t.visible_lines;
    t.cycles_per_line = t.clock_68k / t.fps / t.lines_per_frame;
}

void vdp_reset_line_events()
{
    const uint32_t cpl = vdp_timing.cycles_per_line;
    line_events[LINE_START] = 0;
    line_events[LINE_VINT] = VINT_CHECK_OFFSET;
    line_events[LINE_HBLANK] = cpl - HBLANK_BEFORE_END;
    line_events[LINE_RENDER] = cpl - RENDER_BEFORE_END;
    line_events[LINE_END] = cpl;
    sched_state.next_event = 0;
    sched_state.slice_left = 0;
}

void vdp_reset_line_events_entry() { vdp_reset_line_events(); }

void vdp_end_field()
{
    sched_state.line = 0;
    vdp_reset_line_events();
    vdp_state.odd_frame ^= 1;
}

uint16_t vdp_read_status()
{
    vdp_state_t& v = vdp_state;
    const uint32_t status = VDP_STATUS_FIFO_EMPTY | (machine_pal ? VDP_STATUS_PAL : 0) |
                            (v.dma_busy ? VDP_STATUS_DMA : 0) | (v.hblank ? VDP_STATUS_HBLANK : 0) |
                            (v.vblank ? VDP_STATUS_VBLANK : 0) | (v.odd_frame ? VDP_STATUS_ODD : 0) |
                            (v.collision ? VDP_STATUS_COLLISION : 0) | (v.overflow ? VDP_STATUS_OVERFLOW : 0) |
                            (v.vint_pending ? VDP_STATUS_VINT : 0);
    v.collision = v.overflow = 0;
    v.vint_pending = 0;
    // A half-received address setting is abandoned; address and code stay.
    v.ctrl_pending = 0;
    log_info("%08X STATUS READ %02X", cpu68k_regs.pc, status);
    return static_cast<uint16_t>(status);
}

// Before the H-blank event the counter sweeps 0-181 (H40) or 0-146 (H32)
// across the line; after it, 228-255 or 232-255 up to the line end.  A clock
// before the start of the stretch reads as its start.
uint32_t vdp_hcounter()
{
    const bool h40 = vdp_h40();
    const uint32_t c = cpu68k_clock_count;
    const uint32_t start = line_events[LINE_START];
    const uint32_t hblank = line_events[LINE_HBLANK];
    const uint32_t end = line_events[LINE_END];
    auto fraction = [c](uint32_t from, uint32_t to) {
        return c < from ? 0.0f : static_cast<float>(c - from) / static_cast<float>(to - from);
    };

    if (sched_state.next_event < LINE_RENDER) {
        if (c > hblank)
            return h40 ? 0xE4 : 0xE8;
        const float h = fraction(start, hblank) * (h40 ? 182.0f : 147.0f);
        return static_cast<uint32_t>(h) & 0xFF;
    }
    if (c > end)
        return 0;
    const float f = fraction(hblank, end);
    const float h = h40 ? 228.0f + f * 28.0f : 232.0f + f * 24.0f;
    return static_cast<uint32_t>(h) & 0xFF;
}

