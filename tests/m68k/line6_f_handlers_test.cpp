// Lines 6-F: handler names and slots, and the cases the single-step
// reference leaves out or that this core defines its own way: the line A
// and line F traps, shift counts of 0 and above 32, the X rules of ROXL and
// ROXR, byte operations on an address register, the zero divide and the
// overflowing DIVS, and the X liveness around register shifts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "m68k/flat_memory.h"

namespace {

using zevo_test::flat_memory;

constexpr uint32_t CODE = 0x1000, STACK = 0x8000;
constexpr uint32_t X = SR_X, N = SR_N, Z = SR_Z, V = SR_V, C = SR_C;

class Lines6toF : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cpu68k_init(), 0);
        cpu68k_regs = {};
        cpu68k_regs.sr = 0x2700;
        cpu68k_regs.regs[15] = STACK;
        for (uint32_t v = 2; v < 16; ++v)
            memory.put_long(4 * v, 0x00100000 + 0x100 * v); // vector v -> 0x100000 + 0x100 v
    }
    void TearDown() override { cpu68k_flush_cache(); }
    flat_memory memory;

    uint32_t& d(int n) { return cpu68k_regs.regs[n]; }
    uint32_t& a(int n) { return cpu68k_regs.regs[8 + n]; }

    // Runs one instruction at CODE through its flag-computing handler.
    void step(std::initializer_list<uint16_t> words)
    {
        memory.put_words(CODE, words);
        cpu68k_regs.pc = CODE;
        reg68k_step();
    }

    // Runs one instruction at CODE through the handler of one slot.
    void call_slot(bool flags, std::initializer_list<uint16_t> words)
    {
        memory.put_words(CODE, words);
        const uint16_t opcode = *words.begin();
        const iib* def = cpu68k_iib_by_opcode[opcode];
        ASSERT_NE(def, nullptr);
        ipc record{};
        cpu68k_decode_ipc(CODE, nullptr, def, &record);
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = CODE;
        reg68k_live_sr = cpu68k_regs.sr;
        cpu68k_handler_table[2 * def->handler_number + flags](&record);
        cpu68k_regs.pc = reg68k_live_pc;
        cpu68k_regs.sr = reg68k_live_sr;
    }
};

// ---------------------------------------------------------------------------
// Names and slots.

struct named {
    int definition;
    const char* plain;
    bool pair; // a _flags twin exists
};

TEST_F(Lines6toF, HandlersBearTheirNames)
{
    const named names[] = {
        {1031, "cpu68k_op_bra_w_imm_word", false},
        {1032, "cpu68k_op_bcc_hi_w_imm_word", false},
        {1046, "cpu68k_op_bsr_w_imm_word", false},
        {1047, "cpu68k_op_bra_b_field8", false},
        {1061, "cpu68k_op_bcc_le_b_field8", false},
        {1062, "cpu68k_op_bsr_b_field8", false},
        {1063, "cpu68k_op_moveq_l_field8_signed_data_reg", true},
        {1064, "cpu68k_op_or_b_data_reg_data_reg", true},
        {1074, "cpu68k_op_or_b_imm_byte_data_reg", true},
        {1120, "cpu68k_op_divu_w_addr_postinc_data_reg", true},
        {1139, "cpu68k_op_divs_w_imm_word_data_reg", true},
        {1140, "cpu68k_op_sbcd_b_data_reg_data_reg", true},
        {1141, "cpu68k_op_sbcd_b_addr_predec_addr_predec", true},
        {1157, "cpu68k_op_sub_w_addr_postinc_data_reg", true},
        {1186, "cpu68k_op_sub_w_data_reg_addr_postinc", true},
        {1202, "cpu68k_op_suba_w_addr_postinc_addr_reg", false},
        {1226, "cpu68k_op_subx_b_addr_predec_addr_predec", true},
        {1232, "cpu68k_op_cmp_b_addr_postinc_data_reg", true},
        {1276, "cpu68k_op_cmpa_w_imm_word_addr_reg", true},
        {1279, "cpu68k_op_eor_b_data_reg_addr_postinc", true},
        {1301, "cpu68k_op_cmpm_b_addr_postinc_addr_postinc", true},
        {1313, "cpu68k_op_cmpa_l_pc_disp_addr_reg", true},
        {1358, "cpu68k_op_and_w_data_reg_addr_predec", true},
        {1370, "cpu68k_op_mulu_w_data_reg_data_reg", true},
        {1391, "cpu68k_op_muls_w_imm_word_data_reg", true},
        {1392, "cpu68k_op_abcd_b_data_reg_data_reg", true},
        {1393, "cpu68k_op_abcd_b_addr_predec_addr_predec", true},
        {1394, "cpu68k_op_exg_l_data_reg_data_reg", false},
        {1395, "cpu68k_op_exg_l_addr_reg_addr_reg", false},
        {1396, "cpu68k_op_exg_l_data_reg_addr_reg", false},
        {1397, "cpu68k_op_add_b_data_reg_data_reg", true},
        {1447, "cpu68k_op_add_l_data_reg_addr_indirect", true},
        {1459, "cpu68k_op_adda_w_addr_disp_addr_reg", false},
        {1481, "cpu68k_op_addx_b_addr_predec_addr_predec", true},
        {1484, "cpu68k_op_asr_b_quick3_data_reg", true},
        {1513, "cpu68k_op_lsr_l_data_reg_data_reg", true},
        {1600, "cpu68k_op_roxl_w_imm_implied_addr_predec", true},
        {1612, "cpu68k_op_line_a_field12", false},
        {1613, "cpu68k_op_line_f_field12", false},
    };
    for (const named& n : names) {
        EXPECT_STREQ(cpu68k_handler_name(2 * n.definition), n.plain);
        const std::string twin = n.pair ? std::string(n.plain) + "_flags" : n.plain;
        EXPECT_EQ(cpu68k_handler_name(2 * n.definition + 1), twin);
        EXPECT_EQ(cpu68k_find_handler(n.plain), cpu68k_handler_table[2 * n.definition]) << n.plain;
    }
}

