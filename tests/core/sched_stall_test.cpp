#include <gtest/gtest.h>

#include "core/sched_doubles.h"

namespace {

class SchedStall : public ::testing::Test {
protected:
    SchedTrace trace;
    void SetUp() override { sched_test_reset(0); }
    void TearDown() override { sched_test_reset(0); }

    // Puts the machine `offset` clocks into `line` of the first frame, with
    // the events up to then performed.
    static void go_to(uint32_t line, uint32_t offset)
    {
        cpu68k_clock_count = line * 487 + offset;
        sched_run_due_events();
    }
};

TEST_F(SchedStall, ClocksPerTransfer)
{
    struct Case {
        const char* name;
        uint32_t reg1, reg12, line, offset;
        int32_t bytes;
        uint32_t clocks;
    };
    const Case cases[] = {
        // Within one line: bytes / rate x 487, truncated.
        {"40-cell displayed", 0x40, 0x81, 30, 0, 10, 270},  // 10 / 18 x 487 = 270.6
        {"32-cell displayed", 0x40, 0x00, 30, 0, 10, 304},  // 10 / 16 x 487 = 304.4
        {"40-cell display off", 0x00, 0x81, 30, 0, 100, 237}, // 100 / 205 x 487 = 237.6
        {"32-cell display off", 0x00, 0x00, 30, 0, 100, 291}, // 100 / 167 x 487 = 291.6
        {"40-cell vertical blank", 0x40, 0x81, 250, 0, 100, 237},
        {"exactly one line", 0x40, 0x81, 30, 0, 18, 487},
        // 200 clocks left move 200 / 487 x 18 = 7 bytes; 13 more take 351.
        {"the rest of a line first", 0x40, 0x81, 30, 287, 20, 200 + 351},
        // 18 on lines 242 and 243 (vblank comes 38 clocks into 243), then 205.
        {"speeds up in the vertical blank", 0x40, 0x81, 242, 0, 18 + 18 + 205 + 187, 3 * 487 + 444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sched_test_reset(0);
        vdp_state.regs[1] = static_cast<uint8_t>(c.reg1);
        vdp_state.regs[12] = static_cast<uint8_t>(c.reg12);
        go_to(c.line, c.offset);
        const uint32_t start = cpu68k_clock_count;
        sched_dma_stall(c.bytes);
        EXPECT_EQ(cpu68k_clock_count - start, c.clocks);
        EXPECT_EQ(cpu68k_hold, 0u);
    }
}

TEST_F(SchedStall, NothingToMoveOnlyReleasesTheHold)
{
    for (const int32_t bytes : {0, -5}) {
        go_to(30, 100);
        cpu68k_hold = 1;
        sched_dma_stall(bytes);
        EXPECT_EQ(cpu68k_hold, 0u);
        EXPECT_EQ(cpu68k_clock_count, 30u * 487 + 100);
    }
}

TEST_F(SchedStall, EventsInsideAStallRunWhileTheHoldIsSet)
{
    vdp_state.regs[1] = 0x60; // display and vertical interrupt enabled
    vdp_state.regs[12] = 0x81;
    go_to(242, 0);
    sched_dma_stall(18 + 18 + 205 + 187);
    ASSERT_EQ(trace.interrupts.size(), 1u);
    EXPECT_EQ(trace.interrupts[0].level, 6);
    EXPECT_EQ(trace.interrupts[0].line, 243u);
    EXPECT_EQ(trace.interrupts[0].hold, 1u);
    // Lines 242-244 ended inside the stall, with their rows rendered.
    EXPECT_EQ(trace.sound_lines, 245u);
    EXPECT_EQ(trace.rows.back().line, 244u);
    EXPECT_EQ(sched_state.line, 245u);
}

TEST_F(SchedStall, AStallCanFinishTheFrame)
{
    vdp_state.regs[12] = 0x81;
    go_to(261, 0);
    sched_dma_stall(205 + 205); // display off: one line to the frame's end, one more
    EXPECT_EQ(sched_state.frame, 1u);
    EXPECT_EQ(sched_state.line, 1u);
    EXPECT_EQ(cpu68k_clock_count, 487u);
    EXPECT_EQ(trace.clock_at_frame_end, 262u * 487);
    EXPECT_EQ(vdp_state.odd_frame, 1);
}

// A 68000 store that starts a copy from work RAM in the middle of a slice:
// the events that fall due during the stall run inside it, the 68000 finishes
// its slice, and the events after it still wait for their time.
TEST_F(SchedStall, CopyFrom68kInsideAFrame)
{
    struct Case {
        const char* name;
        int32_t part_run;       // clocks of the 36-clock slice run before the store
        uint32_t stall_end;     // clocks into line 102 where the stall ends
        uint32_t rest_end;      // ... and where the rest of the slice ends
    };
    // 29 words from 0xFF0000 to CRAM: 29 bytes.  From the slice's start, 74
    // clocks left in line 100 move 2 bytes, line 101 moves 18, and the last 9
    // take 243 clocks of line 102.  20 clocks into the slice, 54 clocks move
    // 1 byte and the last 10 take 270.
    const Case cases[] = {
        {"at the slice's start", 0, 243, 243 + 36},
        {"20 clocks into the slice", 20, 270, 270 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sched_test_reset(0);
        SchedTrace t;
        TestWorkRam ram;
        ram.bytes[0] = 0x0A;
        ram.bytes[1] = 0xCE;
        vdp_state.regs[1] = 0x54; // display and DMA enabled
        vdp_state.regs[12] = 0x81;
        vdp_state.regs[15] = 2;
        bool started = false;
        t.in_slice = [&](int32_t budget) {
            if (started || sched_state.line != 100 || sched_state.next_event != LINE_RENDER)
                return;
            started = true;
            EXPECT_EQ(budget, 36);
            t.run_part(c.part_run);
            for (const uint16_t w : {0x931D, 0x9400, 0x9500, 0x9680, 0x977F, 0xC000, 0x0080})
                vdp_ctrl_write(w);
            EXPECT_EQ(sched_state.line, 102u);
            EXPECT_EQ(cpu68k_clock_count - line_events[LINE_START], c.stall_end);
            EXPECT_EQ(cpu68k_hold, 0u);
            EXPECT_EQ(vdp_state.dma_busy, 0);
        };
        sched_run_frame();
        ASSERT_TRUE(started);
        const auto* cram = reinterpret_cast<const uint8_t*>(vdp_state.cram);
        EXPECT_EQ(cram[0], 0x0A);
        EXPECT_EQ(cram[1], 0xCE);

        // The slice after the stall ran the rest of its 36 clocks; the next
        // slice then ran up to the H-blank event at offset 413, which waited
        // for its time.
        bool resumed = false, hblank = false;
        for (const auto& s : t.slices) {
            if (s.line == 102 && s.next_event == LINE_HBLANK) {
                EXPECT_EQ(s.offset, c.rest_end);
                resumed = true;
            }
            if (s.line == 102 && s.next_event == LINE_RENDER) {
                EXPECT_EQ(s.offset, 413u);
                hblank = true;
            }
        }
        EXPECT_TRUE(resumed && hblank);
        for (const auto& r : t.rows)
            EXPECT_GE(r.offset, 449u) << "line " << r.line;
        EXPECT_EQ(t.clock_at_frame_end, 262u * 487);
        EXPECT_EQ(sched_state.frame, 1u);
    }
}

} // namespace
