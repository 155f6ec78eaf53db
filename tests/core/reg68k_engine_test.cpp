// Decoding into blocks, flag liveness, the block cache and the execution
// engine with interrupts and exceptions, driven by the real handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "frontend/frontend.h"
#include "m68k/flat_memory.h"

namespace {

using zevo_test::flat_memory;

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cpu68k_init(), 0) << cpu68k_init_message;
        cpu68k_flush_cache();
        cpu68k_regs = {};
        cpu68k_hold = 0;
        cpu68k_clock_count = 0;
        cpu68k_regs.sr = 0x2700;
        cpu68k_regs.regs[15] = 0xFF8000;
        for (uint32_t v = 0; v < 64; ++v) { // vector v: a BRA to itself at 0x10000 + 0x100 x v
            memory.put_long(v * 4, 0x10000 + 0x100 * v);
            memory.put_words(0x10000 + 0x100 * v, {0x60FE});
        }
    }
    void TearDown() override { cpu68k_flush_cache(); }

    flat_memory memory;
    uint32_t* r = cpu68k_regs.regs;

    static std::vector<ipc> records(const ipc_list* l)
    {
        std::vector<ipc> v;
        for (const ipc* i = l->records(); i->handler; ++i)
            v.push_back(*i);
        return v;
    }
    static cpu68k_handler plain(uint16_t op) { return cpu68k_handlers_by_opcode[op].plain; }
    static cpu68k_handler flagged(uint16_t op) { return cpu68k_handlers_by_opcode[op].flags; }
};

// ---------------------------------------------------------------------------
// Decoding.

struct decode_case {
    const char* what;
    uint32_t address;
    std::vector<uint16_t> words;
    uint16_t length;
    uint32_t src, dst;
};

TEST_F(Engine, DecodesOperandsAndBranchTargets)
{
    const decode_case cases[] = {
        {"BRA.B +4", 0x1000, {0x6004}, 1, 0x1006, 0},
        {"BRA.B -2 targets itself", 0x1000, {0x60FE}, 1, 0x1000, 0},
        {"BEQ with byte 0 takes the word", 0x1000, {0x6700, 0xFFF0}, 2, 0x0FF2, 0},
        {"BSR.W", 0x2000, {0x6100, 0x0100}, 2, 0x2102, 0},
        {"DBF", 0x1000, {0x51C8, 0xFFFC}, 2, 0x0FFE, 0},
        {"MOVE.W d16(A0),abs.W", 0x1000, {0x31E8, 0x8000, 0x9000}, 3, 0xFFFF8000, 0xFFFF9000},
        {"MOVE.L #imm,abs.L", 0x1000, {0x23FC, 0x1234, 0x5678, 0x00FF, 0x0010}, 5, 0x12345678, 0x00FF0010},
        {"MOVE.B d8(A0,D1.L),D0", 0x1000, {0x1030, 0x18FE}, 2, 0x18FFFFFE, 0},
        {"MOVE.W d16(PC),D0", 0x1000, {0x303A, 0x0010}, 2, 0x1012, 0},
        {"MOVE.W d8(PC,A2.W),D0", 0x1000, {0x303B, 0xA0F0}, 2, 0xA0000FF2, 0},
        {"MOVE.B #imm,D0 keeps the low byte", 0x1000, {0x103C, 0xAB12}, 2, 0x12, 0},
        {"ADDQ.L #5,D0", 0x1000, {0x5A80}, 1, 5, 0},
        {"MOVEQ #-1,D3", 0x1000, {0x76FF}, 1, 0xFFFFFFFF, 0},
        {"TRAP #9", 0x1000, {0x4E49}, 1, 9, 0},
        {"MOVEM.W regs,-(A7) mask first", 0x1000, {0x48A7, 0xC0C0}, 2, 0xC0C0, 0},
        {"MOVEM.L d16(PC),regs", 0x1000, {0x4CFA, 0x0003, 0x0010}, 3, 0x0003, 0x1014},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> code;
        for (uint16_t w : c.words) {
            code.push_back(uint8_t(w >> 8));
            code.push_back(uint8_t(w));
        }
        ipc rec{};
        cpu68k_decode_ipc(c.address, code.data(), cpu68k_iib_by_opcode[c.words[0]], &rec);
        EXPECT_EQ(rec.opcode, c.words[0]) << c.what;
        EXPECT_EQ(rec.length, c.length) << c.what;
        EXPECT_EQ(rec.src, c.src) << c.what;
        if (c.dst) {
            EXPECT_EQ(rec.dst, c.dst) << c.what;
        }
    }
}