TEST_F(Lines6toF, EverySlotIsBuiltAndPairsOnlyWhereFlagsAreWritten)
{
    std::set<cpu68k_handler> functions;
    int singles = 0;
    for (int n = 1031; n < CPU68K_DEFINITIONS; ++n) {
        const cpu68k_handler plain = cpu68k_handler_table[2 * n], flags = cpu68k_handler_table[2 * n + 1];
        EXPECT_NE(plain, cpu68k_op_unbuilt) << cpu68k_handler_name(2 * n);
        EXPECT_EQ(plain == flags, cpu68k_definitions[n].flags_written() == 0) << cpu68k_handler_name(2 * n);
        functions.insert(plain);
        functions.insert(flags);
        singles += plain == flags;
    }
    // 583 definitions: Bcc, BRA, BSR, EXG, SUBA, ADDA and the two traps
    // have one function each.
    EXPECT_EQ(singles, 15 + 1 + 15 + 1 + 3 + 24 + 24 + 2);
    EXPECT_EQ(functions.size(), size_t(2 * 583 - singles));
}

// ---------------------------------------------------------------------------
// Branches.

TEST_F(Lines6toF, BranchesTestTheConditionAndStackTheNextAddress)
{
    step({0x6000, 0x0010}); // BRA.W: 0x6000 is the word form
    EXPECT_EQ(cpu68k_regs.pc, CODE + 2 + 0x10);
    step({0x60FE}); // BRA.B -2: its own address
    EXPECT_EQ(cpu68k_regs.pc, CODE);
    cpu68k_regs.sr = 0x2704;
    step({0x6606, 0x4E71}); // BNE.B not taken, SR unchanged
    EXPECT_EQ(cpu68k_regs.pc, CODE + 2);
    EXPECT_EQ(cpu68k_regs.sr, 0x2704u);
    step({0x6700, 0x0100}); // BEQ.W taken
    EXPECT_EQ(cpu68k_regs.pc, CODE + 2 + 0x100);

    a(7) = 0xFF8000; // BSR.B into work RAM: the next address, high byte first
    step({0x6110});
    EXPECT_EQ(a(7), 0xFF7FFCu);
    EXPECT_EQ(flat_memory::get(0xFF7FFC, 4), CODE + 2);
    EXPECT_EQ(cpu68k_regs.pc, CODE + 2 + 0x10);
    a(7) = STACK; // BSR.W below work RAM: through the store handler
    flat_memory::store_calls() = 0;
    step({0x6100, 0x0040});
    EXPECT_EQ(flat_memory::store_calls(), 1);
    EXPECT_EQ(flat_memory::get(STACK - 4, 4), CODE + 4);
    EXPECT_EQ(cpu68k_regs.pc, CODE + 2 + 0x40);
}

// ---------------------------------------------------------------------------
// Line A and line F.

