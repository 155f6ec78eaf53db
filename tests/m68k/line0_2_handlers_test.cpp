// Handlers of opcode lines 0-2 where the single-step reference cannot look:
// names, the static clocks, the byte move from an address register, the SR
// forms in user mode and with a change of S, and the memory routing of the
// read-modify-write forms and MOVEP.
#include <gtest/gtest.h>

#include <string>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "m68k/flat_memory.h"
#include "m68k/handler_pairs.h"

namespace {

using zevo_test::flat_memory;

// Each test gets a new flat_memory, so both memory areas start zeroed and the page table goes back
// to its earlier state when the test ends.
class Lines0to2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0x2700 is supervisor state with interrupt mask 7 and all condition codes clear, the
        // baseline that the flag expectations below build on.
        ASSERT_EQ(cpu68k_init(), 0) << cpu68k_init_message;
        cpu68k_regs.sr = 0x2700;
    }
    flat_memory memory;
    // r aliases the register file: r[0] to r[7] are D0 to D7 and r[8] to r[15] are A0 to A7.
    uint32_t* r = cpu68k_regs.regs;

    // Runs one instruction at 0x1000; returns the clocks it charged.
    int32_t step(std::initializer_list<uint16_t> words)
    {
        // The words are written through flat_memory::at, straight into the buffer, so placing the
        // code adds nothing to store_calls.
        memory.put_words(0x1000, words);
        cpu68k_regs.pc = 0x1000;
        // reg68k_step runs exactly one instruction and returns the clocks it charged.
        return reg68k_step();
    }
};

TEST_F(Lines0to2, EveryDefinitionHasItsHandlerPair)
{
    // Checks that every definition from 0 to 425 has a built plain handler, and that both slots
    // hold one function exactly where no flag is written.
    zevo_test::expect_handler_pairs(0, 425);
    for (int n = 0; n <= 425; ++n) {
        const std::string plain = cpu68k_handler_name(2 * n);
        // Where flags are written, the odd slot's name is the plain name plus "_flags"; otherwise
        // both slots carry the same name.
        EXPECT_EQ(cpu68k_handler_name(2 * n + 1), cpu68k_definitions[n].flags_written() == 0 ? plain : plain + "_flags")
            << n;
    }
}

TEST_F(Lines0to2, HandlerNames)
{
    // Each pair maps a definition number to the name of its plain handler in slot 2n.
    const std::pair<int, const char*> names[] = {
        {0, "cpu68k_op_ori_b_imm_byte_data_reg"},
        {24, "cpu68k_op_ori_sr_b_imm_byte"},
        {25, "cpu68k_op_ori_sr_w_imm_word"},
        {46, "cpu68k_op_andi_l_imm_long_addr_disp"},
        {50, "cpu68k_op_andi_sr_b_imm_byte"},
        {51, "cpu68k_op_andi_sr_w_imm_word"},
        {52, "cpu68k_op_subi_b_imm_byte_data_reg"},
        {94, "cpu68k_op_addi_l_imm_long_addr_postinc"},
        {100, "cpu68k_op_btst_b_imm_byte_addr_indirect"},
        {108, "cpu68k_op_btst_b_imm_byte_pc_index"},
        {115, "cpu68k_op_bchg_b_imm_byte_abs_long"},
        {130, "cpu68k_op_btst_l_imm_byte_data_reg"},
        {133, "cpu68k_op_bset_l_imm_byte_data_reg"},
        {134, "cpu68k_op_eori_sr_b_imm_byte"},
        {135, "cpu68k_op_eori_sr_w_imm_word"},
        {159, "cpu68k_op_eori_l_imm_long_abs_long"},
        {183, "cpu68k_op_cmpi_l_imm_long_abs_long"},
        {184, "cpu68k_op_movep_to_reg_w_addr_disp_data_reg"},
        {185, "cpu68k_op_movep_to_reg_l_addr_disp_data_reg"},
        {186, "cpu68k_op_movep_to_mem_w_data_reg_addr_disp"},
        {187, "cpu68k_op_movep_to_mem_l_data_reg_addr_disp"},
        {196, "cpu68k_op_btst_b_data_reg_pc_index"},
        {210, "cpu68k_op_bclr_b_data_reg_abs_long"},
        {221, "cpu68k_op_bset_l_data_reg_data_reg"},
        {222, "cpu68k_op_move_b_data_reg_data_reg"},
        {230, "cpu68k_op_move_b_addr_reg_data_reg"},
        {249, "cpu68k_op_move_b_addr_postinc_addr_predec"},
        {317, "cpu68k_op_move_b_imm_byte_abs_long"},
        {345, "cpu68k_op_move_l_addr_postinc_addr_predec"},
        {413, "cpu68k_op_move_l_imm_long_abs_long"},
        {414, "cpu68k_op_movea_l_data_reg_addr_reg"},
        {423, "cpu68k_op_movea_l_pc_disp_addr_reg"},
        {425, "cpu68k_op_movea_l_imm_long_addr_reg"},
    };
    for (auto [n, name] : names) {
        EXPECT_STREQ(cpu68k_handler_name(2 * n), name) << n;
        // Looking a handler up by its name returns the function in the plain slot of that
        // definition.
        EXPECT_EQ(cpu68k_find_handler(name), cpu68k_handler_table[2 * n]) << name;
    }
    // Definitions 221 and 317 write flags, so their odd slots carry the _flags name.
    EXPECT_STREQ(cpu68k_handler_name(2 * 221 + 1), "cpu68k_op_bset_l_data_reg_data_reg_flags");
    EXPECT_STREQ(cpu68k_handler_name(2 * 317 + 1), "cpu68k_op_move_b_imm_byte_abs_long_flags");
}

