// The 68000 side's control of the Z80: catch-up, bus request and reset,
// banking and the vertical interrupt.  The Z80 runs NOPs out of its cleared
// RAM, so PC counts the instructions run.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/cpu68k.h"
#include "z80/cpuz80.h"
#include "z80/z80.h"

namespace {

struct Z80Glue : ::testing::Test {
    void SetUp() override
    {
        cpuz80_init();
        cpu68k_clock_count = 0;
    }
    void TearDown() override { cpu68k_clock_count = 0; }
    static void let_run()
    {
        cpuz80_bus.running = 1;
        cpuz80_bus.reset_held = 0;
    }
};

struct catch_up_case {
    uint32_t clock;
    int32_t sync_point;
    uint32_t nops; // instructions run
    int32_t new_sync_point;
};

TEST_F(Z80Glue, CatchUpRunsSevenFifteenthsOfTheClock)
{
    const catch_up_case cases[] = {
        {1000, 0, 117, 1002},   // 466 cycles asked, 468 run
        {487, 0, 57, 488},      // one line: 227 cycles asked, 228 run
        {1002, 1002, 1, 1010},  // nothing owed: still one instruction
        {1000, 1010, 1, 1018},  // sync point ahead of the clock: the same
        {3000, 2990, 1, 2998},  // 10 clocks -> 4 cycles, which give back 8
    };
    for (const auto& c : cases) {
        SetUp();
        let_run();
        cpu68k_clock_count = c.clock;
        cpuz80_bus.sync_point = c.sync_point;
        cpuz80_sync();
        EXPECT_EQ(z80_state.pc, c.nops) << c.clock;
        EXPECT_EQ(cpuz80_bus.sync_point, c.new_sync_point) << c.clock;
    }
}

TEST_F(Z80Glue, AfterResetTheCatchUpOnlyMovesTheSyncPoint)
{
    EXPECT_EQ(cpuz80_bus.reset_held, 1);
    EXPECT_EQ(cpuz80_bus.running, 0);
    cpu68k_clock_count = 5000;
    cpuz80_sync();
    EXPECT_EQ(z80_state.pc, 0u);
    EXPECT_EQ(cpuz80_bus.sync_point, 5000);
    cpuz80_clear_sync();
    EXPECT_EQ(cpuz80_bus.sync_point, 0);
}

struct line_step {
    const char* what;
    void (*call)();
    uint32_t clock;
    uint32_t pc_after;
    int32_t sync_after;
    uint8_t running, reset_held;
};

TEST_F(Z80Glue, BusAndResetLinesCatchUpBeforeTheyChange)
{
    let_run();
    const line_step steps[] = {
        {"request at 1000", cpuz80_bus_request, 1000, 117, 1002, 0, 0},
        {"release at 3000", [] { cpuz80_bus_release(); }, 3000, 117, 3000, 1, 0},
        {"release again", [] { cpuz80_bus_release(); }, 3500, 117, 3000, 1, 0},
        {"hold reset at 3500", cpuz80_hold_reset, 3500, 0, 3000 + 236 * 15 / 7, 1, 1},
        {"release reset at 4000", cpuz80_release_reset, 4000, 0, 4000, 1, 0},
        {"release reset again", cpuz80_release_reset, 4500, 0, 4000, 1, 0},
        {"line end at 4487", cpuz80_sync, 4487, 57, 4488, 1, 0},
    };
    for (const auto& s : steps) {
        cpu68k_clock_count = s.clock;
        s.call();
        EXPECT_EQ(z80_state.pc, s.pc_after) << s.what;
        EXPECT_EQ(cpuz80_bus.sync_point, s.sync_after) << s.what;
        EXPECT_EQ(cpuz80_bus.running, s.running) << s.what;
        EXPECT_EQ(cpuz80_bus.reset_held, s.reset_held) << s.what;
    }
}

struct bank_case {
    std::initializer_list<uint8_t> writes;
    uint32_t base;
};

TEST_F(Z80Glue, NineWritesSetTheBank)
{
    const bank_case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 1}, 0x808000},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x800000},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x008000},
        {{0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF}, 0xAA8000}, // bit 0 only
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0xFF8000},                   // the oldest bits fall out
    };
    for (const auto& c : cases) {
        cpuz80_bus.bank_base = 0;
        for (uint8_t w : c.writes)
            cpuz80_bank_write(w);
        EXPECT_EQ(cpuz80_bus.bank_base, c.base);
    }
}