TEST_F(Lines6toF, LineAAndLineFStackTheirOwnAddress)
{
    const struct {
        uint16_t opcode;
        uint32_t vector;
    } cases[] = {{0xA000, 10}, {0xAFFF, 10}, {0xF000, 11}, {0xFFFF, 11}, {0xF123, 11}};
    for (const auto& c : cases) {
        cpu68k_regs.sr = 0x0015; // user mode: the supervisor stack comes in
        a(7) = 0x7000;
        cpu68k_regs.other_sp = STACK;
        step({c.opcode});
        EXPECT_EQ(cpu68k_regs.pc, 0x00100000 + 0x100 * c.vector) << std::hex << c.opcode;
        EXPECT_EQ(cpu68k_regs.sr, 0x2015u);
        EXPECT_EQ(cpu68k_regs.other_sp, 0x7000u);
        EXPECT_EQ(a(7), STACK - 6);
        EXPECT_EQ(flat_memory::get(STACK - 6, 2), 0x0015u);
        EXPECT_EQ(flat_memory::get(STACK - 4, 4), CODE);
    }
}

// ---------------------------------------------------------------------------
// Shifts and rotates by register counts (D1) on D0.

struct shift_case {
    const char* what;
    uint16_t opcode;
    uint32_t d0, count, sr;
    uint32_t d0_after, sr_after;
};

TEST_F(Lines6toF, ShiftCountsOfZeroAndAboveTheWidth)
{
    const shift_case cases[] = {
        // Count 0 (taken modulo 64): the operand stays, C clears, X stays.
        {"ASL.B D1,D0 by 64", 0xE320, 0x12345680, 64, 0x2700 | X | V | C, 0x12345680, 0x2700 | X | N},
        {"ASR.L D1,D0 by 0x100", 0xE2A0, 0x12345678, 0x100, 0x2700 | X | C, 0x12345678, 0x2700 | X},
        {"LSR.W D1,D0 by 0", 0xE268, 0x0000, 0, 0x2700 | C, 0, 0x2700 | Z},
        {"ROL.B D1,D0 by 0", 0xE338, 0x81, 0, 0x2700 | X | C, 0x81, 0x2700 | X | N},
        {"ROXL.W D1,D0 by 0, X set", 0xE370, 0x1234, 0, 0x2700 | X, 0x1234, 0x2700 | X | C},
        {"ROXR.B D1,D0 by 0, X clear", 0xE230, 0x01, 0, 0x2700 | C, 0x01, 0x2700},
        // Counts modulo 64 above 0.
        {"ASR.B D1,D0 by 65", 0xE220, 0x01, 65, 0x2700, 0, 0x2700 | X | Z | C},
        // The whole width and beyond.
        {"LSR.L D1,D0 by 32", 0xE2A8, 0x80000000, 32, 0x2700, 0, 0x2700 | X | Z | C},
        {"LSR.L D1,D0 by 33", 0xE2A8, 0x80000000, 33, 0x2700 | X, 0, 0x2700 | Z},
        {"LSL.L D1,D0 by 32", 0xE3A8, 0x00000001, 32, 0x2700, 0, 0x2700 | X | Z | C},
        {"LSL.L D1,D0 by 40", 0xE3A8, 0xFFFFFFFF, 40, 0x2700 | X | C, 0, 0x2700 | Z},
        {"ASL.L D1,D0 by 63", 0xE3A0, 0x00000001, 63, 0x2700, 0, 0x2700 | Z | V},
        {"ASL.L D1,D0 by 33, zero", 0xE3A0, 0, 33, 0x2700 | V, 0, 0x2700 | Z},
        {"ASL.B D1,D0 by 8", 0xE320, 0x80, 8, 0x2700, 0, 0x2700 | Z | V},
        {"ASR.L D1,D0 by 48", 0xE2A0, 0x80000000, 48, 0x2700, 0xFFFFFFFF, 0x2700 | X | N | C},
        {"ASR.W D1,D0 by 40, positive", 0xE260, 0x12347FFF, 40, 0x2700 | X, 0x12340000, 0x2700 | Z},
        {"ROL.L D1,D0 by 36", 0xE3B8, 0x12345678, 36, 0x2700, 0x23456781, 0x2700 | C},
        {"ROR.L D1,D0 by 63", 0xE2B8, 0x00000001, 63, 0x2700 | X, 0x00000002, 0x2700 | X},
        {"ROL.B D1,D0 by 8", 0xE338, 0x81, 8, 0x2700, 0x81, 0x2700 | N | C},
        {"ROR.W D1,D0 by 16", 0xE278, 0x8000, 16, 0x2700, 0x8000, 0x2700 | N | C},
        {"ROR.L D1,D0 by 32", 0xE2B8, 0x7FFFFFFE, 32, 0x2700 | C, 0x7FFFFFFE, 0x2700},
        // ROXL and ROXR rotate X above the operand: n + 1 places is a full turn.
        {"ROXL.W D1,D0 by 17", 0xE370, 0x1234, 17, 0x2700 | X, 0x1234, 0x2700 | X | C},
        {"ROXL.L D1,D0 by 33", 0xE3B0, 0x80000000, 33, 0x2700, 0x80000000, 0x2700 | N},
        {"ROXL.B D1,D0 by 10", 0xE330, 0x80, 10, 0x2700 | X, 0x01, 0x2700 | X | C},
        {"ROXR.L D1,D0 by 34", 0xE2B0, 0x00000001, 34, 0x2700, 0, 0x2700 | X | Z | C},
        {"ROXR.L D1,D0 by 1, X set", 0xE2B0, 0, 1, 0x2700 | X, 0x80000000, 0x2700 | N},
        {"ROXL.L D1,D0 by 40", 0xE3B0, 0x00000001, 40, 0x2700 | X, 0x000000C0, 0x2700},
    };
    for (const shift_case& c : cases) {
        d(0) = c.d0;
        d(1) = c.count;
        cpu68k_regs.sr = c.sr;
        step({c.opcode});
        EXPECT_EQ(d(0), c.d0_after) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
        EXPECT_EQ(cpu68k_regs.pc, CODE + 2) << c.what;
    }
}