// advance is the number of bytes PC moves, two for each instruction word; for example, the four
// words of EORI.L #,d16(A0) give 8.
struct clock_case {
    const char* what;
    std::initializer_list<uint16_t> words;
    int32_t clocks;
    uint32_t advance;
};

// Each form is charged its definition's fixed count, whatever the operands.
TEST_F(Lines0to2, StaticClocksAndLengths)
{
    // The operand values are chosen freely; each count is the fixed figure from the definition,
    // not a timing that depends on the data.
    const clock_case cases[] = {
        {"ORI.B #,D0", {0x0000, 0x0012}, 8, 4},
        {"ORI.B #,(A0)", {0x0010, 0x0012}, 24, 4},
        {"ANDI.W #,(A0)+", {0x0258, 0x00FF}, 26, 4},
        {"EORI.L #,d16(A0)", {0x0AA8, 0, 1, 4}, 24, 8},
        {"SUBI.L #,abs.L", {0x04B9, 0, 1, 0, 0x3000}, 28, 10},
        {"ADDI.B #,d8(A0,D0)", {0x0630, 0x0001, 0x0002}, 30, 6},
        {"ADDI.L #,D0", {0x0680, 0, 1}, 16, 6},
        {"CMPI.L #,D0", {0x0C80, 0, 1}, 14, 6},
        {"CMPI.W #,(A0)", {0x0C50, 1}, 20, 4},
        {"CMPI.L #,(A0)", {0x0C90, 0, 1}, 28, 6},
        {"CMPI.L #,abs.L", {0x0CB9, 0, 1, 0, 0x3000}, 36, 10},
        {"ORI #,CCR", {0x003C, 0x0000}, 20, 4},
        {"ANDI #,SR", {0x027C, 0xFFFF}, 20, 4},
        {"BTST #n,D0", {0x0800, 3}, 10, 4},
        {"BCHG #n,D0", {0x0840, 3}, 14, 4},
        {"BTST #n,d16(A0)", {0x0828, 3, 0x10}, 12, 6},
        {"BSET #n,abs.L", {0x08F9, 3, 0, 0x3000}, 16, 8},
        {"BTST D0,D1", {0x0101}, 6, 2},
        {"BCLR D0,D1", {0x0181}, 10, 2},
        {"BSET D0,abs.L", {0x01F9, 0, 0x3000}, 8, 6},
        {"BTST D0,d8(PC,D1)", {0x013B, 0x1000}, 4, 4},
        {"MOVEP.W d16(A0),D0", {0x0108, 0}, 16, 4},
        {"MOVEP.L D0,d16(A0)", {0x01C8, 0}, 24, 4},
        {"MOVE.B -(A0),D0", {0x1020}, 10, 2},
        {"MOVE.B A3,D0", {0x100B}, 4, 2},
        {"MOVE.B #,abs.L", {0x13FC, 0x0012, 0, 0x3000}, 20, 8},
        {"MOVE.B d8(PC,D0),d8(A0,D0)", {0x11BB, 0x0000, 0x0000}, 24, 6},
        {"MOVE.L (A0),D0", {0x2010}, 8, 2},
        {"MOVE.L (A0)+,(A1)", {0x2298}, 12, 2},
        {"MOVE.L abs.L,abs.L", {0x23F9, 0, 0x3000, 0, 0x3004}, 28, 10},
        {"MOVE.L #,abs.L", {0x23FC, 0, 1, 0, 0x3000}, 20, 10},
        {"MOVEA.L -(A0),A1", {0x2260}, 10, 2},
        {"MOVEA.L #,A0", {0x207C, 0, 1}, 8, 6},
    };
    for (const auto& c : cases) {
        // Registers are reset for every case, so A0 and A1 point at 0x2000 in flat RAM and the
        // indexed forms add a zero index.
        r[0] = r[1] = 0;
        r[8] = r[9] = 0x2000;
        cpu68k_regs.sr = 0x2700;
        EXPECT_EQ(step(c.words), c.clocks) << c.what;
        EXPECT_EQ(cpu68k_regs.pc, 0x1000 + c.advance) << c.what;
    }
}

