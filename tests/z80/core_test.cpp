// The core's run loop, interrupts, busy-loop shortcuts, block repeats and R,
// on a flat memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "flat_memory.h"
#include "z80/cpuz80.h"

using z80_test::flat_memory;

namespace {

// Every acknowledge returns 0xFF, so an IM 2 entry reads its vector at (I << 8) | 0xFF. With I =
// 0x12 that is 0x12FF, where the test stores 0x5634; IM 0 and IM 1 both enter at 0x0038.
int32_t ack_ff(int32_t) { return 0xFF; }

struct Z80Core : ::testing::Test {
    void SetUp() override
    {
        // Each test starts from zeroed memory, a freshly initialised core and z80_after_ei
        // cleared; tests that loop over cases call SetUp again themselves.
        flat_memory::reset();
        z80_install_ack_callback(ack_ff);
    }
    static uint32_t r() { return z80_read_register(13); }
};

TEST_F(Z80Core, RunsOneInstructionWhateverTheBudget)
{
    // Zeroed memory holds 4-cycle NOPs. A budget of zero, a negative one or one still runs exactly
    // one NOP, ending with PC at 1.
    for (int32_t budget : {0, -5, 1}) {
        flat_memory::reset();
        EXPECT_EQ(z80_run(budget), 4) << budget;
        EXPECT_EQ(z80_state.pc, 1u);
    }
}

TEST_F(Z80Core, HaltBurnsTheRestOfItsSlice)
{
    flat_memory::load(0, {0x76});
    // 104 / 4 = 26 slots: the HALT's own fetch plus 25 burnt NOPs spend the whole budget, and PC
    // stays on the HALT opcode.
    EXPECT_EQ(z80_run(104), 104);
    EXPECT_EQ(z80_cycles_left, 0);
    EXPECT_EQ(z80_state.r, 26); // the fetch and 25 burnt NOPs
    EXPECT_EQ(z80_state.pc, 0u);
    EXPECT_EQ(z80_state.halt, 1);
}

struct interrupt_case {
    uint8_t im;
    uint32_t new_pc;
    int32_t cost;
};

TEST_F(Z80Core, AcceptsTheIrqBetweenRunsInEachMode)
{
    const interrupt_case cases[] = {{0, 0x0038, 13}, {1, 0x0038, 13}, {2, 0x5634, 19}};
    for (const auto& c : cases) {
        SetUp();
        flat_memory::load(0x12FF, {0x34, 0x56});
        z80_state.pc = 0x1234;
        z80_state.sp = 0x8000;
        z80_state.i = 0x12;
        z80_state.im = c.im;
        z80_state.iff1 = z80_state.iff2 = 1;
        z80_drive_irq_line(0, 1);
        EXPECT_EQ(z80_state.pc, c.new_pc) << int(c.im);
        EXPECT_EQ(z80_state.iff1 | z80_state.iff2, 0);
        EXPECT_EQ(flat_memory::bytes[0x7FFE], 0x34);
        EXPECT_EQ(flat_memory::bytes[0x7FFF], 0x12);
        EXPECT_EQ(z80_state.entry_cycles_owed, c.cost);
        // The next run starts with the entry charged: 100 - 13 leaves room
        // for 22 NOPs, and the result still counts the entry.
        if (c.im != 2) {
            // 13 owed + 22 NOPs * 4 = 101: after 21 NOPs 87 - 84 = 3 cycles remain, so a 22nd
            // starts and overshoots by one.
            EXPECT_EQ(z80_run(100), 101);
            EXPECT_EQ(z80_state.pc, 0x38u + 22);
        }
    }
}

TEST_F(Z80Core, IrqIsLostWhileInterruptsAreDisabled)
{
    // z80_init leaves IFF1 clear, so raising and dropping the line before any run pushes nothing:
    // PC and SP stay 0.
    z80_drive_irq_line(0, 1);
    z80_drive_irq_line(0, 0);
    EXPECT_EQ(z80_state.pc, 0u);
    EXPECT_EQ(z80_state.sp, 0u);
}

TEST_F(Z80Core, InterruptWhileHaltedResumesAfterTheHalt)
{
    flat_memory::load(0x100, {0x76});
    z80_state.pc = 0x100;
    z80_state.sp = 0x8000;
    z80_state.im = 1;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_run(50);
    z80_drive_irq_line(0, 1);
    EXPECT_EQ(z80_state.halt, 0);
    // 50 cycles leave the core halted at 0x100; the pushed return address is 0x0101, the byte
    // after the HALT.
    EXPECT_EQ(flat_memory::bytes[0x7FFE], 0x01);
    EXPECT_EQ(flat_memory::bytes[0x7FFF], 0x01);
}

TEST_F(Z80Core, EiRunsTheNextInstructionItselfOnlyWhenInterruptsWereOff)
{
    // With IFF1 clear, EI runs the NOP after it in the same call: 4 + 4 = 8 cycles, PC 2, R 2.
    // With IFF1 already set, EI ends the call alone after 4 cycles.
    flat_memory::load(0, {0xFB, 0x00, 0x00});
    EXPECT_EQ(z80_run(4), 8); // EI and the NOP after it
    EXPECT_EQ(z80_state.pc, 2u);
    EXPECT_EQ(z80_state.r, 2);

    SetUp();
    flat_memory::load(0, {0xFB, 0x00, 0x00});
    z80_state.iff1 = 1;
    EXPECT_EQ(z80_run(4), 4);
    EXPECT_EQ(z80_state.pc, 1u);
    EXPECT_EQ(z80_state.iff2, 1);
}

TEST_F(Z80Core, EiTakesAPendingInterruptAfterTheNextInstruction)
{
    flat_memory::load(0x200, {0xFB, 0x3C}); // EI; INC A
    z80_state.pc = 0x200;
    z80_state.sp = 0x8000;
    z80_state.im = 1;
    // irq_line is set directly, so nothing is taken until EI has run and INC A after it; the
    // pushed return address is then 0x0202.
    z80_state.irq_line = 1;
    z80_run(1);
    EXPECT_EQ(z80_state.af >> 8, 1u);
    EXPECT_EQ(z80_state.pc, 0x38u + 0); // the run stops after the entry
    EXPECT_EQ(flat_memory::bytes[0x7FFE], 0x02);
    EXPECT_EQ(flat_memory::bytes[0x7FFF], 0x02);
}

TEST_F(Z80Core, NmiPushesAndJumpsTo0066)
{
    z80_state.pc = 0x4321;
    z80_state.sp = 0x0001;
    z80_state.iff1 = z80_state.iff2 = 1;
    // Writing 1 to register index 19 raises the NMI. SP 0x0001 minus 2 wraps, so the high byte
    // lands at 0x0000 and the low one at 0xFFFF.
    z80_write_register(19, 1);
    EXPECT_EQ(z80_state.pc, 0x66u);
    EXPECT_EQ(z80_state.iff1, 0);
    EXPECT_EQ(z80_state.iff2, 1);
    EXPECT_EQ(flat_memory::bytes[0xFFFF], 0x21); // push wraps below 0
    EXPECT_EQ(flat_memory::bytes[0x0000], 0x43);
    EXPECT_EQ(z80_state.entry_cycles_owed, 11);
}

TEST_F(Z80Core, RBit7OnlyChangesThroughLdRA)
{
    std::initializer_list<uint8_t> head = {0x3E, 0x80, 0xED, 0x4F}; // LD A,80h; LD R,A
    flat_memory::load(0, head);
    flat_memory::load(4 + 200, {0xED, 0x5F}); // 200 NOPs, then LD A,R
    // Budget 7 + 9 + 800 + 9 = 825. LD R,A sets R to 0x80; the 200 NOPs and the two fetches of LD
    // A,R add 202, and 202 & 0x7F = 0x4A, so A = 0x80 | 0x4A = 0xCA.
    z80_run(4 * 200 + 7 + 9 + 9);
    EXPECT_EQ(z80_state.pc, 206u);
    EXPECT_EQ(z80_state.af >> 8, 0xCAu);
}

struct shortcut_case {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint32_t bc;
    int32_t budget;
    int32_t spent;
    uint32_t r;
    uint32_t pc;
};

TEST_F(Z80Core, BusyLoopShortcutsChargeCyclesAndR)
{
    // JR $ costs 12: 988 left allow 82 skipped passes (984), and the 4 left start one real JR, so
    // 12 + 984 + 12 = 1008. JP $ costs 10, and 100 passes fill 1000 exactly. A DEC BC pass costs
    // 26 with JR NZ and 24 with JP NZ, giving 6 + 52 + 4 = 62 and 6 + 48 + 4 = 58, stopping after
    // LD A,B at PC 2.
    const shortcut_case cases[] = {
        // 988 left after the JR: 82 passes skipped, then it runs once more.
        {"jr to itself", {0x18, 0xFE}, 0, 1000, 1008, 1 + 82 + 1, 0},
        {"jp to itself", {0xC3, 0x00, 0x00}, 0, 1000, 1000, 1 + 99, 0},
        // DEC BC from 3: the skip does BC 2 -> 0 (52 cycles, R + 8).
        {"dec bc delay loop", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, 3, 59, 62, 1 + 8 + 1, 2},
        {"dec bc with jp nz", {0x0B, 0x78, 0xB1, 0xC2, 0x00, 0x00}, 3, 55, 58, 1 + 8 + 1, 2},
        // From 2 the pair becomes 1: no skip.
        {"dec bc ending at 1", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, 2, 7, 10, 2, 2},
        {"dec bc other code", {0x0B, 0x79, 0xB1, 0x20, 0xFB}, 9, 7, 10, 2, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        flat_memory::load(0, c.code);
        // In the last two cases no skip happens (BC reaching 1, or LD A,C in place of LD A,B): DEC
        // BC and LD A,B spend 6 + 4 = 10, with R 2.
        z80_state.bc = c.bc;
        EXPECT_EQ(z80_run(c.budget), c.spent) << c.name;
        EXPECT_EQ(r(), c.r) << c.name;
        EXPECT_EQ(z80_state.pc, c.pc) << c.name;
    }
}

TEST_F(Z80Core, JrBackToANopSkipsWholePasses)
{
    flat_memory::load(0x10, {0x00, 0x18, 0xFD}); // NOP; JR -3
    z80_state.pc = 0x11;
    // 200 - 12 = 188 left; (188 - 4) / 16 = 11 passes skipped, 12 left for
    // one more NOP and JR.
    EXPECT_EQ(z80_run(200), 204);
    // R counts 1 for the first JR, 2 for each of the 11 skipped NOP-JR passes and 2 for the last
    // pair; cycles are 12 + 176 + 16 = 204.
    EXPECT_EQ(z80_state.r, 1 + 22 + 2);
    EXPECT_EQ(z80_state.pc, 0x10u);
}

TEST_F(Z80Core, ShortcutsWaitWhileEiRunsTheJump)
{
    flat_memory::load(0, {0xFB, 0x18, 0xFE}); // EI; JR $
    z80_state.irq_line = 1;
    z80_state.sp = 0x8000;
    z80_state.im = 1;
    // EI 4 + JR 12, the 13-cycle entry, and then 984 / 4 = 246 NOPs at 0x0038 make 1013; since EI
    // ran the JR itself, the loop is never skipped.
    EXPECT_EQ(z80_run(1000), 1000 + 13);
    EXPECT_EQ(flat_memory::bytes[0x7FFE], 0x01); // accepted on the JR's target
    EXPECT_EQ(z80_state.r, 2 + 246);             // no pass skipped, then NOPs at 0038
}

TEST_F(Z80Core, LdirRunsWithinTheBudgetAndResumesLater)
{
    flat_memory::load(0, {0xED, 0xB0});
    flat_memory::load(0x100, {1, 2, 3});
    z80_state.hl = 0x100;
    z80_state.de = 0x200;
    z80_state.bc = 3;
    // 30 cycles: one byte moves, the second element is charged, PC stays.
    EXPECT_EQ(z80_run(30), 42);
    // 42 = 21 + 21, and R 4 counts two fetches for each of the two elements; BC 2 shows that only
    // the first byte moved.
    EXPECT_EQ(z80_state.bc, 2u);
    EXPECT_EQ(z80_state.pc, 0u);
    EXPECT_EQ(z80_state.r, 4);
    z80_run(1000);
    EXPECT_EQ(z80_state.bc, 0u);
    EXPECT_EQ(flat_memory::bytes[0x202], 3);

    SetUp();
    flat_memory::load(0, {0xED, 0xB0});
    z80_state.bc = 1;
    // With BC 1 the single element costs 16, PC moves past the instruction, and bit 2 of F is
    // clear because BC reached 0.
    EXPECT_EQ(z80_run(1), 16);
    EXPECT_EQ(z80_state.pc, 2u);
    EXPECT_EQ(z80_state.af & 0x04, 0u);
}

TEST_F(Z80Core, UnusedIndexPrefixIsAnInstructionOfItsOwn)
{
    flat_memory::load(0, {0xDD, 0x00});
    // The DD prefix before a NOP is charged 4 cycles and one byte on its own; the NOP then runs in
    // the next call.
    EXPECT_EQ(z80_run(1), 4);
    EXPECT_EQ(z80_state.pc, 1u);
    EXPECT_EQ(z80_run(1), 4);
    EXPECT_EQ(z80_state.pc, 2u);
    EXPECT_EQ(z80_state.r, 3);
}

TEST_F(Z80Core, IndexedAddressesWrap)
{
    flat_memory::load(0, {0xDD, 0x36, 0x80, 0x5A, 0xFD, 0x36, 0x20, 0xA5}); // LD (IX-128),5A; LD (IY+20),A5
    z80_state.ix = 0x0005;
    z80_state.iy = 0xFFF0;
    // IX 0x0005 - 128 wraps to 0xFF85; IY 0xFFF0 + 0x20 wraps to 0x0010.
    z80_run(38);
    EXPECT_EQ(flat_memory::bytes[0xFF85], 0x5A);
    EXPECT_EQ(flat_memory::bytes[0x0010], 0xA5);
}

TEST_F(Z80Core, SetOnAnAlreadySetBitStillStores)
{
    flat_memory::load(0, {0xCB, 0xC6, 0xFD, 0xCB, 0x01, 0xC6}); // SET 0,(HL); SET 0,(IY+1)
    flat_memory::load(0x300, {0x01, 0x01});
    z80_state.hl = 0x300;
    z80_state.iy = 0x300;
    // Both bytes already have bit 0 set, yet the store count rises once per SET.
    z80_run(1);
    EXPECT_EQ(flat_memory::stores, 1u);
    z80_run(1);
    EXPECT_EQ(flat_memory::stores, 2u);
}

TEST_F(Z80Core, StateCopiesRoundTrip)
{
    z80_state.pc = 0x1234;
    z80_state.r = 0x55;
    uint8_t saved[140];
    // z80_init between the copies clears the core, so PC (register index 1) and R can only come
    // back from the 140 saved bytes.
    EXPECT_EQ(z80_copy_state_out(saved), 140);
    z80_init(nullptr);
    z80_copy_state_in(saved);
    EXPECT_EQ(z80_read_register(1), 0x1234u);
    EXPECT_EQ(z80_state.r, 0x55);
}

TEST_F(Z80Core, StackWordsByIndexEndAtTheTopOfMemory)
{
    flat_memory::load(0x1000, {0x34, 0x12, 0x78, 0x56});
    z80_state.sp = 0x1000;
    // Index -2 reads the word at SP and -3 the word at SP + 2, low byte first.
    EXPECT_EQ(z80_read_register(-2), 0x1234u);
    EXPECT_EQ(z80_read_register(-3), 0x5678u);
    z80_state.sp = 0x1004;
    // Word k = 0x7FFFFFFE lies far past 0xFFFE: 2k must not wrap to SP - 4.
    EXPECT_EQ(z80_read_register(INT32_MIN), 0u);
    // An index this far out reads 0 and writes nothing: both the memory and the store count stay
    // unchanged.
    z80_write_register(INT32_MIN, 0xBEEF);
    EXPECT_EQ(flat_memory::bytes[0x1000], 0x34);
    EXPECT_EQ(flat_memory::stores, 0u);
}

} // namespace

namespace {

struct flag_case {
    const char* name;
    std::initializer_list<uint8_t> code;
    uint8_t a, f, b;
    uint8_t want_a, want_f;
};

// Results where this core's flag rules matter: bits 5 and 3 come from A only
// in DAA, CPL, SCF and CCF, the accumulator rotates keep them, every other
// instruction clears them.
TEST_F(Z80Core, FlagRules)
{
    // F uses S 0x80, Z 0x40, H 0x10, P/V 0x04, N 0x02, C 0x01. 0x7F + 1 gives 0x94 (S, H,
    // overflow). CPL of 0xD7 gives 0x28 with F 0x3A, bits 5 and 3 from A plus H and N. 0x15 + 0x27
    // = 0x3C, which DAA turns into 0x42 with H and even parity, 0x14.
    const flag_case cases[] = {
        {"add a,n overflow", {0xC6, 0x01}, 0x7F, 0x00, 0, 0x80, 0x94},
        {"add a,a to zero", {0x87}, 0x80, 0x00, 0, 0x00, 0x45},
        {"sub n borrow", {0xD6, 0x01}, 0x00, 0x00, 0, 0xFF, 0x93},
        {"cp n keeps a", {0xFE, 0x01}, 0x00, 0x00, 0, 0x00, 0x93},
        {"cp n takes no bits from n", {0xFE, 0x28}, 0x00, 0x00, 0, 0x00, 0x93},
        {"sbc a,n with carry", {0xDE, 0x0F}, 0x10, 0x01, 0, 0x00, 0x52},
        {"xor a", {0xAF}, 0x5A, 0xFF, 0, 0x00, 0x44},
        {"or a", {0xB7}, 0x80, 0x00, 0, 0x80, 0x80},
        {"and to 28", {0xE6, 0x28}, 0xFF, 0x00, 0, 0x28, 0x14},
        {"rlca keeps bits 5 and 3", {0x07}, 0x80, 0xFF, 0, 0x01, 0xED},
        {"scf", {0x37}, 0x28, 0x00, 0, 0x28, 0x29},
        {"ccf", {0x3F}, 0x00, 0x01, 0, 0x00, 0x10},
        {"cpl", {0x2F}, 0xD7, 0x00, 0, 0x28, 0x3A},
        {"daa after 15 + 27", {0xC6, 0x27, 0x27}, 0x15, 0x00, 0, 0x42, 0x14},
        {"inc b to 80", {0x04}, 0x00, 0x01, 0x7F, 0x00, 0x95},
        {"dec b to ff", {0x05}, 0x00, 0x00, 0x00, 0x00, 0x92},
        {"rlc b of 0", {0xCB, 0x00}, 0x00, 0x00, 0x00, 0x00, 0x44},
        {"sll a of 80", {0xCB, 0x37}, 0x80, 0x00, 0, 0x01, 0x01},
        {"sll a of 0", {0xCB, 0x37}, 0x00, 0x00, 0, 0x01, 0x00},
        {"sra a of 80", {0xCB, 0x2F}, 0x80, 0x00, 0, 0xC0, 0x84},
        {"rr a with carry", {0xCB, 0x1F}, 0x01, 0x01, 0, 0x80, 0x81},
        {"rl a without carry", {0xCB, 0x17}, 0x80, 0x00, 0, 0x00, 0x45},
        {"bit 7,a set", {0xCB, 0x7F}, 0x80, 0x01, 0, 0x80, 0x91},
        {"bit 7,a clear", {0xCB, 0x7F}, 0x00, 0x00, 0, 0x00, 0x54},
        {"bit 0,a of fe", {0xCB, 0x47}, 0xFE, 0x01, 0, 0xFE, 0x55},
        {"neg of 80", {0xED, 0x44}, 0x80, 0x00, 0, 0x80, 0x87},
        {"neg of 0", {0xED, 0x44}, 0x00, 0x01, 0, 0x00, 0x42},
        {"sbc hl,hl with carry", {0xED, 0x62}, 0x00, 0x01, 0, 0x00, 0x93},
        {"in a,(c)", {0xED, 0x78}, 0x55, 0x01, 0x12, 0x00, 0x45},
        {"in a,(n) keeps f", {0xDB, 0x10}, 0x55, 0xFF, 0, 0x00, 0xFF},
        {"ld a,i with iff2", {0xED, 0x57}, 0x55, 0x01, 0, 0x00, 0x45},
    };
    for (const auto& c : cases) {
        SetUp();
        flat_memory::load(0, c.code);
        z80_state.af = static_cast<uint32_t>(c.a << 8 | c.f);
        z80_state.bc = static_cast<uint32_t>(c.b << 8);
        z80_state.hl = 0x1234;
        z80_state.iff2 = 1;
        // Runs one instruction per call until PC passes the last code byte, so ADD then DAA both
        // run.
        while (z80_state.pc < c.code.size())
            z80_run(1);
        EXPECT_EQ(z80_state.af >> 8, c.want_a) << c.name;
        EXPECT_EQ(z80_state.af & 0xFF, c.want_f) << c.name;
    }
}

TEST_F(Z80Core, CbAndIndexedCbNeverSetBits5And3)
{
    for (unsigned op = 0; op < 256; ++op)
        for (unsigned v : {0x00u, 0x28u, 0x7Fu, 0x80u, 0xD7u, 0xFFu}) {
            for (bool indexed : {false, true}) {
                SetUp();
                if (indexed)
                    flat_memory::load(0, {0xDD, 0xCB, 0x01, static_cast<uint8_t>(op)});
                else
                    flat_memory::load(0, {0xCB, static_cast<uint8_t>(op)});
                flat_memory::bytes[0x2829] = static_cast<uint8_t>(v);
                z80_state.af = 0xFF00 | 0xFF;
                z80_state.bc = z80_state.de = v * 0x101;
                z80_state.hl = 0x2829;
                z80_state.ix = 0x2828;
                // The register forms cost 8. The (HL) forms cost 12 for BIT (top bits 01) and 15
                // otherwise, and the indexed forms 20 and 23; HL and IX + 1 both address 0x2829.
                EXPECT_EQ(z80_run(1), indexed ? ((op >> 6) == 1 ? 20 : 23) : ((op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15));
                const uint8_t f = z80_state.af & 0xFF;
                // Only groups 0 and 1 (rotates and shifts, and BIT) are checked for bits 5 and 3,
                // starting from F 0xFF.
                if ((op >> 6) <= 1) {
                    EXPECT_EQ(f & 0x28, 0) << std::hex << op << " on " << v;
                }
                // Both forms count two R increments; the indexed form's displacement and final
                // opcode add none.
                EXPECT_EQ(z80_state.r, 2);
            }
        }
}

TEST_F(Z80Core, IndexedCbCopiesItsResultIntoTheNamedRegister)
{
    // DD CB 01 85: RES 0,(IX+1) with the result also in L.
    flat_memory::load(0, {0xDD, 0xCB, 0x01, 0x85});
    flat_memory::bytes[0x0101] = 0xFF;
    z80_state.ix = 0x0100;
    z80_state.hl = 0;
    z80_run(1);
    EXPECT_EQ(flat_memory::bytes[0x0101], 0xFE);
    EXPECT_EQ(z80_state.hl, 0x00FEu);
    EXPECT_EQ(z80_state.ix, 0x0100u);

    // DD CB 01 44: BIT 0 in the slot that names H writes nothing.
    SetUp();
    flat_memory::load(0, {0xDD, 0xCB, 0x01, 0x44});
    z80_state.ix = 0x0100;
    z80_state.hl = 0xAB00;
    z80_run(1);
    EXPECT_EQ(z80_state.hl, 0xAB00u);
    // BIT 0 of the zeroed byte gives F 0x54: Z, H and P/V, with bits 5 and 3 clear.
    EXPECT_EQ(z80_state.af & 0xFF, 0x54u);
}

} // namespace

namespace {

TEST_F(Z80Core, RetnReenablesAndTakesAPendingInterruptAtOnce)
{
    flat_memory::load(0, {0xED, 0x45});
    flat_memory::load(0x7000, {0x34, 0x12});
    z80_state.sp = 0x7000;
    z80_state.im = 1;
    z80_state.iff2 = 1;
    z80_state.irq_line = 1;
    // RETN pops 0x1234 and copies IFF2 into IFF1; with the line held, the IRQ is taken at once, 14
    // + 13 cycles, and pushes 0x1234 back where it was popped.
    EXPECT_EQ(z80_run(1), 14 + 13);
    EXPECT_EQ(z80_state.pc, 0x38u);
    EXPECT_EQ(flat_memory::bytes[0x7000], 0x34); // pushed the popped address
    EXPECT_EQ(flat_memory::bytes[0x7001], 0x12);

    SetUp();
    flat_memory::load(0, {0xED, 0x45});
    z80_state.iff1 = 1;
    z80_run(1);
    EXPECT_EQ(z80_state.iff1, 0); // IFF1 takes IFF2
}

TEST_F(Z80Core, BlockRepeatsStopWhereTheyShould)
{
    // INIR with B = 0 runs 256 times and fills memory with the port's zeros.
    flat_memory::load(0, {0xED, 0xB2, 0x76});
    std::fill_n(flat_memory::bytes.begin() + 0x1000, 257, 0xEE);
    z80_state.hl = 0x1000;
    // B starts at 0, so INIR moves 256 bytes, HL 0x1000 to 0x1100, and then stops at the HALT at
    // 2; F 0x42 is Z and N.
    z80_run(6000);
    EXPECT_EQ(z80_state.pc, 2u);
    EXPECT_EQ(z80_state.hl, 0x1100u);
    EXPECT_EQ(flat_memory::bytes[0x10FF], 0);
    EXPECT_EQ(flat_memory::bytes[0x1100], 0xEE);
    EXPECT_EQ(z80_state.af & 0xFF, 0x42u);

    // CPIR stops on the first match with Z set and HL past it.
    SetUp();
    flat_memory::load(0, {0xED, 0xB1});
    flat_memory::load(0x2000, {1, 2, 3, 4});
    z80_state.af = 0x0300;
    z80_state.hl = 0x2000;
    z80_state.bc = 10;
    // A = 3 matches at 0x2002 on the third compare: HL 0x2003, BC 10 - 3 = 7, and Z with P/V
    // (0x44) because BC is still nonzero.
    z80_run(1000);
    EXPECT_EQ(z80_state.hl, 0x2003u);
    EXPECT_EQ(z80_state.bc, 7u);
    EXPECT_EQ(z80_state.af & 0x44, 0x44u);
}

} // namespace

namespace {

// A global, so that the captureless lambdas below can reach it.
struct device_log {
    int resets = 0, retis = 0;
    int32_t ack_value = 0;
};
device_log devlog;

TEST_F(Z80Core, ARestoredContextNamingMissingDevicesStaysInBounds)
{
    z80_state.device_count = 200;
    z80_state.request_device = 100;
    z80_state.service_device = 90;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.im = 1;
    z80_state.sp = 0x8000;
    flat_memory::load(0x0038, {0xED, 0x4D}); // RETI
    // The device fields are forced to values that no registered device backs. The test expects
    // only PC changes: none on the line, 0x38 on acceptance, and 0 after RETI pops the pushed 0.
    z80_install_ack_callback([](int32_t) { return 0x6401; }); // device 100 requests
    z80_drive_irq_line(0, 1);
    EXPECT_EQ(z80_state.pc, 0u); // no such device: nothing changes
    z80_drive_irq_line(0, 0);
    z80_accept_interrupt(); // device 100 was requesting: its vector is the open bus
    EXPECT_EQ(z80_state.pc, 0x38u);
    z80_run(1); // RETI for device 90
    EXPECT_EQ(z80_state.pc, 0u);
}

TEST_F(Z80Core, InterruptDevicesGiveTheVectorAndHearReti)
{
    devlog = {};
    const z80_irq_device_desc devices[] = {
        {[](int32_t p) { devlog.resets += p; }, [](int32_t) -> int32_t { return 0x10; },
         [](int32_t p) { devlog.retis += p; }, 1},
        {nullptr, nullptr, nullptr, -1},
    };
    // The descriptors end at the entry with -1; z80_init calls each reset callback with 1 and
    // counts one device.
    z80_init(devices);
    z80_install_ack_callback([](int32_t) { return devlog.ack_value; });
    EXPECT_EQ(devlog.resets, 1);
    EXPECT_EQ(z80_state.device_count, 1);

    flat_memory::load(0x4010, {0x00, 0x90});
    flat_memory::load(0x9000, {0xED, 0x4D}); // RETI
    z80_state.pc = 0x1234;
    z80_state.sp = 0x8000;
    z80_state.im = 2;
    z80_state.i = 0x40;
    z80_state.iff1 = z80_state.iff2 = 1;
    devlog.ack_value = 0x0001; // device 0 requests
    // IM 2: I 0x40 and the device's vector 0x10 give table address 0x4010, holding 0x9000 low byte
    // first.
    z80_drive_irq_line(0, 1);
    EXPECT_EQ(z80_state.pc, 0x9000u);
    EXPECT_EQ(z80_state.request_device, -1);

    devlog.ack_value = 0x0002; // device 0 in service
    // IFF1 is clear after the entry, so this call only records device 0 as in service.
    z80_drive_irq_line(0, 1);
    EXPECT_EQ(z80_state.service_device, 0);
    // RETI at 0x9000 pops 0x1234 and calls the device's RETI callback with 1.
    z80_run(1);
    EXPECT_EQ(z80_state.pc, 0x1234u);
    EXPECT_EQ(devlog.retis, 1);
    EXPECT_EQ(z80_state.iff1, 0); // RETI leaves the flip-flops alone
}

} // namespace