TEST_F(Z80Glue, VerticalInterruptWaitsForEiAndComesOnce)
{
    let_run();
    z80_state.im = 1;
    z80_state.sp = 0x1000;
    cpuz80_ram[0x10] = 0xFB; // EI, reached after 16 NOPs
    cpuz80_ram[0x38] = 0x76; // the handler: HALT

    cpuz80_interrupt();      // interrupts off: remembered
    EXPECT_EQ(cpuz80_bus.irq_deferred, 1u);
    EXPECT_EQ(z80_state.pc, 0u);

    cpu68k_clock_count = 300; // 140 cycles: EI runs among them
    cpuz80_sync();
    EXPECT_EQ(z80_state.iff1, 1);
    EXPECT_NE(z80_state.pc, 0x38u);
    EXPECT_EQ(cpuz80_bus.irq_deferred, 1u);

    const uint32_t resume = z80_state.pc;
    cpu68k_clock_count = 600; // the next catch-up delivers it first
    cpuz80_sync();
    EXPECT_EQ(cpuz80_bus.irq_deferred, 0u);
    EXPECT_EQ(z80_state.pc, 0x38u); // halted in the handler
    EXPECT_EQ(cpuz80_ram[0x0FFE], resume & 0xFF);

    z80_state.iff1 = 1; // delivered once only
    cpu68k_clock_count = 900;
    cpuz80_sync();
    EXPECT_EQ(z80_state.sp, 0x0FFEu);
}

TEST_F(Z80Glue, VerticalInterruptIsTakenAtOnceWhenEnabledEvenWithTheBusHeld)
{
    z80_state.im = 1;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.sp = 0x1000;
    cpuz80_bus.reset_held = 0; // bus still requested
    cpuz80_interrupt();
    EXPECT_EQ(z80_state.pc, 0x38u);
    EXPECT_EQ(cpuz80_bus.irq_deferred, 0u);
    EXPECT_EQ(z80_state.entry_cycles_owed, 13);
}

TEST_F(Z80Glue, VerticalInterruptIsDroppedWhileResetIsHeld)
{
    cpuz80_interrupt();
    EXPECT_EQ(cpuz80_bus.irq_deferred, 0u);
    let_run();
    z80_state.iff1 = 1;
    cpu68k_clock_count = 100;
    cpuz80_sync();
    EXPECT_NE(z80_state.pc, 0x38u);
}

TEST_F(Z80Glue, HoldingResetKeepsADeferredInterrupt)
{
    let_run();
    cpuz80_interrupt();
    cpuz80_hold_reset();
    EXPECT_EQ(cpuz80_bus.irq_deferred, 1u);
    EXPECT_EQ(z80_state.irq_ack != 0, true); // acknowledge routine installed again
}

TEST_F(Z80Glue, TheZ80RequestingItsOwnBusDoesNotRunItselfAgain)
{
    let_run();
    cpuz80_bus.bank_base = 0xA10000; // 0x9100 is the bus request register
    const uint8_t program[] = {
        0x3E, 0x01,       // LD A,1
        0x32, 0x00, 0x91, // loop: LD (0x9100),A
        0x18, 0xFB,       // JR loop
    };
    std::copy(std::begin(program), std::end(program), cpuz80_ram);
    cpu68k_clock_count = 1000;
    cpuz80_sync(); // 466 cycles asked: the slice runs to its end once, 470 run
    EXPECT_EQ(cpuz80_bus.running, 0);
    EXPECT_EQ(cpuz80_bus.sync_point, 470 * 15 / 7);
    cpu68k_clock_count = 2000;
    const uint32_t pc = z80_state.pc;
    cpuz80_sync();
    EXPECT_EQ(z80_state.pc, pc);
    EXPECT_EQ(cpuz80_bus.sync_point, 2000);
}

TEST_F(Z80Glue, PortsReadZeroAndIgnoreWrites)
{
    EXPECT_EQ(cpuz80_port_read(0x12), 0);
    cpuz80_port_write(0x12, 0x34);
    EXPECT_EQ(cpuz80_irq_ack(0), 0xFF);
}

TEST_F(Z80Glue, ResetClearsRamAndHoldsTheZ80)
{
    cpuz80_ram[0x1FFF] = 0x55;
    cpuz80_bus = {0x8000, 1, 0, 1, 77, 0};
    cpuz80_reset();
    EXPECT_EQ(cpuz80_ram[0x1FFF], 0);
    EXPECT_EQ(cpuz80_bus.bank_base, 0u);
    EXPECT_EQ(cpuz80_bus.running, 0);
    EXPECT_EQ(cpuz80_bus.reset_held, 1);
    EXPECT_EQ(cpuz80_bus.irq_deferred, 0u);
    EXPECT_EQ(cpuz80_bus.sync_point, 0);
}

} // namespace