TEST_F(Lines6toF, PlainRotatesThroughXStillTakeX)
{
    const struct {
        uint16_t opcode; // on D0, count 1
        uint32_t d0, sr, d0_after;
    } cases[] = {
        {0xE390, 0x00, 0x2710, 0x01},             // ROXL.L #1: X enters at the bottom
        {0xE290, 0x00, 0x2710, 0x80000000},       // ROXR.L #1: X enters at the top
        {0xE210, 0x01, 0x2700, 0x00},             // ROXR.B #1, X clear
        {0xE5D0, 0x0000, 0x2710, 0x0001},         // ROXL.W (A0): X enters the word
    };
    a(0) = 0x2000;
    for (const auto& c : cases) {
        d(0) = c.d0;
        memory.put_words(0x2000, {uint16_t(c.d0)});
        cpu68k_regs.sr = c.sr;
        call_slot(false, {c.opcode});
        const uint32_t got = (c.opcode & 0xC0) == 0xC0 ? flat_memory::get(0x2000, 2) : d(0);
        EXPECT_EQ(got, c.d0_after) << std::hex << c.opcode;
        EXPECT_EQ(cpu68k_regs.sr, c.sr) << std::hex << c.opcode;
    }
}

// An ADD whose flags are all rewritten by a following LSL by a register
// count runs plain, so a count of 0 leaves the X from before the ADD.
TEST_F(Lines6toF, RegisterShiftsKeepAnOlderXWhenTheCountIsZero)
{
    memory.put_words(CODE, {0xD602,   // ADD.B D2,D3: carry, X would be 1
                            0xE3A8,   // LSL.L D1,D0 with D1 = 0
                            0xD905,   // ADDX.B D5,D4: D4 = X
                            0x60FE}); // BRA.B to itself
    for (bool cached : {true, false}) {
        d(0) = 0x1234;
        d(1) = 0;
        d(2) = d(3) = 0x80;
        d(4) = d(5) = 0;
        cpu68k_regs.sr = 0x2700;
        cpu68k_regs.pc = CODE;
        cpu68k_flush_cache();
        if (cached) {
            reg68k_run(40);
            EXPECT_EQ(d(4), 0u) << "the X from before the ADD";
        } else {
            for (int i = 0; i < 3; ++i)
                reg68k_step(); // every instruction with its flags
            EXPECT_EQ(d(4), 1u) << "the X of the ADD";
        }
        EXPECT_EQ(d(3), 0u);
        EXPECT_EQ(d(0), 0x1234u);
    }
}

// ---------------------------------------------------------------------------
// Byte operations on an address register.

