/*
 * Checks the VDP's frame timing for both regions, the 30-cell mode, the status word's latches, the
 * end-of-field rollover and the HV counter. Each test sets fields of vdp_state, sched_state,
 * line_events or machine_pal directly, calls one VDP function and compares the resulting state.
 * The fixture resets with region 0 both before and after every test, so a test that switches to
 * region 1 or shifts line_events leaves nothing behind for the next. line_events holds clock
 * offsets within a line, 0, 38, 413, 449 and 487 after a reset, shifted by line * 487 to place
 * them on a given line.
 */
#include <gtest/gtest.h>

#include "core/mem68k.h"
#include "core/sched_doubles.h"
#include "frontend/frontend.h"
#include "vdp/vdp_test_support.h"

using namespace vdp_test;

namespace {

class VdpTiming : public ::testing::Test {
protected:
    SchedTrace trace;
    void SetUp() override { sched_test_reset(0); }
    void TearDown() override { sched_test_reset(0); }
};

TEST_F(VdpTiming, RegionTimingIsSetAtReset)
{
    struct Case {
        uint32_t pal, master, lines, first_visible, first_vblank, status_pal;
    };
    // In both rows first_vblank_line is first_visible_line + 224: 19 + 224 = 243 and 54 + 224 =
    // 278.
    const Case cases[] = {
        {0, 53693100, 262, 19, 243, 0},
        {1, 53200000, 312, 54, 278, VDP_STATUS_PAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pal);
        sched_test_reset(c.pal);
        set_reg(1, 0x08); // 30-cell mode written after the reset changes nothing
        EXPECT_EQ(vdp_timing.master_clock, c.master);
        EXPECT_EQ(vdp_timing.lines_per_frame, c.lines);
        EXPECT_EQ(vdp_timing.first_visible_line, c.first_visible);
        EXPECT_EQ(vdp_timing.visible_lines, 224u);
        EXPECT_EQ(vdp_timing.first_vblank_line, c.first_vblank);
        EXPECT_EQ(vdp_timing.cycles_per_line, 487u); // 7670442 / 60 / 262 truncates to 487 in NTSC
        EXPECT_EQ(vdp_read_status() & VDP_STATUS_PAL, c.status_pal);
        // The event offsets within a line do not depend on the region.
        const uint32_t events[5] = {0, 38, 413, 449, 487};
        for (int e = 0; e < 5; ++e)
            EXPECT_EQ(line_events[e], events[e]);
    }
}

TEST_F(VdpTiming, ThirtyCellMode)
{
    machine_pal = 1;
    vdp_state.regs[1] = 0x08;
    // Setting register 1 and machine_pal directly and then calling vdp_setup_timing is what
    // applies the mode here. PAL 30-cell gives 46 + 240 = 286, the same first_vblank rule as the
    // 224-line rows.
    vdp_setup_timing();
    EXPECT_EQ(vdp_timing.visible_lines, 240u);
    EXPECT_EQ(vdp_timing.first_visible_line, 46u);
    EXPECT_EQ(vdp_timing.first_vblank_line, 286u);

    machine_pal = 0;
    // The NTSC combination must throw EmulationError with this exact text; FAIL runs only if no
    // exception comes.
    try {
        vdp_setup_timing();
        FAIL() << "30-cell NTSC accepted";
    } catch (const EmulationError& e) {
        EXPECT_STREQ(e.what(), "Impossible VDP mode - vertical 30 cell NTSC");
    }
}

TEST_F(VdpTiming, StatusWordAndTheLatchesItsReadClears)
{
    struct Case {
        const char* name;
        uint8_t pal, dma, hblank, vblank, odd, collision, overflow, vint;
        uint16_t first, second; // two reads in a row
    };
    // Bit 9 (FIFO empty) is always set and bit 8 (FIFO full) never: port
    // writes complete at once, and programs that wait for the FIFO go on.
    constexpr uint16_t E = VDP_STATUS_FIFO_EMPTY;
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, E, E},
        {"PAL", 1, 0, 0, 0, 0, 0, 0, 0, E | VDP_STATUS_PAL, E | VDP_STATUS_PAL},
        {"vertical interrupt, then acknowledged", 0, 0, 0, 1, 0, 0, 0, 1,
         E | VDP_STATUS_VINT | VDP_STATUS_VBLANK, E | VDP_STATUS_VBLANK},
        {"collision and overflow read once", 0, 0, 0, 0, 0, 1, 1, 0,
         E | VDP_STATUS_COLLISION | VDP_STATUS_OVERFLOW, E},
        {"blanking, field and DMA stay", 0, 1, 1, 1, 1, 0, 0, 0,
         E | VDP_STATUS_DMA | VDP_STATUS_HBLANK | VDP_STATUS_VBLANK | VDP_STATUS_ODD,
         E | VDP_STATUS_DMA | VDP_STATUS_HBLANK | VDP_STATUS_VBLANK | VDP_STATUS_ODD},
    };
    static_assert(VDP_STATUS_FIFO_EMPTY == 0x200 && VDP_STATUS_FIFO_FULL == 0x100);
    // Each case sets the latches directly and reads twice; what differs between the two expected
    // words is what a read clears: the vertical interrupt, collision and overflow bits. DMA,
    // blanking, field and PAL stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sched_test_reset(c.pal);
        vdp_state_t& v = vdp_state;
        v.dma_busy = c.dma;
        v.hblank = c.hblank;
        v.vblank = c.vblank;
        v.odd_frame = c.odd;
        v.collision = c.collision;
        v.overflow = c.overflow;
        v.vint_pending = c.vint;
        EXPECT_EQ(vdp_read_status(), c.first);
        EXPECT_EQ(vdp_read_status(), c.second);
    }
}

