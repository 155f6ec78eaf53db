#include <gtest/gtest.h>

#include <optional>

#include "core/sched_doubles.h"

namespace {

class SchedFrame : public ::testing::Test {
protected:
    SchedTrace trace;
    void SetUp() override { sched_test_reset(0); }
    void TearDown() override { sched_test_reset(0); }

    // The first slice of a traced frame that sees `flag` at `value`.
    static std::optional<SchedTrace::Slice> first_slice(const SchedTrace& t, uint8_t SchedTrace::Slice::*flag,
                                                        uint8_t value, uint32_t frame)
    {
        for (const auto& s : t.slices)
            if (s.frame == frame && s.*flag == value)
                return s;
        return std::nullopt;
    }
};

TEST_F(SchedFrame, VerticalBlankAndInterruptTiming)
{
    struct Case {
        uint32_t pal, reg1;
        uint32_t lines, first_visible, first_vblank;
        size_t level6;
    };
    const Case cases[] = {
        {0, 0x60, 262, 19, 243, 1},
        {0, 0x40, 262, 19, 243, 0},
        {1, 0x60, 312, 54, 278, 1},
        {1, 0x40, 312, 54, 278, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pal " << c.pal << " reg1 " << c.reg1);
        sched_test_reset(c.pal);
        SchedTrace t;
        vdp_state.regs[1] = static_cast<uint8_t>(c.reg1);
        sched_run_frame(); // the frame after a reset starts with vblank clear
        sched_run_frame();
        const uint32_t frame = 1;

        // Cleared at the start of the line before the first visible one, set
        // 38 clocks into the first vertical-blank line.
        bool vblank = true;
        uint32_t cleared_line = 0, set_line = 0, set_offset = 0;
        for (const auto& s : t.slices) {
            if (s.frame != frame || s.vblank == vblank)
                continue;
            vblank = s.vblank;
            (vblank ? set_line : cleared_line) = s.line;
            if (vblank)
                set_offset = s.offset;
            if (!vblank) {
                EXPECT_EQ(s.offset, 0u);
            }
        }
        EXPECT_EQ(cleared_line, c.first_visible - 1);
        EXPECT_EQ(set_line, c.first_vblank);
        EXPECT_EQ(set_offset, 38u);
        EXPECT_TRUE(vblank) << "vblank lasts into the next frame";
        EXPECT_EQ(vdp_state.vint_pending, 1);

        size_t level6 = 0;
        for (const auto& i : t.interrupts) {
            ASSERT_EQ(i.level, 6);
            EXPECT_EQ(i.line, c.first_vblank);
            EXPECT_EQ(i.offset, 38u);
            EXPECT_EQ(i.hold, 0u);
            ++level6;
        }
        EXPECT_EQ(level6, 2 * c.level6);
        EXPECT_EQ(t.z80_interrupt_lines, (std::vector<uint32_t>{c.first_vblank, c.first_vblank}));

        // Rows 0 to 223 are drawn during lines FV - 1 to FVB - 2, at the
        // render event; the callback sees every line's row.
        ASSERT_EQ(t.rows.size(), 2u * c.lines);
        for (uint32_t l = 0; l < c.lines; ++l) {
            const auto& r = t.rows[c.lines + l];
            EXPECT_EQ(r.line, l);
            EXPECT_EQ(r.row, static_cast<int32_t>(l - c.first_visible + 1));
            EXPECT_EQ(r.offset, 449u);
        }
        EXPECT_EQ(t.sound_lines, 2 * c.lines);
        EXPECT_EQ(t.z80_syncs, 2 * c.lines);
        EXPECT_EQ(t.clock_at_frame_end, c.lines * 487);
    }
}

TEST_F(SchedFrame, HorizontalBlankOnVisibleLinesOnly)
{
    sched_run_frame();
    std::vector<uint32_t> lines;
    for (const auto& s : trace.slices) {
        if (s.next_event == LINE_RENDER && s.hblank)
            lines.push_back(s.line);
        if (s.next_event == LINE_VINT) {
            EXPECT_EQ(s.hblank, 0) << "line " << s.line;
        }
    }
    ASSERT_EQ(lines.size(), 224u);
    EXPECT_EQ(lines.front(), 19u);
    EXPECT_EQ(lines.back(), 242u);
}

TEST_F(SchedFrame, HorizontalInterruptsPerFrame)
{
    struct Case {
        uint32_t reg0, reg10;
        size_t count;
        uint32_t first_line;
    };
    const Case cases[] = {
        {0x10, 0, 224, 18}, {0x10, 1, 112, 19}, {0x10, 2, 74, 20},
        {0x10, 223, 1, 241}, {0x10, 224, 0, 0}, {0x10, 255, 0, 0},
        {0x00, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reg0 " << c.reg0 << " reg10 " << c.reg10);
        sched_test_reset(0);
        SchedTrace t;
        vdp_state.regs[0] = static_cast<uint8_t>(c.reg0);
        vdp_state.regs[10] = static_cast<uint8_t>(c.reg10);
        sched_run_frame();
        t.interrupts.clear();
        sched_run_frame();
        EXPECT_EQ(t.interrupts.size(), c.count);
        for (const auto& i : t.interrupts) {
            EXPECT_EQ(i.level, 4);
            EXPECT_EQ(i.offset, 413u);
            EXPECT_GE(i.line, 18u);
            EXPECT_LE(i.line, 241u);
        }
        if (c.count != 0) {
            EXPECT_EQ(t.interrupts.front().line, c.first_line);
        }
    }
}

// When the counter runs out, the clock goes back to the event's time: the
// 68000's overrun of the slice before it is dropped.
TEST_F(SchedFrame, HorizontalInterruptDropsTheOverrun)
{
    trace.overrun = 5;
    vdp_state.regs[0] = 0x10;
    vdp_state.regs[10] = 1;
    sched_run_frame();
    for (const auto& s : trace.slices) {
        if (s.next_event != LINE_RENDER)
            continue;
        const bool fired = s.line >= 19 && s.line <= 241 && (s.line - 19) % 2 == 0;
        const bool counting = s.line == 18 || (s.line >= 19 && s.line < 243);
        if (fired) {
            EXPECT_EQ(s.offset, 413u) << s.line;
        } else if (counting) {
            EXPECT_EQ(s.offset, 418u) << s.line;
        }
    }
}

TEST_F(SchedFrame, DmaCountdownEndsOnTheRightLine)
{
    struct Case {
        uint32_t reg1, reg12;
        int32_t bytes;
        uint32_t end_line; // the line whose H-blank event ends the countdown
    };
    const Case cases[] = {
        {0x40, 0x81, 1000, 55}, // 18 per line: the 56th H-blank
        {0x40, 0x00, 1000, 62}, // 16 per line
        {0x00, 0x81, 1000, 4},  // display off: 205 per line, the 5th
        {0x00, 0x00, 1000, 5},  // 167 per line
        {0x40, 0x81, 1, 0},
        // Counts that run out exactly at an H-blank: 0 left ends the countdown.
        {0x40, 0x81, 3 * 18, 2},
        {0x00, 0x81, 2 * 205, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reg1 " << c.reg1 << " reg12 " << c.reg12 << " bytes " << c.bytes);
        sched_test_reset(0);
        SchedTrace t;
        vdp_state.regs[1] = static_cast<uint8_t>(c.reg1);
        vdp_state.regs[12] = static_cast<uint8_t>(c.reg12);
        vdp_state.dma_bytes_left = c.bytes;
        vdp_state.dma_busy = 1;
        sched_run_frame();
        const auto end = first_slice(t, &SchedTrace::Slice::dma_busy, 0, 0);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->line, c.end_line);
        EXPECT_EQ(end->offset, 413u);
        EXPECT_EQ(vdp_state.dma_bytes_left, 0);
    }
}

TEST_F(SchedFrame, CountdownSpeedsUpInTheVerticalBlank)
{
    // 500 bytes from the start of line 240 of the second frame: 18 on lines
    // 240-242, then 205 per line from line 243, where vblank is already set.
    vdp_state.regs[1] = 0x40;
    vdp_state.regs[12] = 0x81;
    sched_run_frame();
    trace.in_slice = [](int32_t) {
        if (sched_state.line == 240 && sched_state.next_event == LINE_VINT) {
            vdp_state.dma_bytes_left = 500;
            vdp_state.dma_busy = 1;
        }
    };
    sched_run_frame();
    // 500 - 3 x 18 = 446; 446 - 205 = 241; 241 - 205 = 36; 36 - 205 < 0 on line 245.
    uint32_t end_line = 0;
    bool busy = false;
    for (const auto& s : trace.slices) {
        if (s.frame == 1 && s.dma_busy)
            busy = true;
        else if (busy && s.frame == 1 && !s.dma_busy) {
            end_line = s.line;
            break;
        }
    }
    EXPECT_EQ(end_line, 245u);
}

TEST_F(SchedFrame, FrameEndsOnceAndTheNextBegins)
{
    trace.overrun = 3;
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        trace.calls.clear();
        sched_run_frame();
        EXPECT_EQ(sched_state.frame, frame);
        // Line 0's start of the first frame comes from the reset; later ones
        // were begun by the call before.
        std::vector<std::string> calls{"sound_frame_end", "frame_finish", "z80_clear_sync", "sound_frame_begin"};
        if (frame == 1)
            calls.insert(calls.begin(), "sound_frame_begin");
        EXPECT_EQ(trace.calls, calls) << "frame " << frame;
        // The last slice of a line overshoots by 3; the next frame's line 0
        // begins at clock 0 with its line-start work done.
        EXPECT_EQ(trace.clock_at_frame_end, 262u * 487 + 3);
        EXPECT_EQ(cpu68k_clock_count, 0u);
        EXPECT_EQ(sched_state.line, 0u);
        EXPECT_EQ(sched_state.next_event, static_cast<uint32_t>(LINE_VINT));
        EXPECT_EQ(sched_state.slice_left, 38);
        EXPECT_EQ(vdp_state.odd_frame, frame & 1);
    }
    // Slices of an undisturbed line: 38, 375, 36 and 38 clocks.
    std::vector<uint32_t> offsets;
    for (const auto& s : trace.slices)
        if (s.frame == 2 && s.line == 100)
            offsets.push_back(s.offset);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{3, 41, 416, 452}));
}

TEST_F(SchedFrame, StepAndDueEventsVariants)
{
    // Single steps of 4 clocks reach the V-int check after 10 steps (40 clocks).
    sched_run_due_events();
    EXPECT_EQ(sched_state.next_event, static_cast<uint32_t>(LINE_VINT));
    EXPECT_EQ(sched_state.slice_left, 38);
    for (int i = 0; i < 9; ++i)
        sched_step();
    EXPECT_EQ(sched_state.next_event, static_cast<uint32_t>(LINE_VINT));
    sched_step();
    EXPECT_EQ(sched_state.next_event, static_cast<uint32_t>(LINE_HBLANK));
    EXPECT_EQ(sched_state.slice_left, 413 - 40);

    // Moving the clock by hand and asking for the due events runs them.
    cpu68k_clock_count = 487 * 3 + 1;
    sched_run_due_events();
    EXPECT_EQ(sched_state.line, 3u);
    EXPECT_EQ(sched_state.next_event, static_cast<uint32_t>(LINE_VINT));
    EXPECT_EQ(sched_state.slice_left, 37);
}

} // namespace