TEST_F(Engine, DecodingAtTheEndOfWorkRamWrapsThroughThePageHandlers)
{
    memory.put_words(0xFFFFFE, {0x303C}); // MOVE.W #imm,D0 at the last word of work RAM
    memory.put_words(0x000000, {0xBEEF}); // its immediate lies at the wrapped address 0
    cpu68k_work_ram[0x10000] = 0x11;      // the spare bytes must not be read as code
    ipc rec{};
    cpu68k_decode_ipc(0xFFFFFE, cpu68k_work_ram + 0xFFFE, cpu68k_iib_by_opcode[0x303C], &rec);
    EXPECT_EQ(rec.length, 2);
    EXPECT_EQ(rec.src, 0xBEEFu);
}

TEST_F(Engine, BlocksEndAtTheirFirstBlockEnder)
{
    const struct {
        uint16_t opcode;
        size_t records;
    } cases[] = {{0x4AFC, 1}, {0x6000, 1}, {0x4E75, 1}, {0x4E71, 3}};
    for (const auto& c : cases) {
        cpu68k_flush_cache();
        memory.put_words(0x3000, {c.opcode, 0x0000, 0x4E71, 0x4E75});
        ipc_list* l = cpu68k_build_ipc_list(0x3000);
        EXPECT_EQ(records(l).size(), c.records) << std::hex << c.opcode;
        std::free(l);
    }
}

TEST_F(Engine, BlockGrowsInStepsUpToItsLimit)
{
    for (uint32_t i = 0; i < 40; ++i)
        memory.put_words(0x4000 + 2 * i, {0x4E71});
    memory.put_words(0x4000 + 80, {0x4E75});
    ipc_list* l = cpu68k_build_ipc_list(0x4000);
    EXPECT_EQ(records(l).size(), 41u);
    EXPECT_EQ(l->total_clocks, 40u * 4 + 20);
    EXPECT_EQ(l->start_pc, 0x4000u);
    std::free(l);

    for (uint32_t i = 0; i < 10020; ++i)
        memory.put_words(0x100000 + 2 * i, {0x4E71});
    EXPECT_THROW(
        try { cpu68k_build_ipc_list(0x100000); } catch (const EmulationError& e) {
            EXPECT_EQ(std::string(e.what()), "Something has gone seriously wrong @ 00104E40");
            throw;
        },
        EmulationError);
}

TEST_F(Engine, UndefinedOpcodeInABlockIsFatal)
{
    memory.put_words(0x5000, {0x4E71, 0x4AFB});
    try {
        cpu68k_build_ipc_list(0x5000);
        FAIL() << "no error";
    } catch (const EmulationError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid instruction @ 00005002");
    }
}

// ---------------------------------------------------------------------------
// Flag liveness.

struct liveness_case {
    const char* what;
    std::vector<uint16_t> code;
    std::vector<uint8_t> written; // narrowed masks, in order
};

TEST_F(Engine, LivenessKeepsOnlyFlagsThatAreRead)
{
    const liveness_case cases[] = {
        {"MOVE.W D0,D1; ADD.W D2,D3; BEQ", {0x3200, 0xD642, 0x67FA}, {0x00, 0x1F, 0x00}},
        {"CMP.W D0,D1; BNE", {0xB240, 0x66FC}, {0x1E, 0x00}},
        {"TST.W D0; MOVEQ #0,D1; RTS", {0x4A40, 0x7200, 0x4E75}, {0x00, 0x1E, 0x00}},
        // NEGX reads X and Z: the SUB before it must keep both.
        {"SUB.L D0,D1; NEGX.L D2; MOVEQ #0,D3; RTS", {0x9280, 0x4082, 0x7600, 0x4E75}, {0x05, 0x01, 0x1E, 0x00}},
        // CLR leaves X: ADDX after it still reads the X of ADDQ; CLR lists
        // N, Z, V and C as read, so they stay live before it too.
        {"ADDQ.W #1,D0; CLR.W D1; ADDX.W D2,D3; RTS", {0x5240, 0x4241, 0xD742, 0x4E75}, {0x1F, 0x04, 0x1F, 0x00}},
        // NBCD reads X and Z.
        {"ADD.B D0,D1; NBCD D2; MOVEQ #0,D3; RTS", {0xD200, 0x4802, 0x7600, 0x4E75}, {0x05, 0x01, 0x1E, 0x00}},
        // ORI to CCR reads every flag and writes none.
        {"MOVEQ #0,D0; ORI #1,CCR; RTS", {0x7000, 0x003C, 0x0001, 0x4E75}, {0x1E, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        cpu68k_flush_cache();
        std::vector<uint16_t> code = c.code;
        for (size_t i = 0; i < code.size(); ++i)
            memory.put_words(0x6000 + 2 * uint32_t(i), {code[i]});
        ipc_list* l = cpu68k_build_ipc_list(0x6000);
        const auto recs = records(l);
        ASSERT_EQ(recs.size(), c.written.size()) << c.what;
        for (size_t i = 0; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].flags_written, c.written[i]) << c.what << " #" << i;
            EXPECT_EQ(recs[i].handler, c.written[i] ? flagged(recs[i].opcode) : plain(recs[i].opcode))
                << c.what << " #" << i;
        }
        std::free(l);
    }
}