// The 68000 has no byte move from an address register; here every
// destination accepts it and moves bits 0-7 of An like a data register.
TEST_F(Lines0to2, ByteMoveFromAnAddressRegister)
{
    // A3's low byte 0x80 replaces only D0's low byte; the upper 24 bits 0xAABBCC stay.
    r[11] = 0x12345680;
    r[0] = 0xAABBCCDD;
    cpu68k_regs.sr = 0x2713;
    EXPECT_EQ(step({0x100B}), 4); // MOVE.B A3,D0
    EXPECT_EQ(r[0], 0xAABBCC80u);
    // SR goes from 0x2713 (X, V, C) to 0x2718: X is kept, N is set by the negative byte, and Z, V
    // and C are cleared.
    EXPECT_EQ(cpu68k_regs.sr, 0x2718u);

    r[8] = 0x00;
    // A1 = 0xFF2000 is in work RAM at offset 0x2000; the zero byte from A0 sets Z, giving 0x2714
    // with X kept.
    r[9] = 0xFF2000;
    step({0x1288}); // MOVE.B A0,(A1)
    EXPECT_EQ(cpu68k_work_ram[0x2000], 0x00);
    EXPECT_EQ(cpu68k_regs.sr, 0x2714u);

    // A7's low byte 0xA5 is negative, so N is set; unlike byte pushes and pops through A7, a plain
    // register source leaves A7 unchanged.
    r[15] = 0xFF30A5;
    step({0x11CF, 0x3000}); // MOVE.B A7,$3000.W: A7 is read, not stepped
    EXPECT_EQ(memory.get(0x3000, 1), 0xA5u);
    EXPECT_EQ(r[15], 0xFF30A5u);
    EXPECT_EQ(cpu68k_regs.sr, 0x2718u);
}

// swaps marks the cases where the active stack changes: through a change of S in supervisor mode,
// or through exception entry in user mode.
struct sr_case {
    const char* what;
    uint16_t opcode, imm;
    uint32_t sr_before, sr_after;
    bool swaps;
};

