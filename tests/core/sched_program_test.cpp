// 68000 programs run by the real execution engine, handlers and memory map
// between the scheduler's events: interrupts are taken through their
// autovectors, and a DMA started by a store holds off the interrupt it makes
// due until the 68000 runs again.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/cart.h"
#include "core/mem68k.h"
#include "core/sched_doubles.h"

namespace {

// Hand-assembled instructions.
constexpr uint16_t MOVE_W_IMM_ABS = 0x33FC; // move.w #imm,addr.l
constexpr uint16_t MOVE_W_ABS_ABS = 0x33F9; // move.w addr.l,addr.l
constexpr uint16_t ADDQ_W_1_ABS = 0x5279;   // addq.w #1,addr.l
constexpr uint16_t BRA_SELF = 0x60FE;       // bra.s *
constexpr uint16_t RTE = 0x4E73;

// Work RAM words the interrupt handlers keep.
constexpr uint32_t LEVEL4_COUNT = 0x0000, LEVEL6_COUNT = 0x0002, LEVEL6_HV = 0x0004;

class SchedProgram : public ::testing::Test {
protected:
    SchedTrace trace;
    std::vector<uint8_t> image = std::vector<uint8_t>(0x8000 + CART_IMAGE_PAD);
    cart_image_t saved_image = cart_image;

    void SetUp() override
    {
        cart_image = {image.data(), 0x8000, 0};
        ASSERT_EQ(mem68k_init(), 0);
        ASSERT_EQ(cpu68k_init(), 0);
        put_long(0x000, 0x00FFFE00); // stack
        put_long(0x004, 0x00000200); // start
        put_long(0x070, 0x00000300); // level 4
        put_long(0x078, 0x00000320); // level 6
        put_words(0x300, {ADDQ_W_1_ABS, 0x00FF, LEVEL4_COUNT, RTE});
        put_words(0x320, {ADDQ_W_1_ABS, 0x00FF, LEVEL6_COUNT, MOVE_W_ABS_ABS, 0x00C0, 0x0008, 0x00FF, LEVEL6_HV, RTE});
    }
    void TearDown() override
    {
        cpu68k_flush_cache();
        cart_image = saved_image;
        sched_test_reset(0);
    }

    void put_words(uint32_t a, std::initializer_list<uint16_t> words)
    {
        for (const uint16_t w : words) {
            image[a++] = static_cast<uint8_t>(w >> 8);
            image[a++] = static_cast<uint8_t>(w);
        }
    }
    void put_long(uint32_t a, uint32_t v) { put_words(a, {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)}); }

    // The program at 0x200: the control words in order, then a loop.
    void start(std::initializer_list<uint16_t> control_words)
    {
        uint32_t a = 0x200;
        for (const uint16_t w : control_words) {
            put_words(a, {MOVE_W_IMM_ABS, w, 0x00C0, 0x0004});
            a += 8;
        }
        put_words(a, {BRA_SELF});

        sched_test_reset(0);
        cpu68k_flush_cache();
        cpu68k_reset();
        sched_links.cpu_run = reg68k_run;
        sched_links.cpu_interrupt = reg68k_request_interrupt;
    }

    static uint16_t ram_word(uint32_t offset)
    {
        return static_cast<uint16_t>(cpu68k_work_ram[offset] << 8 | cpu68k_work_ram[offset + 1]);
    }
};

TEST_F(SchedProgram, TakesItsInterruptsEveryFrame)
{
    struct Case {
        uint16_t reg10;
        uint16_t level4;
    };
    const Case cases[] = {{0, 224}, {1, 112}, {2, 74}, {223, 1}, {224, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg10);
        // Horizontal interrupts on, the counter, display and vertical interrupts on.
        start({0x8014, static_cast<uint16_t>(0x8A00 | c.reg10), 0x8164});
        for (uint16_t frame = 1; frame <= 3; ++frame) {
            sched_run_frame();
            EXPECT_EQ(ram_word(LEVEL4_COUNT), frame * c.level4) << "frame " << frame;
            EXPECT_EQ(ram_word(LEVEL6_COUNT), frame) << "frame " << frame;
            // The vertical interrupt is taken on line 243: V = 243 - 19.
            EXPECT_EQ(ram_word(LEVEL6_HV) >> 8, 224) << "frame " << frame;
        }
    }
}

TEST_F(SchedProgram, InterruptDueDuringADmaStallWaitsForTheNextSlice)
{
    // 2816 words from ROM 0x1000 to VRAM 0, started at clock 0 of line 0
    // with the display on in 40-cell mode: 18 bytes a line up to line 243,
    // 205 a line after, so the 5632 bytes end 23 clocks into line 250.  The
    // vertical interrupt of line 243 falls inside the stall and is taken
    // when the 68000 runs again, on line 250.
    for (uint32_t i = 0; i < 2816; ++i)
        put_words(0x1000 + 2 * i, {static_cast<uint16_t>(0xA000 + i)});
    start({0x8174, 0x8C81, 0x8F02, 0x9300, 0x940B, 0x9500, 0x9608, 0x9700, 0x4000, 0x0080});
    sched_run_frame();

    EXPECT_EQ(ram_word(LEVEL6_COUNT), 1);
    EXPECT_EQ(ram_word(LEVEL6_HV) >> 8, 250 - 19);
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