TEST_F(VdpTiming, EndOfFieldStartsTheNextFrame)
{
    for (uint32_t& t : line_events)
        t += 261 * 487;
    sched_state.line = 261;
    sched_state.next_event = 4;
    sched_state.slice_left = -3;
    vdp_end_field();
    const uint32_t events[5] = {0, 38, 413, 449, 487};
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(line_events[e], events[e]);
    EXPECT_EQ(sched_state.line, 0u);
    EXPECT_EQ(sched_state.next_event, 0u);
    EXPECT_EQ(sched_state.slice_left, 0);
    EXPECT_EQ(vdp_state.odd_frame, 1);
    vdp_end_field();
    EXPECT_EQ(vdp_state.odd_frame, 0);
}

TEST_F(VdpTiming, HvCounter)
{
    struct Case {
        const char* name;
        // next_event is the index of the next line event still to run: 1 and 2 are before the
        // event at 413, 3 is after it, and 4 is after the one at 449.
        uint32_t reg12, line, next_event, offset; // offset: clocks into the line
        uint16_t hv;
    };
    // NTSC: first visible line 19; line 100 starts at 100 * 487.
    const Case cases[] = {
        {"H32 line start", 0x00, 100, 1, 0, 81 << 8 | 0},
        {"H40 line start", 0x81, 100, 1, 0, 81 << 8 | 0},
        {"H32 mid-line", 0x00, 100, 2, 206, 81 << 8 | 73},   // 206 / 413 * 147 = 73.3
        {"H40 mid-line", 0x81, 100, 2, 206, 81 << 8 | 90},   // 206 / 413 * 182 = 90.8
        {"H32 one clock before the H-blank", 0x00, 100, 2, 412, 81 << 8 | 146},
        {"H40 one clock before the H-blank", 0x81, 100, 2, 412, 81 << 8 | 181},
        {"H32 at the H-blank time", 0x00, 100, 2, 413, 81 << 8 | 147},
        {"H32 past the H-blank time, event not yet run", 0x00, 100, 2, 420, 81 << 8 | 0xE8},
        {"H40 past the H-blank time, event not yet run", 0x81, 100, 2, 420, 81 << 8 | 0xE4},
        {"H32 after the H-blank event", 0x00, 100, 3, 413, 82 << 8 | 232},
        {"H40 after the H-blank event", 0x81, 100, 3, 413, 82 << 8 | 228},
        {"H32 render event", 0x00, 100, 4, 450, 82 << 8 | 244}, // 232 + 37 / 74 * 24
        {"H40 render event", 0x81, 100, 4, 450, 82 << 8 | 242}, // 228 + 37 / 74 * 28
        {"H32 at the line end", 0x00, 100, 4, 487, 82 << 8 | 0},
        {"H40 past the line end", 0x81, 100, 4, 500, 82 << 8 | 0},
        {"a clock behind the H-blank time after its event", 0x00, 100, 3, 400, 82 << 8 | 232},
        {"V before the first visible line", 0x00, 10, 1, 0, 0xF7 << 8 | 0},
        {"V on the last line", 0x00, 261, 3, 413, 243 << 8 | 232},
        {"interlace clears V bit 0", 0x02, 100, 1, 0, 80 << 8 | 0},
        {"interlace on an even V", 0x06, 101, 1, 0, 82 << 8 | 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // reg12 0x00 gives the H32 widths and 0x81 the H40 ones; 0x02 and 0x06 clear V bit 0,
        // turning 81 into 80, while an even 82 stays.
        vdp_state.regs[12] = static_cast<uint8_t>(c.reg12);
        // Restores the base offsets first, since the previous case left them shifted by its own
        // line.
        vdp_reset_line_events();
        for (uint32_t& t : line_events)
            t += c.line * 487;
        sched_state.line = c.line;
        sched_state.next_event = c.next_event;
        // The clock comes from the shifted event 0, so offset counts clocks from the start of line
        // c.line.
        cpu68k_clock_count = line_events[0] + c.offset;
        // The word read at 0xC00008 through page 0xC00 of the 68000 table must equal the whole HV
        // value, and vdp_hcounter must return its low byte.
        EXPECT_EQ(mem68k_page_table.fetch_word[0xC00](0xC00008), c.hv); // as the 68000 reads it
        EXPECT_EQ(vdp_hcounter(), c.hv & 0xFFu);
    }
}

} // namespace