// Every bit of the word takes part; a change of S exchanges A7 with the
// inactive stack pointer.
TEST_F(Lines0to2, StatusRegisterFormsInSupervisorMode)
{
    // Two examples: ANDI #$DFFF clears S, taking 0x2700 to 0x0700 and swapping the stacks, while
    // ORI #$8000 only sets the trace bit and swaps nothing. The CCR forms touch only the low byte.
    const sr_case cases[] = {
        {"ANDI #$F8FF,SR", 0x027C, 0xF8FF, 0x2700, 0x2000, false},
        {"ANDI #$DFFF,SR", 0x027C, 0xDFFF, 0x2700, 0x0700, true},
        {"EORI #$2000,SR", 0x0A7C, 0x2000, 0x2715, 0x0715, true},
        {"ORI #$0700,SR", 0x007C, 0x0700, 0x2000, 0x2700, false},
        {"ORI #$8000,SR", 0x007C, 0x8000, 0x2000, 0xA000, false},
        {"EORI #$FFFF,SR", 0x0A7C, 0xFFFF, 0x2000, 0xDFFF, true},
        {"ORI #$FF,CCR", 0x003C, 0x00FF, 0x2700, 0x27FF, false},
        {"ANDI #$00,CCR", 0x023C, 0x0000, 0x27FF, 0x2700, false},
        {"EORI #$01,CCR", 0x0A3C, 0x0001, 0x2715, 0x2714, false},
    };
    for (const auto& c : cases) {
        cpu68k_regs.sr = c.sr_before;
        // A7 and the inactive stack pointer get distinct values, so a swap shows up in both
        // registers.
        r[15] = 0xFF8000;
        cpu68k_regs.other_sp = 0xFF4000;
        // Every form in the table is charged 20 clocks, whether or not S changes.
        EXPECT_EQ(step({c.opcode, c.imm}), 20) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
        EXPECT_EQ(cpu68k_regs.pc, 0x1004u) << c.what;
        EXPECT_EQ(r[15], c.swaps ? 0xFF4000u : 0xFF8000u) << c.what;
        EXPECT_EQ(cpu68k_regs.other_sp, c.swaps ? 0xFF8000u : 0xFF4000u) << c.what;
    }
}

// In user mode the SR forms raise the privilege violation with the next
// instruction's address and apply nothing; the CCR forms just run.
TEST_F(Lines0to2, StatusRegisterFormsInUserMode)
{
    // For the SR forms, sr_after is the old SR with S set by the exception entry (0x0005 becomes
    // 0x2005); for the CCR forms it is the plain result, for example 0x05 AND 0xFE = 0x04.
    const sr_case cases[] = {
        {"ORI #$2700,SR", 0x007C, 0x2700, 0x0005, 0x2005, true},
        {"ANDI #$0000,SR", 0x027C, 0x0000, 0x0005, 0x2005, true},
        {"EORI #$2000,SR", 0x0A7C, 0x2000, 0x0005, 0x2005, true},
        {"ORI #$1F,CCR", 0x003C, 0x001F, 0x0005, 0x001F, false},
        {"ANDI #$FE,CCR", 0x023C, 0x00FE, 0x0005, 0x0004, false},
        {"EORI #$01,CCR", 0x0A3C, 0x0001, 0x0005, 0x0004, false},
    };
    // Vector 8 is stored at byte address 32 and points to 0x5000.
    memory.put_long(8 * 4, 0x5000); // privilege violation vector
    for (const auto& c : cases) {
        cpu68k_regs.sr = c.sr_before;
        r[15] = 0x4000;                 // user stack
        cpu68k_regs.other_sp = 0x8000;  // supervisor stack
        // The stacked PC slot is cleared for each case, so a value left by the previous case
        // cannot satisfy the check.
        memory.put_long(0x7FFC, 0);
        step({c.opcode, c.imm});
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
        if (c.swaps) {
            EXPECT_EQ(cpu68k_regs.pc, 0x5000u) << c.what;
            // The exception swaps to the supervisor stack 0x8000 and pushes a six-byte frame: an
            // SR word at 0x7FFA, then the PC long at 0x7FFC.
            EXPECT_EQ(r[15], 0x7FFAu) << c.what;
            EXPECT_EQ(cpu68k_regs.other_sp, 0x4000u) << c.what;
            EXPECT_EQ(memory.get(0x7FFA, 2), c.sr_before) << c.what;
            // The stacked PC is 0x1004, the address after the four-byte instruction, not the
            // address of the faulting opcode.
            EXPECT_EQ(memory.get(0x7FFC, 4), 0x1004u) << c.what;
        } else {
            EXPECT_EQ(cpu68k_regs.pc, 0x1004u) << c.what;
            EXPECT_EQ(r[15], 0x4000u) << c.what;
        }
    }
}

