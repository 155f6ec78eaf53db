// 68000 programs run by the real execution engine between the scheduler's
// events: interrupts are taken through their autovectors, and a DMA started by
// a store holds off the interrupt it makes due until the 68000 runs again.
// The instructions are the engine tests' stand-in handlers (MOVE, Bcc, RTE);
// the VDP page is a stand-in for the memory map's.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/cart.h"
#include "core/sched_doubles.h"
#include "m68k/flat_memory.h"
#include "m68k/test_handlers.h"

namespace {

using zevo_test::flat_memory;

// Stores to 0x100000 and 0x200000 mark the level-4 and level-6 handlers.
struct Marks {
    struct Mark {
        uint32_t frame, line;
    };
    std::vector<Mark> level4, level6;
    static inline Marks* current = nullptr;
};

void mark(uint32_t address, uint32_t)
{
    auto& to = (address >> 20) == 1 ? Marks::current->level4 : Marks::current->level6;
    to.push_back({sched_state.frame, sched_state.line});
}

void vdp_store_word(uint32_t address, uint32_t value)
{
    if ((address & 0x1F) < 4)
        vdp_data_write(static_cast<uint16_t>(value));
    else if ((address & 0x1F) < 8)
        vdp_ctrl_write(static_cast<uint16_t>(value));
}

constexpr uint16_t MOVE_W_IMM_ABS = 0x33FC; // move.w #imm,addr.l
constexpr uint16_t MOVE_W_D0_ABS = 0x33C0;  // move.w d0,addr.l
constexpr uint16_t BRA_SELF = 0x60FE;
constexpr uint16_t RTE = 0x4E73;

class SchedProgram : public ::testing::Test {
protected:
    flat_memory memory;
    SchedTrace trace;
    Marks marks;
    cart_image_t saved_image = cart_image;

    void SetUp() override
    {
        // The flat memory's low 4 MB serve as the cartridge image.
        cart_image = {&flat_memory::at(0), 0x400000, 0};
        ASSERT_EQ(zevo_test::install_test_handlers(), 0);
        cpu68k_flush_cache();
        Marks::current = &marks;
        mem68k_page_table.store_word[0x100] = mark;
        mem68k_page_table.store_word[0x200] = mark;
        mem68k_page_table.store_word[0xC00] = vdp_store_word;

        memory.put_long(0x000, 0x00FFFE00); // stack
        memory.put_long(0x004, 0x00000200); // start
        memory.put_long(0x070, 0x00000300); // level 4
        memory.put_long(0x078, 0x00000320); // level 6
        memory.put_words(0x300, {MOVE_W_D0_ABS, 0x0010, 0x0000, RTE});
        memory.put_words(0x320, {MOVE_W_D0_ABS, 0x0020, 0x0000, RTE});
    }
    void TearDown() override
    {
        Marks::current = nullptr;
        cart_image = saved_image;
        cpu68k_flush_cache();
        cpu68k_init();
        sched_test_reset(0);
    }

    // The program at 0x200: the control words in order, then a loop.
    void start(std::initializer_list<uint16_t> control_words)
    {
        uint32_t a = 0x200;
        for (const uint16_t w : control_words) {
            memory.put_words(a, {MOVE_W_IMM_ABS, w, 0x00C0, 0x0004});
            a += 8;
        }
        memory.put_words(a, {BRA_SELF});

        sched_test_reset(0);
        cpu68k_reset();
        sched_links.cpu_run = reg68k_run;
        sched_links.cpu_interrupt = reg68k_request_interrupt;
    }

    static size_t count(const std::vector<Marks::Mark>& marks, uint32_t frame)
    {
        size_t n = 0;
        for (const auto& m : marks)
            n += m.frame == frame;
        return n;
    }
};

TEST_F(SchedProgram, TakesItsInterruptsEveryFrame)
{
    struct Case {
        uint16_t reg10;
        size_t level4;
    };
    const Case cases[] = {{0, 224}, {1, 112}, {2, 74}, {223, 1}, {224, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg10);
        marks = {};
        start({0x8014, static_cast<uint16_t>(0x8A00 | c.reg10), 0x8164});
        for (int f = 0; f < 3; ++f)
            sched_run_frame();
        for (uint32_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(count(marks.level4, frame), c.level4) << "frame " << frame;
            EXPECT_EQ(count(marks.level6, frame), 1u) << "frame " << frame;
        }
        for (const auto& m : marks.level4) {
            EXPECT_GE(m.line, 18u);
            EXPECT_LE(m.line, 241u);
        }
        for (const auto& m : marks.level6)
            EXPECT_EQ(m.line, 243u);
    }
}

TEST_F(SchedProgram, InterruptDueDuringADmaStallWaitsForTheNextSlice)
{
    // 2816 words from ROM 0x1000 to VRAM 0, started at clock 0 of line 0
    // with the display on in 40-cell mode: 18 bytes a line up to line 243, 205 a line after,
    // so the 5632 bytes end 23 clocks into line 250.  The vertical interrupt
    // of line 243 falls inside the stall.
    for (uint32_t i = 0; i < 2816; ++i)
        memory.put_words(0x1000 + 2 * i, {static_cast<uint16_t>(0xA000 + i)});
    start({0x8174, 0x8C81, 0x8F02, 0x9300, 0x940B, 0x9500, 0x9608, 0x9700, 0x4000, 0x0080});
    sched_run_frame();

    ASSERT_EQ(marks.level6.size(), 1u);
    EXPECT_EQ(marks.level6[0].line, 250u);
    EXPECT_EQ(vdp_state.vram[0], 0xA0);
    EXPECT_EQ(vdp_state.vram[1], 0x00);
    EXPECT_EQ(vdp_state.vram[2 * 2815], 0xAA);
    EXPECT_EQ(vdp_state.vram[2 * 2815 + 1], 0xFF);
    EXPECT_EQ(vdp_state.regs[21] | vdp_state.regs[22] << 8, 0x0800 + 2816);
    EXPECT_EQ(sched_state.frame, 1u);
    EXPECT_EQ(cpu68k_hold, 0u);
    EXPECT_EQ(cpu68k_regs.pending_level, 0);
}

} // namespace