// ---------------------------------------------------------------------------
// Block cache and runs.

TEST_F(Engine, BucketCollisionsKeepBothBlocks)
{
    memory.put_words(0x1000, {0x7001, 0x4E75}); // MOVEQ #1,D0; RTS
    memory.put_words(0x9000, {0x7002, 0x4E75}); // same bucket: 0x8000 apart
    memory.put_long(0xFF7FF8, 0x9000);
    memory.put_long(0xFF7FFC, 0x1000);
    r[15] = 0xFF7FF8;
    cpu68k_regs.pc = 0x1000;
    reg68k_run(1);
    EXPECT_EQ(r[0], 1u);
    EXPECT_EQ(cpu68k_regs.pc, 0x9000u);
    reg68k_run(1);
    EXPECT_EQ(r[0], 2u);
    EXPECT_EQ(cpu68k_regs.pc, 0x1000u);
    reg68k_run(1);
    const uint32_t bucket = (0x1000 >> 1) & 0x3FFF;
    int chain = 0;
    for (ipc_list* l = cpu68k_block_cache[bucket]; l; l = l->next)
        ++chain;
    EXPECT_EQ(chain, 2);
    EXPECT_EQ(cpu68k_block_cache[bucket]->start_pc, 0x9000u); // pushed at the head
}

TEST_F(Engine, BudgetOverrunIsReturned)
{
    memory.put_words(0x2000, {0x4E71, 0x4E71, 0x60FA}); // NOP; NOP; BRA to the first NOP: 18 clocks
    cpu68k_regs.pc = 0x2000;
    EXPECT_EQ(reg68k_run(1), 17);
    EXPECT_EQ(cpu68k_clock_count, 18u);
    EXPECT_EQ(reg68k_run(36), 0);
    EXPECT_EQ(reg68k_run(37), 17);
    EXPECT_EQ(cpu68k_clock_count, 18u * 6);
}

// A wait loop: reads of work RAM or the VDP status into data registers and
// flags, and a branch back.  Every case is a block at 0x1000.
TEST_F(Engine, WaitLoopsAreTheBlocksThatOnlyReadAndBranchBack)
{
    const struct {
        const char* what;
        std::initializer_list<uint16_t> words;
        bool waits;
    } cases[] = {
        {"TST.B abs.L in work RAM; BEQ back", {0x4A39, 0x00FF, 0x0002, 0x67F8}, true},
        {"MOVE.W VDP status,D1; BTST #3,D1; BEQ back", {0x3239, 0x00C0, 0x0004, 0x0801, 0x0003, 0x67F4}, true},
        {"MOVE.W RAM mirror,D0; MOVE.W D0,D2; ANDI.W #4,D2; BTST #2,D0; BNE back",
         {0x3039, 0xE0FF, 0x0656, 0x3400, 0x0242, 0x0004, 0x0800, 0x0002, 0x66EE}, true},
        {"MOVEA.L #VDP control,A0; MOVE.W (A0),D0; BTST #3,D0; BNE back",
         {0x207C, 0x00C0, 0x0004, 0x3010, 0x0800, 0x0003, 0x66F2}, true},
        {"TST.B (A0) with A0 from before the block", {0x4A10, 0x67FC}, false},
        {"MOVEA.L #cartridge,A0; TST.B (A0)", {0x207C, 0x0000, 0x2000, 0x4A10, 0x67F8}, false},
        {"TST.B of the cartridge", {0x4A39, 0x0000, 0x2000, 0x67F8}, false},
        {"MOVE.W VDP data port,D1", {0x3239, 0x00C0, 0x0000, 0x0801, 0x0003, 0x67F4}, false},
        {"ADDQ.W #1,D0 counts the passes", {0x5240, 0x4A39, 0x00FF, 0x0002, 0x67F6}, false},
        {"ANDI.W #4,D2 before the block loads D2", {0x0242, 0x0004, 0x67FA}, false},
        {"MOVE.W D0 to work RAM", {0x33C0, 0x00FF, 0x0002, 0x67F8}, false},
        {"a branch past the start", {0x4A39, 0x00FF, 0x0002, 0x67FA}, false},
    };
    for (const auto& c : cases) {
        memory.put_words(0x1000, c.words);
        ipc_list* l = cpu68k_build_ipc_list(0x1000);
        EXPECT_EQ(l->waits, c.waits) << c.what;
        std::free(l);
    }
}