// d0_after and sr_after hold the full 32-bit D0 and the whole SR, so the bits outside the operand
// size are checked as well.
struct flag_case {
    const char* what;
    std::initializer_list<uint16_t> words;
    uint32_t d0_before, sr_before, d0_after, sr_after;
};

// The add, subtract and compare rules at each size (CMPI keeps X).
TEST_F(Lines0to2, ArithmeticFlagRules)
{
    // Worked cases: SUBI.B #1 from 0x00 gives 0xFF with X, N and C (0x19); ADDI.B #$80 to $80
    // gives 0x00 with X, Z, V and C (0x17); CMPI.B #$80 against $7F sets N, V and C while X stays
    // at 1 from before (0x1B).
    const flag_case cases[] = {
        {"SUBI.B #1 borrows", {0x0400, 0x0001}, 0x12345600, 0x2700, 0x123456FF, 0x2719},
        {"SUBI.B #0 from 0", {0x0400, 0x0000}, 0x12345600, 0x2711, 0x12345600, 0x2704},
        {"SUBI.L #1 overflows", {0x0480, 0, 1}, 0x80000000, 0x2700, 0x7FFFFFFF, 0x2702},
        {"ADDI.W #1 overflows", {0x0640, 0x0001}, 0x00007FFF, 0x2711, 0x00008000, 0x270A},
        {"ADDI.L #1 carries", {0x0680, 0, 1}, 0xFFFFFFFF, 0x2700, 0x00000000, 0x2715},
        {"ADDI.B #$80 to $80", {0x0600, 0x0080}, 0xAAAAAA80, 0x2700, 0xAAAAAA00, 0x2717},
        {"CMPI.B #$80 against $7F", {0x0C00, 0x0080}, 0x0000007F, 0x2710, 0x0000007F, 0x271B},
        {"CMPI.W equal", {0x0C40, 0x0005}, 0xFFFF0005, 0x2700, 0xFFFF0005, 0x2704},
        {"CMPI.L borrow keeps X", {0x0C80, 0, 2}, 0x00000001, 0x2700, 0x00000001, 0x2709},
    };
    for (const auto& c : cases) {
        r[0] = c.d0_before;
        cpu68k_regs.sr = c.sr_before;
        step(c.words);
        EXPECT_EQ(r[0], c.d0_after) << c.what;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << c.what;
    }
}

// store_calls is the number of page store handler calls the instruction must make.
struct routing_case {
    const char* what;
    std::initializer_list<uint16_t> words;
    uint32_t a0, d0;
    uint32_t address; // the byte checked afterwards
    uint8_t before, after;
    int store_calls;
};