TEST_F(Lines6toF, ByteArithmeticTakesTheLowByteOfAnAddressRegister)
{
    const struct {
        const char* what;
        uint16_t opcode;
        uint32_t d0_after, sr_after;
    } cases[] = {
        {"ADD.B A1,D0", 0xD009, 0xFFFFFF00, 0x2700 | X | Z | V | C},
        {"SUB.B A1,D0", 0x9009, 0xFFFFFF00, 0x2700 | Z},
        {"CMP.B A1,D0", 0xB009, 0xFFFFFF80, 0x2700 | X | Z},
        {"ADD.W A1,D0", 0xD049, 0xFFFF5600, 0x2700 | X | C},
    };
    for (const auto& c : cases) {
        d(0) = 0xFFFFFF80;
        a(1) = 0x12345680;
        cpu68k_regs.sr = 0x2700 | X;
        step({c.opcode});
        EXPECT_EQ(d(0), c.d0_after) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
        EXPECT_EQ(a(1), 0x12345680u) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Division.

TEST_F(Lines6toF, ZeroDivideTrapsWithTheNextAddressInBothVariants)
{
    for (bool flags : {false, true}) {
        d(0) = 5;
        d(1) = 0xFFFF0000; // a zero low word
        a(7) = STACK;
        cpu68k_regs.sr = 0x2700 | N | V;
        call_slot(flags, {0x80C1}); // DIVU.W D1,D0
        EXPECT_EQ(cpu68k_regs.pc, 0x00100500u);
        EXPECT_EQ(d(0), 5u);
        EXPECT_EQ(cpu68k_regs.sr, 0x2700 | N | V);
        EXPECT_EQ(flat_memory::get(STACK - 4, 4), CODE + 2);

        a(0) = 0x3000; // DIVS.W (A0)+,D0 with a zero word: A0 stays stepped
        memory.put_words(0x3000, {0});
        call_slot(flags, {0x81D8});
        EXPECT_EQ(a(0), 0x3002u);
        EXPECT_EQ(cpu68k_regs.pc, 0x00100500u);
        EXPECT_EQ(flat_memory::get(a(7) + 2, 4), CODE + 2);
    }
}

TEST_F(Lines6toF, DivisionOverflowLeavesTheRegister)
{
    const struct {
        const char* what;
        uint16_t opcode, divisor;
        uint32_t d0, d0_after, sr_after; // SR before: X and Z set
    } cases[] = {
        {"DIVS.W #-1 of 0x80000000", 0x81FC, 0xFFFF, 0x80000000, 0x80000000, 0x2700 | X | Z | N | V},
        {"DIVS.W #-1 of 0xFFFF8000", 0x81FC, 0xFFFF, 0xFFFF8000, 0xFFFF8000, 0x2700 | X | Z | N | V},
        {"DIVS.W #-1 of 0x8000", 0x81FC, 0xFFFF, 0x00008000, 0x00008000, 0x2700 | X | N},
        {"DIVS.W #1 of 0x8000", 0x81FC, 0x0001, 0x00008000, 0x00008000, 0x2700 | X | Z | N | V},
        {"DIVS.W #-7 of 100", 0x81FC, 0xFFF9, 100, 0x0002FFF2, 0x2700 | X | N},
        {"DIVU.W #1 of 0x10000", 0x80FC, 0x0001, 0x00010000, 0x00010000, 0x2700 | X | Z | N | V},
        {"DIVU.W #0xFFFF of 0xFFFE0001", 0x80FC, 0xFFFF, 0xFFFE0001, 0x0000FFFF, 0x2700 | X | N},
    };
    for (const auto& c : cases)
        for (bool flags : {false, true}) {
            d(0) = c.d0;
            cpu68k_regs.sr = 0x2700 | X | Z | C;
            call_slot(flags, {c.opcode, c.divisor});
            EXPECT_EQ(d(0), c.d0_after) << c.what;
            EXPECT_EQ(cpu68k_regs.sr, flags ? c.sr_after : 0x2700 | X | Z | C) << c.what;
            EXPECT_EQ(cpu68k_regs.pc, CODE + 4) << c.what;
        }
}

// ---------------------------------------------------------------------------
// Packed decimal with digits above 9, which the reference leaves out.

TEST_F(Lines6toF, DecimalDigitsAboveNineFollowTheDigitRules)
{
    const struct {
        const char* what;
        uint16_t opcode;
        uint32_t d0, d1, sr, d0_after, sr_after;
    } cases[] = {
        {"ABCD 0x0F+0x0F+1", 0xC101, 0x0F, 0x0F, 0x2700 | X | N | V, 0x15, 0x2700 | N | V},
        {"SBCD 0x00-0x0F-1", 0x8101, 0x00, 0x0F, 0x2700 | X | Z, 0xFA, 0x2700 | X | C},
        {"SBCD 0x47-0x46-1", 0x8101, 0x47, 0x46, 0x2700 | X | Z, 0x00, 0x2700 | Z},
    };
    for (const auto& c : cases) {
        d(0) = 0xABCDEF00 | c.d0;
        d(1) = c.d1;
        cpu68k_regs.sr = c.sr;
        step({c.opcode});
        EXPECT_EQ(d(0), 0xABCDEF00 | c.d0_after) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
    }
}

} // namespace