// The run of a wait loop ends where running it pass by pass ends: the same
// clock count, overrun and registers.
TEST_F(Engine, AWaitLoopRunsToTheEndOfItsBudgetAsPassByPass)
{
    // MOVE.W RAM,D0; MOVE.W D0,D2; ANDI.W #4,D2; BTST #2,D0; BNE back, then STOP.
    memory.put_words(0x1000, {0x3039, 0x00FF, 0x0656, 0x3400, 0x0242, 0x0004, 0x0800, 0x0002, 0x66EE, 0x4E72, 0x2700});
    memory.put_words(0xFF0656, {0x1234});
    cpu68k_regs.pc = 0x1000;
    r[2] = 0xFFFF0000;
    const int32_t overrun = reg68k_run(1000);
    const uint32_t clocks = cpu68k_clock_count;
    const uint32_t d0 = r[0], d2 = r[2], sr = cpu68k_regs.sr;
    EXPECT_EQ(cpu68k_regs.pc, 0x1000u);

    cpu68k_clock_count = 0;
    cpu68k_regs.pc = 0x1000;
    r[0] = 0;
    r[2] = 0xFFFF0000;
    int32_t stepped = 0;
    while (stepped < 1000)
        for (int i = 0; i < 5; ++i)
            stepped += reg68k_step();
    EXPECT_EQ(clocks, cpu68k_clock_count);
    EXPECT_EQ(overrun, stepped - 1000);
    EXPECT_EQ(r[0], d0);
    EXPECT_EQ(r[2], d2);
    EXPECT_EQ(r[2], 0xFFFF0004u);
    EXPECT_EQ(cpu68k_regs.sr, sr);
}

TEST_F(Engine, CodeAtTheTopOfWorkRamRunsUncached)
{
    memory.put_words(0xFF0000, {0x7005, 0x4E71, 0x4E75}); // MOVEQ #5,D0; NOP; RTS
    memory.put_long(0xFF8000, 0xFF0000);
    memory.put_long(0xFF8004, 0x2000);
    cpu68k_regs.pc = 0xFF0000;
    EXPECT_EQ(reg68k_run(1), 8 + 4 + 20 - 1);
    EXPECT_EQ(r[0], 5u);
    EXPECT_EQ(cpu68k_regs.sr & 0x0F, 0u); // flag-computing handlers always
    EXPECT_EQ(cpu68k_regs.pc, 0xFF0000u);
    for (ipc_list* head : cpu68k_block_cache)
        EXPECT_EQ(head, nullptr);
}

// Code in work RAM that never reaches an instruction ending a block must not
// keep the engine from its budget: a run stops at the end of work RAM (here a
// cleared RAM of ORI.B #0,D0, 8 clocks each) and at an exception (a DIVU by
// zero whose handler is the DIVU itself).
TEST_F(Engine, AnUncachedRunStopsAtTheEndOfWorkRamAndAtAnException)
{
    cpu68k_regs.pc = 0xFF0000;
    EXPECT_EQ(reg68k_run(1), 0x10000 / 4 * 8 - 1);
    EXPECT_EQ(cpu68k_regs.pc & 0xFFFFFF, 0u); // wrapped to the cartridge

    cpu68k_clock_count = 0;
    memory.put_words(0xFF0000, {0x82C0}); // DIVU D0,D1 with D0 = 0
    memory.put_long(5 * 4, 0xFF0000);
    cpu68k_regs.pc = 0xFF0000;
    const int32_t overrun = reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pc, 0xFF0000u);
    EXPECT_EQ(memory.get(0xFF7FFC, 4), 0xFF0002u);
    EXPECT_EQ(cpu68k_clock_count, uint32_t(overrun + 1));
    EXPECT_EQ(r[15], 0xFF8000u - 6); // one exception taken
}