// Reads always go through the page handlers; writes land in work RAM in
// place from 0xE00000 up, else one store call per written unit.
TEST_F(Lines0to2, ReadModifyWriteRouting)
{
    // 0xE01234 and 0xFF1234 both reach work RAM offset 0x1234, because work RAM repeats every 64
    // KB from 0xE00000 up. SUBI.W at 0x200000 turns the zero word into 0xFFFF, so its low byte at
    // 0x200001 becomes 0xFF.
    const routing_case cases[] = {
        {"ORI.B #$0F,(A0) outside work RAM", {0x0010, 0x000F}, 0xC00011, 0, 0xC00011, 0x30, 0x3F, 1},
        {"BCLR #7,(A0) of a clear bit still stores", {0x0890, 7}, 0x200001, 0, 0x200001, 0x12, 0x12, 1},
        {"BSET #0,(A0) in work RAM", {0x08D0, 0}, 0xFF1234, 0, 0xFF1234, 0x10, 0x11, 0},
        {"BSET #0,(A0) at 0xE01234", {0x08D0, 0}, 0xE01234, 0, 0xFF1234, 0x10, 0x11, 0},
        {"BTST stores nothing", {0x0810, 0}, 0x200001, 0, 0x200001, 0x01, 0x01, 0},
        {"CMPI.B #1,(A0) stores nothing", {0x0C10, 1}, 0x200001, 0, 0x200001, 0x01, 0x01, 0},
        {"SUBI.W #1,(A0)", {0x0450, 1}, 0x200000, 0, 0x200001, 0x00, 0xFF, 1},
    };
    for (const auto& c : cases) {
        r[8] = c.a0;
        r[0] = c.d0;
        // at() writes straight into the backing store, so setting up the byte never calls a store
        // handler.
        flat_memory::at(c.address) = c.before;
        // The counter is cleared for every case, so each case counts only its own writes.
        flat_memory::store_calls() = 0;
        step(c.words);
        EXPECT_EQ(flat_memory::at(c.address), c.after) << c.what;
        EXPECT_EQ(flat_memory::store_calls(), c.store_calls) << c.what;
    }
}

TEST_F(Lines0to2, LongImmediateAtTheEndOfWorkRam)
{
    // A long at 0xFFFFFE starts in the last two bytes of work RAM; the second word falls on
    // offsets 0x10000 and 0x10001 in the spare bytes.
    r[8] = 0xFFFFFE;
    cpu68k_work_ram[0] = 0xEE;
    // Memory starts at zero, so the sum is just the immediate 0x11223344.
    step({0x0690, 0x1122, 0x3344}); // ADDI.L #$11223344,(A0)
    EXPECT_EQ(memory.get(0xFFFFFE, 2), 0x1122u);
    EXPECT_EQ(cpu68k_work_ram[0x10000], 0x33);
    EXPECT_EQ(cpu68k_work_ram[0x10001], 0x44);
    // Offset 0 keeps its 0xEE, which shows the long did not wrap to the start of work RAM.
    EXPECT_EQ(cpu68k_work_ram[0], 0xEE);
}

// Each MOVEP byte is routed by its own address, taken to 24 bits.
TEST_F(Lines0to2, MovepRoutesEveryByteOnItsOwn)
{
    // MOVEP.W writes to A0 and A0+2: 0xDFFFFE is flat RAM and takes the one store call, while
    // 0xE00000 is work RAM offset 0 and is written in place.
    r[8] = 0xDFFFFE;
    r[0] = 0xAABB;
    flat_memory::store_calls() = 0;
    step({0x0188, 0x0000}); // MOVEP.W D0,0(A0)
    EXPECT_EQ(flat_memory::at(0xDFFFFE), 0xAA);
    EXPECT_EQ(cpu68k_work_ram[0], 0xBB);
    EXPECT_EQ(flat_memory::store_calls(), 1);

    // MOVEP.L reads 0xFFFFFE, then 0x1000000, 0x1000002 and 0x1000004, which taken to 24 bits are
    // 0x000000, 0x000002 and 0x000004.
    r[8] = 0xFFFFFE;
    cpu68k_work_ram[0xFFFE] = 0x12;
    // Only the high byte of each of these words is read, so 0x34, 0x56 and 0x78 follow the 0x12
    // from work RAM.
    memory.put_words(0x000000, {0x3400});
    memory.put_words(0x000002, {0x5600});
    memory.put_words(0x000004, {0x7800});
    step({0x0148, 0x0000}); // MOVEP.L 0(A0),D0: wraps to 0x000000
    EXPECT_EQ(r[0], 0x12345678u);
    // MOVEP reads memory but leaves the address register as it was.
    EXPECT_EQ(r[8], 0xFFFFFEu);
}

} // namespace