TEST_F(Engine, StepRunsOneInstruction)
{
    memory.put_words(0x2000, {0x7280, 0x4E71});
    cpu68k_regs.pc = 0x2000;
    EXPECT_EQ(reg68k_step(), 8);
    EXPECT_EQ(r[1], 0xFFFFFF80u);
    EXPECT_EQ(cpu68k_regs.sr & 0xFF, uint32_t(SR_N));
    EXPECT_EQ(cpu68k_regs.pc, 0x2002u);
    memory.put_words(0x2002, {0x4E7A});
    try {
        reg68k_step();
        FAIL();
    } catch (const EmulationError& e) {
        EXPECT_EQ(std::string(e.what()), "REG68K: Invalid instruction @ 00002002\n");
    }
}

// ---------------------------------------------------------------------------
// Interrupts and exceptions.

struct frame_case {
    const char* what;
    uint32_t sr;
    int level;
    uint32_t pushed_sr;
    uint32_t sr_after;
};

TEST_F(Engine, AutovectorFrames)
{
    const frame_case cases[] = {
        {"supervisor", 0x2013, 6, 0x2013, 0x2613},
        {"user: S clear on the stack", 0x0013, 4, 0x0013, 0x2413},
        {"trace bit cleared", 0xA300, 6, 0xA300, 0x2600},
        {"level 7 whatever the mask", 0x2700, 7, 0x2700, 0x2700},
    };
    for (const auto& c : cases) {
        cpu68k_regs.sr = c.sr;
        cpu68k_regs.pc = 0x1234;
        r[15] = (c.sr & SR_S) ? 0xFF8000 : 0xFF9000; // active
        cpu68k_regs.other_sp = (c.sr & SR_S) ? 0xFF9000 : 0xFF8000;
        reg68k_request_interrupt(c.level);
        EXPECT_EQ(cpu68k_regs.pc, 0x10000u + 0x100 * uint32_t(24 + c.level)) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
        EXPECT_EQ(r[15], 0xFF8000u - 6) << c.what;
        EXPECT_EQ(memory.get(0xFF7FFA, 2), c.pushed_sr) << c.what;
        EXPECT_EQ(memory.get(0xFF7FFC, 4), 0x1234u) << c.what;
        if (!(c.sr & SR_S)) {
            EXPECT_EQ(cpu68k_regs.other_sp, 0xFF9000u) << c.what;
        }
        EXPECT_EQ(cpu68k_regs.pending_level, 0) << c.what;
    }
}

TEST_F(Engine, MaskedInterruptWaitsForTheNextRun)
{
    memory.put_words(0x1000, {0x46FC, 0x2700, 0x4E71, 0x60FC}); // MOVE #$2700,SR; NOP; BRA
    cpu68k_regs.pc = 0x1000;
    cpu68k_regs.sr = 0x2700;
    reg68k_request_interrupt(6);
    EXPECT_EQ(cpu68k_regs.pending_level, 6);
    EXPECT_EQ(cpu68k_regs.pc, 0x1000u);
    reg68k_request_interrupt(4); // replaces the pending 6
    EXPECT_EQ(cpu68k_regs.pending_level, 4);
    reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pending_level, 4); // mask still 7
    cpu68k_regs.sr = 0x2300;
    reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pending_level, 0);
    EXPECT_EQ(cpu68k_regs.sr & SR_MASK, 0x400u);
}

TEST_F(Engine, HeldCpuOnlyRecordsRequests)
{
    cpu68k_hold = 1;
    cpu68k_regs.sr = 0x2000;
    cpu68k_regs.pc = 0x1000;
    reg68k_request_interrupt(6);
    EXPECT_EQ(cpu68k_regs.pending_level, 6);
    EXPECT_EQ(cpu68k_regs.pc, 0x1000u);
    EXPECT_EQ(r[15], 0xFF8000u);
}

TEST_F(Engine, InterruptWakesStop)
{
    memory.put_words(0x1000, {0x4E72, 0x2000, 0x4E71});
    cpu68k_regs.pc = 0x1000;
    cpu68k_regs.sr = 0x2700;
    EXPECT_EQ(reg68k_run(10), 2); // STOP, then again every block: 4 clocks each
    EXPECT_EQ(cpu68k_regs.stopped, 1);
    EXPECT_EQ(cpu68k_regs.pc, 0x1000u);
    reg68k_request_interrupt(6);
    EXPECT_EQ(cpu68k_regs.stopped, 0);
    EXPECT_EQ(memory.get(0xFF7FFC, 4), 0x1004u); // past STOP and its immediate
}

TEST_F(Engine, TrapAndRteRoundTripFromUserMode)
{
    memory.put_words(0x1000, {0x4E43});                 // TRAP #3
    memory.put_words(0x10000 + 0x100 * 35, {0x4E73});   // RTE
    cpu68k_regs.pc = 0x1000;
    cpu68k_regs.sr = 0x0005;
    r[15] = 0xFF9000;                 // USP
    cpu68k_regs.other_sp = 0x1000000; // SSP: the push wraps into work RAM
    reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pc, 0x10000u + 0x100 * 35);
    EXPECT_EQ(cpu68k_regs.sr, 0x2005u);
    EXPECT_EQ(r[15], 0x1000000u - 6);
    EXPECT_EQ(cpu68k_regs.other_sp, 0xFF9000u);
    EXPECT_EQ(memory.get(0xFFFFFC, 4), 0x1002u); // the next instruction
    EXPECT_EQ(memory.get(0xFFFFFA, 2), 0x0005u); // the SR from before the entry
    reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pc, 0x1002u);
    EXPECT_EQ(cpu68k_regs.sr, 0x0005u);
    EXPECT_EQ(r[15], 0xFF9000u);
    EXPECT_EQ(cpu68k_regs.other_sp, 0x1000000u);
}

TEST_F(Engine, ExceptionInTheMiddleOfABlockEndsIt)
{
    // DIVU D0,D1 with D0 = 0; MOVEQ #7,D2; BRA: the MOVEQ was decoded for
    // the old PC and must not run inside the exception handler.
    memory.put_words(0x1000, {0x82C0, 0x7407, 0x60FA});
    cpu68k_regs.pc = 0x1000;
    cpu68k_regs.sr = 0x2000;
    EXPECT_EQ(reg68k_run(1), 132 + 8 + 10 - 1); // the block's clocks stay charged
    EXPECT_EQ(r[2], 0u);
    EXPECT_EQ(cpu68k_regs.pc, 0x10000u + 0x100 * 5);
    EXPECT_EQ(memory.get(0xFF7FFC, 4), 0x1002u);
}

TEST_F(Engine, LineAStacksItsOwnAddress)
{
    memory.put_words(0x1000, {0x4E71, 0xA123});
    cpu68k_regs.pc = 0x1000;
    reg68k_run(1);
    EXPECT_EQ(cpu68k_regs.pc, 0x10000u + 0x100 * 10);
    EXPECT_EQ(memory.get(0xFF7FFC, 4), 0x1002u);
}

// ---------------------------------------------------------------------------
// Reset.

TEST_F(Engine, ResetTakesStackAndPcFromTheCartridge)
{
    memory.put_long(0, 0x00FFFE00);
    memory.put_long(4, 0x00000200);
    memory.put_words(0x1000, {0x4E75});
    cpu68k_regs.pc = 0x1000;
    r[15] = 0xFF8000;
    memory.put_long(0xFF8000, 0x1000);
    reg68k_run(1);
    ASSERT_NE(cpu68k_block_cache[(0x1000 >> 1) & 0x3FFF], nullptr);
    cpu68k_regs.sr = 0x0715;
    r[3] = 0x33;
    uint8_t* ram = cpu68k_work_ram;
    ram[0x100] = 0x55;
    cpu68k_reset();
    EXPECT_EQ(cpu68k_regs.pc, 0x200u);
    EXPECT_EQ(r[15], 0xFFFE00u);
    EXPECT_EQ(cpu68k_regs.sr, 0x2000u);
    EXPECT_EQ(r[3], 0x33u);
    EXPECT_EQ(cpu68k_work_ram, ram);
    EXPECT_EQ(ram[0x100], 0);
    EXPECT_EQ(cpu68k_clock_count, 0u);
    for (ipc_list* head : cpu68k_block_cache)
        EXPECT_EQ(head, nullptr);
}

} // namespace
