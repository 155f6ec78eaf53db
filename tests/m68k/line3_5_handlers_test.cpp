// Lines 3-5 where the single-step reference cannot look or where this core
// departs from a real 68000: handler names, STOP and its wake-up, MOVEM with
// its own register in the list, LINK and UNLK on A7, ILLEGAL and RESET,
// privilege violations, static clocks, device accesses of memory operands,
// and flag chains through decoded blocks with flag liveness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "frontend/frontend.h"
#include "m68k/flat_memory.h"

namespace {

using zevo_test::flat_memory;

// CODE is where every test places its instructions.
constexpr uint32_t CODE = 0x1000;
// Both stack pointers lie in work RAM, at 0xFF8000 for supervisor and 0xFF4000 for user.
constexpr uint32_t SSP = 0xFF8000, USP = 0xFF4000;
// Exception vector number 8 is the privilege violation.
constexpr uint32_t VECTOR_PRIVILEGE = 8;

// Exception vector v leads to 0x10000 + 0x100 x v.
constexpr uint32_t vector_target(uint32_t v) { return 0x10000 + 0x100 * v; }

class Lines3to5 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cpu68k_init(), 0);
        // The cache is flushed before and after each test, so no block decoded earlier, from other
        // code at the same address, can run.
        cpu68k_flush_cache();
        // The register file is zeroed, then supervisor state is entered with A7 as SSP and the
        // user pointer held in other_sp.
        cpu68k_regs = {};
        cpu68k_hold = 0;
        cpu68k_clock_count = 0;
        cpu68k_regs.sr = 0x2700;
        r[15] = SSP;
        cpu68k_regs.other_sp = USP;
        // Each of the 64 vectors points to its own target, which holds 0x60FE, a short branch to
        // itself; after an exception, PC tells which vector was taken and stays there.
        for (uint32_t v = 0; v < 64; ++v) {
            memory.put_long(v * 4, vector_target(v));
            memory.put_words(vector_target(v), {0x60FE});
        }
    }
    void TearDown() override { cpu68k_flush_cache(); }

    static void put_code(const std::vector<uint16_t>& words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            flat_memory::put_words(CODE + 2 * uint32_t(i), {words[i]});
    }
    // Runs one instruction at CODE with its flag-computing handler.
    int step(const std::vector<uint16_t>& words)
    {
        put_code(words);
        cpu68k_regs.pc = CODE;
        // Returns the clocks reg68k_step charged for the one instruction.
        return reg68k_step();
    }
    // The message of the emulation error that the code at CODE raises.
    std::string error_of(const std::vector<uint16_t>& words, bool cached)
    {
        put_code(words);
        cpu68k_regs.pc = CODE;
        try {
            // cached runs the code through the block runner, otherwise through single steps, so
            // both paths can be checked for the same message.
            cached ? reg68k_run(1) : reg68k_step();
        } catch (const EmulationError& e) {
            // The cache is flushed after the throw, so no block decoded from the failing code is
            // left for later calls.
            cpu68k_flush_cache();
            return e.what();
        }
        // Returned when the code runs without throwing an EmulationError.
        return "no error";
    }
    // Both readers assemble bytes big-endian through flat_memory::get, so they work in flat RAM
    // and in work RAM alike.
    static uint32_t long_at(uint32_t a) { return flat_memory::get(a, 4); }
    static uint32_t word_at(uint32_t a) { return flat_memory::get(a, 2); }

    flat_memory memory;
    uint32_t* r = cpu68k_regs.regs;
};

// ---------------------------------------------------------------------------
// Names.

struct name_case {
    int definition;
    const char* plain;
    // A null flags name means the odd slot must carry the plain name, as one function fills both
    // slots.
    const char* flags; // nullptr: one function in both slots
};

TEST_F(Lines3to5, HandlersBearTheirNames)
{
    const name_case cases[] = {
        {427, "cpu68k_op_move_w_data_reg_addr_indirect", "cpu68k_op_move_w_data_reg_addr_indirect_flags"},
        {476, "cpu68k_op_move_w_addr_index_addr_postinc", "cpu68k_op_move_w_addr_index_addr_postinc_flags"},
        {525, "cpu68k_op_movea_w_addr_postinc_addr_reg", nullptr},
        {533, "cpu68k_op_movea_w_imm_word_addr_reg", nullptr},
        {534, "cpu68k_op_negx_b_data_reg", "cpu68k_op_negx_b_data_reg_flags"},
        {581, "cpu68k_op_clr_l_abs_long", "cpu68k_op_clr_l_abs_long_flags"},
        {594, "cpu68k_op_neg_w_addr_disp", "cpu68k_op_neg_w_addr_disp_flags"},
        {633, "cpu68k_op_move_from_sr_w_addr_predec", nullptr},
        {648, "cpu68k_op_move_to_sr_b_imm_byte", "cpu68k_op_move_to_sr_b_imm_byte_flags"},
        {649, "cpu68k_op_move_to_sr_w_data_reg", "cpu68k_op_move_to_sr_w_data_reg_flags"},
        {662, "cpu68k_op_nbcd_b_addr_postinc", "cpu68k_op_nbcd_b_addr_postinc_flags"},
        {668, "cpu68k_op_swap_l_data_reg", "cpu68k_op_swap_l_data_reg_flags"},
        {675, "cpu68k_op_pea_l_pc_index", nullptr},
        {676, "cpu68k_op_ext_w_data_reg", "cpu68k_op_ext_w_data_reg_flags"},
        {678, "cpu68k_op_movem_to_mem_w_imm_word_addr_predec", nullptr},
        {685, "cpu68k_op_movem_to_mem_l_imm_word_addr_predec", nullptr},
        {689, "cpu68k_op_movem_to_mem_l_imm_word_abs_long", nullptr},
        {700, "cpu68k_op_tst_w_addr_postinc", "cpu68k_op_tst_w_addr_postinc_flags"},
        {721, "cpu68k_op_tas_b_abs_long", "cpu68k_op_tas_b_abs_long_flags"},
        {722, "cpu68k_op_illegal", nullptr},
        {724, "cpu68k_op_movem_to_reg_w_imm_word_addr_postinc", nullptr},
        {738, "cpu68k_op_movem_to_reg_l_imm_word_pc_index", nullptr},
        {739, "cpu68k_op_trap_field4", nullptr},
        {740, "cpu68k_op_link_l_imm_word_addr_reg", nullptr},
        {741, "cpu68k_op_unlk_l_addr_reg", nullptr},
        {742, "cpu68k_op_move_to_usp_l_addr_reg", nullptr},
        {743, "cpu68k_op_move_from_usp_l_addr_reg", nullptr},
        {744, "cpu68k_op_reset", nullptr},
        {745, "cpu68k_op_nop", nullptr},
        {746, "cpu68k_op_stop_imm_word", "cpu68k_op_stop_imm_word_flags"},
        {747, "cpu68k_op_rte", "cpu68k_op_rte_flags"},
        {748, "cpu68k_op_rts", nullptr},
        {749, "cpu68k_op_trapv", nullptr},
        {750, "cpu68k_op_rtr", "cpu68k_op_rtr_flags"},
        {751, "cpu68k_op_jsr_l_addr_indirect", nullptr},
        {755, "cpu68k_op_jsr_l_abs_long", nullptr},
        {760, "cpu68k_op_jmp_l_addr_index", nullptr},
        {765, "cpu68k_op_chk_w_data_reg_data_reg", "cpu68k_op_chk_w_data_reg_data_reg_flags"},
        {775, "cpu68k_op_chk_w_imm_word_data_reg", "cpu68k_op_chk_w_imm_word_data_reg_flags"},
        {777, "cpu68k_op_lea_l_addr_disp_addr_reg", nullptr},
        {793, "cpu68k_op_addq_w_quick3_addr_postinc", "cpu68k_op_addq_w_quick3_addr_postinc_flags"},
        {807, "cpu68k_op_addq_a_w_quick3_addr_reg", nullptr},
        {833, "cpu68k_op_subq_a_w_quick3_addr_reg", nullptr},
        {835, "cpu68k_op_addq_b_imm_implied_data_reg", "cpu68k_op_addq_b_imm_implied_data_reg_flags"},
        {885, "cpu68k_op_subq_a_w_imm_implied_addr_reg", nullptr},
        {887, "cpu68k_op_scc_t_b_data_reg", nullptr},
        {888, "cpu68k_op_scc_hi_b_data_reg", nullptr},
        {933, "cpu68k_op_scc_hi_b_addr_predec", nullptr},
        {1006, "cpu68k_op_scc_le_b_abs_long", nullptr},
        {1009, "cpu68k_op_sf_b_addr_postinc", nullptr},
        {1015, "cpu68k_op_dbcc_t_w_imm_word_data_reg", nullptr},
        {1020, "cpu68k_op_dbcc_ne_w_imm_word_data_reg", nullptr},
        {1030, "cpu68k_op_dbf_w_imm_word_data_reg", nullptr},
    };
    for (const name_case& c : cases) {
        EXPECT_STREQ(cpu68k_handler_name(2 * c.definition), c.plain);
        // Where flags is null, the odd slot is expected to carry the same name as the plain slot.
        EXPECT_STREQ(cpu68k_handler_name(2 * c.definition + 1), c.flags ? c.flags : c.plain);
    }
    // Every definition is served; one function fills both slots exactly
    // where no flag is written.
    int singles = 0;
    for (int n = 426; n <= 1030; ++n) {
        // No definition from 426 to 1030 may still point at cpu68k_op_unbuilt.
        EXPECT_NE(cpu68k_handler_table[2 * n], &cpu68k_op_unbuilt) << cpu68k_handler_name(2 * n);
        const bool single = cpu68k_handler_table[2 * n] == cpu68k_handler_table[2 * n + 1];
        // The slots are compared as function pointers, not by name.
        EXPECT_EQ(single, cpu68k_definitions[n].flags_written() == 0) << cpu68k_handler_name(2 * n);
        singles += single;
    }
    // MOVEA.W 12, MOVE from SR 8, PEA, JSR, JMP, LEA 28, MOVEM 28, LINK,
    // UNLK, TRAP, TRAPV, ILLEGAL, RESET, NOP, RTS, MOVE USP x2 10, ADDQ and
    // SUBQ to An 8, Scc and SF 128, DBcc and DBF 16.
    EXPECT_EQ(singles, 12 + 8 + 28 + 28 + 10 + 8 + 128 + 16);
}

// Rows of the definition table that the handlers rely on.
struct row_case {
    int definition;
    uint16_t mask, bits;
    uint32_t size, stype, dtype, length, clocks;
    // read and written are the definition's flag masks; marks holds the three low bits of flags.
    uint8_t read, written;
    uint32_t marks;
};

TEST_F(Lines3to5, DefinitionRows)
{
    // P marks a privileged form, E a form that ends a decoded block, and NZ a nonzero quick field.
    constexpr uint32_t P = IIB_PRIVILEGED, E = IIB_ENDS_BLOCK, NZ = IIB_NONZERO_FIELD;
    // length counts instruction words: for row 497 (MOVE.W abs.L,abs.L) that is the opcode plus
    // two words per absolute long, 5 in all. The clocks match the counts that ClocksAreStatic
    // expects, for example 18 for row 476.
    const row_case rows[] = {
        {476, 0xF1F8, 0x30F0, SIZE_WORD, addr_index, addr_postinc, 2, 18, 0, 0x1E, 0},
        {497, 0xFFFF, 0x33F9, SIZE_WORD, abs_long, abs_long, 5, 28, 0, 0x1E, 0},
        {533, 0xF1FF, 0x307C, SIZE_WORD, imm_word, addr_reg, 2, 8, 0, 0, 0},
        {558, 0xFFF8, 0x4200, SIZE_BYTE, data_reg, no_operand, 1, 4, 0x1E, 0x1E, 0},
        {581, 0xFFFF, 0x42B9, SIZE_LONG, abs_long, no_operand, 3, 28, 0x1E, 0x1E, 0},
        {648, 0xFFFF, 0x44FC, SIZE_BYTE, imm_byte, no_operand, 2, 16, 0, 0x1F, 0},
        {659, 0xFFFF, 0x46FC, SIZE_WORD, imm_word, no_operand, 2, 16, 0, 0x1F, P},
        {662, 0xFFF8, 0x4818, SIZE_BYTE, addr_postinc, no_operand, 1, 14, 0x05, 0x15, 0},
        {685, 0xFFF8, 0x48E0, SIZE_LONG, imm_word, addr_predec, 2, 16, 0, 0, 0},
        {721, 0xFFFF, 0x4AF9, SIZE_BYTE, abs_long, no_operand, 3, 22, 0, 0x1E, 0},
        {723, 0xFFF8, 0x4C90, SIZE_WORD, imm_word, addr_indirect, 2, 20, 0, 0, 0},
        {731, 0xFFF8, 0x4CD0, SIZE_LONG, imm_word, addr_indirect, 2, 20, 0, 0, 0},
        {738, 0xFFFF, 0x4CFB, SIZE_LONG, imm_word, pc_index, 3, 20, 0, 0, 0},
        {746, 0xFFFF, 0x4E72, SIZE_NONE, imm_word, no_operand, 2, 4, 0, 0x1F, P | E},
        {775, 0xF1FF, 0x41BC, SIZE_WORD, imm_word, data_reg, 2, 14, 0, CC_N, 0},
        {782, 0xF1FF, 0x41FB, SIZE_LONG, pc_index, addr_reg, 2, 12, 0, 0, 0},
        {833, 0xF1F8, 0x5148, SIZE_LONG, quick3, addr_reg, 1, 8, 0, 0, NZ},
        {886, 0xFFF8, 0x5188, SIZE_LONG, imm_implied, addr_reg, 1, 8, 0, 0, 0},
        {1006, 0xFFFF, 0x5FF9, SIZE_BYTE, abs_long, no_operand, 3, 20, 0x1F, 0, 0},
        {1014, 0xFFFF, 0x51F9, SIZE_BYTE, abs_long, no_operand, 3, 20, 0x1F, 0, 0},
        {1029, 0xFFF8, 0x5FC8, SIZE_WORD, imm_word, data_reg, 2, 10, 0x1F, 0, E},
        {1030, 0xFFF8, 0x51C8, SIZE_WORD, imm_word, data_reg, 2, 10, 0x1F, 0, E},
    };
    for (const row_case& c : rows) {
        // SCOPED_TRACE adds the definition number to any failure from the checks below.
        SCOPED_TRACE(c.definition);
        const iib& d = cpu68k_definitions[c.definition];
        EXPECT_EQ(d.mask, c.mask);
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.stype, c.stype);
        EXPECT_EQ(d.dtype, c.dtype);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.clocks, c.clocks);
        EXPECT_EQ(d.flags_read(), c.read);
        EXPECT_EQ(d.flags_written(), c.written);
        // Only bits 0-2 of flags are compared, which is where P, E and NZ sit.
        EXPECT_EQ(d.flags & 7, c.marks);
    }
}

// ---------------------------------------------------------------------------
// STOP.

TEST_F(Lines3to5, StopWaitsOnItselfUntilAnInterruptStepsPastIt)
{
    // A NOP follows the STOP, so a run that moved past the STOP would show up in PC.
    memory.put_words(CODE, {0x4E72, 0x2300, 0x4E71}); // STOP #$2300; NOP
    cpu68k_regs.pc = CODE;
    // 40 clocks at 4 a pass is ten passes of the STOP, with PC still on its opcode.
    EXPECT_EQ(reg68k_run(40), 0);
    EXPECT_EQ(cpu68k_regs.stopped, 1);
    EXPECT_EQ(cpu68k_regs.pc, CODE);
    EXPECT_EQ(cpu68k_regs.sr, 0x2300u);
    EXPECT_EQ(cpu68k_clock_count, 40u) << "4 clocks a pass";

    // A pass while stopped changes nothing, whatever SR holds now.
    cpu68k_regs.sr = 0x2305;
    reg68k_run(4);
    EXPECT_EQ(cpu68k_regs.sr, 0x2305u);
    EXPECT_EQ(cpu68k_regs.pc, CODE);

    // Level 6 is above the mask of 3, so the interrupt is taken at once and clears stopped; the
    // level 6 autovector is vector 30.
    reg68k_request_interrupt(6);
    EXPECT_EQ(cpu68k_regs.stopped, 0);
    EXPECT_EQ(cpu68k_regs.pc, vector_target(30));
    // The frame holds the SR word at A7 and the PC long at A7+2; the PC is CODE+4, past the
    // two-word STOP.
    EXPECT_EQ(long_at(r[15] + 2), CODE + 4) << "resumes after the STOP";
    EXPECT_EQ(word_at(r[15]), 0x2305u);
    // The interrupt mask is raised to the level that was taken.
    EXPECT_EQ(cpu68k_regs.sr & 0x0700, 0x0600u);
}

TEST_F(Lines3to5, StopTakesEveryBitOfItsImmediate)
{
    // 0xA71F includes the trace bit and all five condition codes, and every one of them reaches
    // SR.
    step({0x4E72, 0xA71F});
    EXPECT_EQ(cpu68k_regs.sr, 0xA71Fu);
    EXPECT_EQ(cpu68k_regs.stopped, 1);
}

// ---------------------------------------------------------------------------
// Privilege violations stack the address of the next instruction.

struct privilege_case {
    const char* what;
    uint32_t sr;
    std::vector<uint16_t> words;
    // return_offset is the instruction's length in bytes, so the stacked PC points at whatever
    // follows.
    uint32_t return_offset;
    uint32_t a0_after;
};

TEST_F(Lines3to5, PrivilegeViolationsStackTheNextInstruction)
{
    // STOP with the S bit clear in its immediate faults even in supervisor state, and MOVE
    // (A0)+,SR leaves A0 stepped to 0xFF0102 although it faults.
    const privilege_case cases[] = {
        {"MOVE #imm,SR in user state", 0x0000, {0x46FC, 0x2700}, 4, 0xFF0100},
        {"MOVE D0,SR in user state", 0x0004, {0x46C0}, 2, 0xFF0100},
        {"MOVE (A0)+,SR steps A0 before the test", 0x0000, {0x46D8}, 2, 0xFF0102},
        {"MOVE (d16,A0),SR", 0x0000, {0x46E8, 0x0010}, 4, 0xFF0100},
        {"RTE in user state", 0x001F, {0x4E73}, 2, 0xFF0100},
        {"STOP in user state", 0x0000, {0x4E72, 0x2700}, 4, 0xFF0100},
        {"STOP with S clear in its immediate", 0x2700, {0x4E72, 0x0300}, 4, 0xFF0100},
        {"MOVE A0,USP in user state", 0x0000, {0x4E60}, 2, 0xFF0100},
        {"MOVE USP,A0 in user state", 0x0000, {0x4E68}, 2, 0xFF0100},
    };
    for (const privilege_case& c : cases) {
        SCOPED_TRACE(c.what);
        cpu68k_regs.sr = c.sr;
        const bool user = !(c.sr & SR_S);
        // In user state A7 holds USP and other_sp holds SSP; in supervisor state it is the other
        // way round.
        r[15] = user ? USP : SSP;
        cpu68k_regs.other_sp = user ? SSP : USP;
        // stopped is cleared so a STOP case cannot carry into the next, and the check below shows
        // that a faulting STOP does not stop the processor.
        cpu68k_regs.stopped = 0;
        r[8] = 0xFF0100;
        step(c.words);
        EXPECT_EQ(cpu68k_regs.pc, vector_target(VECTOR_PRIVILEGE));
        // Whichever state it starts in, the exception ends on the supervisor stack with a six-byte
        // frame below SSP, and USP in other_sp.
        EXPECT_EQ(r[15], SSP - 6);
        EXPECT_EQ(cpu68k_regs.other_sp, USP);
        EXPECT_EQ(long_at(SSP - 4), CODE + c.return_offset);
        EXPECT_EQ(word_at(SSP - 6), c.sr);
        // The new SR is the stacked one with S set.
        EXPECT_EQ(cpu68k_regs.sr, c.sr | SR_S);
        EXPECT_EQ(cpu68k_regs.stopped, 0);
        EXPECT_EQ(r[8], c.a0_after);
    }
}

TEST_F(Lines3to5, MoveToSrSwapsStacksOnlyWhenLeavingSupervisorState)
{
    // D0 = 0x2700 keeps S set, so the stacks stay where they are.
    r[0] = 0x2700;
    step({0x46C0}); // MOVE D0,SR
    EXPECT_EQ(r[15], SSP);
    EXPECT_EQ(cpu68k_regs.other_sp, USP);
    r[0] = 0x0000;
    // D0 = 0 clears S, so A7 takes USP and other_sp keeps SSP.
    step({0x46C0});
    EXPECT_EQ(cpu68k_regs.sr, 0u);
    EXPECT_EQ(r[15], USP);
    EXPECT_EQ(cpu68k_regs.other_sp, SSP);
}

TEST_F(Lines3to5, RteReturnsToUserStateAndSwapsStacks)
{
    r[15] = SSP - 6;
    // The frame is an SR word of 0x0015 and then a PC long of 0x00003000.
    memory.put_words(SSP - 6, {0x0015, 0x0000, 0x3000}); // SR, PC
    step({0x4E73});
    EXPECT_EQ(cpu68k_regs.sr, 0x0015u);
    EXPECT_EQ(cpu68k_regs.pc, 0x3000u);
    // Popping six bytes brings the supervisor pointer back to SSP; S is clear in the loaded SR, so
    // A7 becomes USP and SSP moves into other_sp.
    EXPECT_EQ(r[15], USP);
    EXPECT_EQ(cpu68k_regs.other_sp, SSP);
}

// ---------------------------------------------------------------------------
// ILLEGAL and RESET end the game on the emulation error screen, never the
// program.

TEST_F(Lines3to5, IllegalAndResetReachTheEmulationError)
{
    for (bool cached : {false, true}) {
        // The message carries the opcode's address in hex, the same on the stepping path and the
        // cached path.
        EXPECT_EQ(error_of({0x4AFC}, cached), "Illegal instruction @ 1000\n");
        EXPECT_EQ(error_of({0x4E70}, cached), "RESET @ 1000\n");
    }
}

// ---------------------------------------------------------------------------
// MOVEM with its own address register in the list, and the mask walk.

TEST_F(Lines3to5, MovemToPredecrementStoresRegistersAsTheyWere)
{
    // D0-D7 and A0-A6 get distinct values, while A7 keeps SSP from SetUp.
    for (int i = 0; i < 15; ++i)
        r[i] = 0x11110000u * uint32_t(i + 1) + uint32_t(i);
    // Mask 0xFFFF stores all 16 longs, 64 bytes, with D0 at the lowest address.
    step({0x48E7, 0xFFFF}); // MOVEM.L D0-D7/A0-A7,-(A7)
    EXPECT_EQ(r[15], SSP - 64);
    EXPECT_EQ(long_at(SSP - 64), r[0]);
    EXPECT_EQ(long_at(SSP - 8), r[14]);
    // The A7 stored at SSP-4 is SSP, its value before the predecrements began.
    EXPECT_EQ(long_at(SSP - 4), SSP) << "A7 from before the instruction";

    // A2 drops by two words to 0xFF1FFC; D0's low word 0x1234 goes lowest and A2's original low
    // word 0x2000 is stored above it.
    r[10] = 0xFF2000; // MOVEM.W A2/D0,-(A2): bit 5 is A2, bit 15 is D0
    r[0] = 0xABCD1234;
    step({0x48A2, 0x8020});
    EXPECT_EQ(r[10], 0xFF1FFCu);
    EXPECT_EQ(word_at(0xFF1FFC), 0x1234u);
    EXPECT_EQ(word_at(0xFF1FFE), 0x2000u);
}

TEST_F(Lines3to5, MovemToRegistersWithItsOwnRegister)
{
    r[11] = 0xFF3000;
    memory.put_long(0xFF3000, 0x11223344);
    memory.put_long(0xFF3004, 0x55667788);
    step({0x4CDB, 0x0808}); // MOVEM.L (A3)+,D3/A3
    EXPECT_EQ(r[3], 0x11223344u);
    // A3 is loaded with 0x55667788 during the walk, but postincrement writes back the final
    // address, 0xFF3008.
    EXPECT_EQ(r[11], 0xFF3008u) << "the address after the walk, not the loaded value";

    r[11] = 0xFF3000;
    step({0x4CD3, 0x0808}); // MOVEM.L (A3),D3/A3
    // In the non-incrementing form nothing is written back, so the value loaded into A3 stays.
    EXPECT_EQ(r[11], 0x55667788u) << "the loaded value stays";

    r[10] = 0xFF3000;
    memory.put_words(0xFF3000, {0x8000});
    step({0x4C9A, 0x0008}); // MOVEM.W (A2)+,D3
    // The loaded word 0x8000 is sign-extended to 0xFFFF8000.
    EXPECT_EQ(r[3], 0xFFFF8000u) << "a word fills the whole data register";
    EXPECT_EQ(r[10], 0xFF3002u);

    // The empty mask follows on from the previous step, with A2 still at 0xFF3002.
    step({0x4C9A, 0x0000}); // an empty mask moves nothing
    EXPECT_EQ(r[10], 0xFF3002u);
    // The mask word is still consumed, so PC moves by 4.
    EXPECT_EQ(cpu68k_regs.pc, CODE + 4);
}

// ---------------------------------------------------------------------------
// LINK and UNLK on A7.

TEST_F(Lines3to5, LinkAndUnlkOnA7)
{
    // The old A7 (SSP) is pushed at SSP-4; A7, which is also the frame register, then gets SSP-4
    // and the displacement -8, ending at SSP-12.
    step({0x4E57, 0xFFF8}); // LINK A7,#-8
    EXPECT_EQ(long_at(SSP - 4), SSP) << "pushes A7 from before the instruction";
    EXPECT_EQ(r[15], SSP - 4 - 8);

    r[15] = SSP;
    memory.put_long(SSP, 0x12345678);
    // UNLK A7 loads A7 from the long at SSP, but the pop's step of 4 is taken from the old
    // pointer, so A7 ends at SSP+4 rather than 0x12345678.
    step({0x4E5F}); // UNLK A7
    EXPECT_EQ(r[15], SSP + 4) << "the step overwrites the long read";

    r[15] = SSP;
    r[14] = 0xCAFEF00D;
    step({0x4E56, 0xFFF0}); // LINK A6,#-16
    // LINK A6 pushes A6 at SSP-4, points A6 there and moves A7 by -16 from it, to SSP-20.
    EXPECT_EQ(r[14], SSP - 4);
    EXPECT_EQ(r[15], SSP - 20);
    step({0x4E5E}); // UNLK A6
    // UNLK A6 sets A7 back to A6 (SSP-4), pops the saved 0xCAFEF00D into A6 and leaves A7 at SSP.
    EXPECT_EQ(r[14], 0xCAFEF00Du);
    EXPECT_EQ(r[15], SSP);
}

// ---------------------------------------------------------------------------
// Clocks are the definitions' static counts, whatever the outcome.

struct clock_case {
    const char* what;
    std::vector<uint16_t> words;
    // sr and d0 set up the outcome, such as a DBF counter of 0 that expires or a CHK bound that is
    // exceeded.
    uint32_t sr, d0;
    int clocks;
};

TEST_F(Lines3to5, ClocksAreStatic)
{
    // Pairs such as DBF expiring and branching, SEQ true and false, and CHK within bounds and
    // trapping have equal counts, which shows the outcome does not change the charge.
    const clock_case cases[] = {
        {"DBF D0 expiring", {0x51C8, 0xFFFE}, 0x2700, 0, 10},
        {"DBF D0 branching", {0x51C8, 0xFFFE}, 0x2700, 5, 10},
        {"DBEQ D0 with Z set", {0x57C8, 0xFFFE}, 0x2704, 5, 10},
        {"SEQ D1 true", {0x57C1}, 0x2704, 0, 4},
        {"SEQ D1 false", {0x57C1}, 0x2700, 0, 4},
        {"MOVEM.L 15 registers,-(A7)", {0x48E7, 0xFFFE}, 0x2700, 0, 16},
        {"MOVEM.L no register,-(A7)", {0x48E7, 0x0000}, 0x2700, 0, 16},
        {"MOVEM.L (A7)+,D0-D7", {0x4CDF, 0x00FF}, 0x2700, 0, 20},
        {"CHK D1,D0 within bounds", {0x4181}, 0x2700, 0, 10},
        {"CHK D1,D0 trapping", {0x4181}, 0x2700, 0x8000, 10},
        {"TRAPV with V clear", {0x4E76}, 0x2700, 0, 4},
        {"TRAPV with V set", {0x4E76}, 0x2702, 0, 4},
        {"TRAP #0", {0x4E40}, 0x2700, 0, 4},
        {"NOP", {0x4E71}, 0x2700, 0, 4},
        {"STOP", {0x4E72, 0x2700}, 0x2700, 0, 4},
        {"MOVE.W (d8,A0,D0.W),(A1)+", {0x32F0, 0x0000}, 0x2700, 0, 18},
        {"ADDQ.W #1,(A0)+", {0x5258}, 0x2700, 0, 26},
        {"ADDQ.W #1,A0", {0x5248}, 0x2700, 0, 8},
        {"SUBQ.L #8,D0", {0x5180}, 0x2700, 0, 8},
        {"TAS (A0)+", {0x4AD8}, 0x2700, 0, 16},
        {"NBCD (A0)+", {0x4818}, 0x2700, 0, 14},
        {"TST.L (A0)+", {0x4A98}, 0x2700, 0, 14},
        {"CLR.L (A0)+", {0x4298}, 0x2700, 0, 22},
        {"MOVE SR,D0", {0x40C0}, 0x2700, 0, 6},
        {"MOVE D0,SR", {0x46C0}, 0x2700, 0x2700, 12},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}, 0x2700, 0, 16},
        {"JSR (A0)", {0x4E90}, 0x2700, 0, 16},
        {"RTS", {0x4E75}, 0x2700, 0, 20},
    };
    for (const clock_case& c : cases) {
        cpu68k_regs.sr = c.sr;
        // A STOP case leaves stopped set, so it is cleared before every case.
        cpu68k_regs.stopped = 0;
        r[0] = c.d0;
        // D1 = 5 is the CHK bound; a D0 word of 0x8000 is negative and traps, still for 10 clocks.
        r[1] = 5;
        // A0, A1 and A7 point into work RAM, so memory operands have somewhere to go.
        r[8] = 0xFF0100;
        r[9] = 0xFF0200;
        r[15] = SSP;
        EXPECT_EQ(step(c.words), c.clocks) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Memory operands in a device page: which accesses each instruction makes,
// in both variants.

std::vector<std::string> accesses;

// Logs the access as kind, byte count and offset from 0xA11100, for example "r2@0", and returns 1
// at the requested width.
template <char Kind, int Bytes> uint32_t logged_fetch(uint32_t a)
{
    accesses.push_back(std::string(1, Kind) + char('0' + Bytes) + "@" + std::to_string(a - 0xA11100));
    return Bytes == 1 ? 0x01 : Bytes == 2 ? 0x0001 : 0x00000001;
}
// Logs a write in the same format and throws the value away.
template <char Kind, int Bytes> void logged_store(uint32_t a, uint32_t)
{
    accesses.push_back(std::string(1, Kind) + char('0' + Bytes) + "@" + std::to_string(a - 0xA11100));
}

struct access_case {
    const char* what;
    std::vector<uint16_t> words;
    // The expected log, in the order the accesses happen.
    std::vector<std::string> accesses;
};

TEST_F(Lines3to5, DeviceOperandsSeeEachReadAndWriteOnce)
{
    // Page 0xA11 covers 0xA11000-0xA11FFF, as the page index is the address shifted right by 12.
    const uint32_t page = 0xA11;
    // Only this page is replaced; the flat_memory destructor puts back the whole table saved when
    // it was built.
    mem68k_page_table.fetch_byte[page] = logged_fetch<'r', 1>;
    mem68k_page_table.fetch_word[page] = logged_fetch<'r', 2>;
    mem68k_page_table.fetch_long[page] = logged_fetch<'r', 4>;
    mem68k_page_table.store_byte[page] = logged_store<'w', 1>;
    mem68k_page_table.store_word[page] = logged_store<'w', 2>;
    mem68k_page_table.store_long[page] = logged_store<'w', 4>;

    // PEA logs nothing, because its push goes to SSP in work RAM, away from the logged page.
    const access_case cases[] = {
        {"CLR.W (A0) reads before it writes", {0x4250}, {"r2@0", "w2@0"}},
        {"TST.W (A0) reads once", {0x4A50}, {"r2@0"}},
        {"TAS (A0)", {0x4AD0}, {"r1@0", "w1@0"}},
        {"NBCD (A0)", {0x4810}, {"r1@0", "w1@0"}},
        {"NEG.L (A0)", {0x4490}, {"r4@0", "w4@0"}},
        {"ADDQ.W #8,(A0)", {0x5050}, {"r2@0", "w2@0"}},
        {"SEQ (A0) never reads", {0x57D0}, {"w1@0"}},
        {"MOVE SR,(A0) never reads", {0x40D0}, {"w2@0"}},
        {"MOVE.W D0,(A0) never reads", {0x3080}, {"w2@0"}},
        {"MOVE (A0),CCR reads a word", {0x44D0}, {"r2@0"}},
        {"MOVEM.W D0/D1,(A0)", {0x4890, 0x0003}, {"w2@0", "w2@2"}},
        {"MOVEM.L (A0),D0/D1", {0x4CD0, 0x0003}, {"r4@0", "r4@4"}},
        {"PEA (A0) reads nothing there", {0x4850}, {}},
    };
    for (const access_case& c : cases)
        for (bool flags : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (flags ? ", flag-computing" : ", plain"));
            put_code(c.words);
            const uint16_t opcode = c.words[0];
            ipc record{};
            // The record is decoded from the code bytes through the page's memptr, using the
            // definition for this opcode, and the handler is then called directly, without the
            // step loop.
            cpu68k_decode_ipc(CODE, mem68k_page_table.memptr[CODE >> 12](CODE), cpu68k_iib_by_opcode[opcode],
                              &record);
            // The live register pointer aims at the register file, so the A0 and A7 set just after
            // are what the handler sees.
            reg68k_live_regs = cpu68k_regs.regs;
            reg68k_live_pc = CODE;
            reg68k_live_sr = 0x2700;
            // A0 = 0xA11100 puts every memory operand on the logged page at offset 0.
            r[8] = 0x00A11100;
            r[15] = SSP;
            accesses.clear();
            const cpu68k_handler_pair& pair = cpu68k_handlers_by_opcode[opcode];
            (flags ? pair.flags : pair.plain)(&record);
            EXPECT_EQ(accesses, c.accesses);
            // PC has to move past every word of the instruction, whichever variant ran.
            EXPECT_EQ(reg68k_live_pc, CODE + 2 * c.words.size());
        }
}

// ---------------------------------------------------------------------------
// Multi-precision chains in decoded blocks: the liveness pass must keep
// each flag that a later instruction reads.

struct chain_case {
    const char* what;
    std::vector<uint16_t> words; // ends with JMP (xxx).L, which ends the block
    uint32_t sr;
    std::vector<uint32_t> d_before, d_after;
    uint32_t sr_after;
    // Indices of the block's records whose handler must be the flag-computing one.
    std::vector<int> flag_computing; // records that must run the flag-computing handler
};

TEST_F(Lines3to5, MultiPrecisionChainsKeepTheirFlagsLive)
{
    constexpr uint16_t NEG_L_D0 = 0x4480, NEGX_L_D1 = 0x4081, NOT_L_D2 = 0x4682, CLR_L_D4 = 0x4284;
    constexpr uint16_t TST_B_D0 = 0x4A00, NBCD_D1 = 0x4801, SEQ_D2 = 0x57C2;
    // JMP $2000 closes each block, so one run covers the whole chain.
    const uint16_t jmp[] = {0x4EF9, 0x0000, 0x2000};
    auto with_jmp = [&](std::vector<uint16_t> w) {
        w.insert(w.end(), std::begin(jmp), std::end(jmp));
        return w;
    };
    // First case: NEG.L of 1 gives 0xFFFFFFFF and sets X; NEGX.L of 0 then subtracts X, giving
    // 0xFFFFFFFF with X, N and C (0x2719). In the last case TST clears Z and NBCD of 0 never sets
    // it, so SEQ writes 0.
    const chain_case cases[] = {
        {"NEG.L then NEGX.L of 0:1", with_jmp({NEG_L_D0, NEGX_L_D1}), 0x2700, {1, 0},
         {0xFFFFFFFF, 0xFFFFFFFF}, 0x2719, {0, 1}},
        {"NEG.L then NEGX.L of 0:0", with_jmp({NEG_L_D0, NEGX_L_D1}), 0x2710, {0, 0}, {0, 0}, 0x2704, {0, 1}},
        {"NEG.L then NEGX.L of 1:0", with_jmp({NEG_L_D0, NEGX_L_D1}), 0x2704, {0, 1}, {0, 0xFFFFFFFF}, 0x2719,
         {0, 1}},
        {"NEG.L, NOT.L, CLR.L, NEGX.L: X crosses NOT and CLR",
         with_jmp({NEG_L_D0, NOT_L_D2, CLR_L_D4, NEGX_L_D1}), 0x2700, {1, 0, 0x7FFFFFFF, 0, 5},
         {0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0, 0}, 0x2719, {0, 1, 2, 3}},
        {"TST.B, NBCD of 0, SEQ: Z from the TST survives", with_jmp({TST_B_D0, NBCD_D1, SEQ_D2}), 0x2700,
         {0x1200, 0, 0x12345678}, {0x1200, 0, 0x123456FF}, 0x2704, {0, 1}},
        {"TST.B, NBCD of 1, SEQ: NBCD clears Z", with_jmp({TST_B_D0, NBCD_D1, SEQ_D2}), 0x2700,
         {0x1200, 1, 0x12345678}, {0x1200, 0x99, 0x12345600}, 0x2711, {0, 1}},
        {"TST.B of nonzero, NBCD of 0, SEQ", with_jmp({TST_B_D0, NBCD_D1, SEQ_D2}), 0x2704, {0x05, 0, 0},
         {0x05, 0, 0}, 0x2700, {0, 1}},
    };
    for (const chain_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is decoded afresh, so the handler choice for the block is made again from the
        // new code.
        cpu68k_flush_cache();
        put_code(c.words);
        for (size_t i = 0; i < c.d_before.size(); ++i)
            r[i] = c.d_before[i];
        cpu68k_regs.sr = c.sr;
        cpu68k_regs.pc = CODE;
        // Runs the block up to and including the JMP, so PC ends at 0x2000.
        reg68k_run(1);
        EXPECT_EQ(cpu68k_regs.pc, 0x2000u);
        for (size_t i = 0; i < c.d_after.size(); ++i)
            EXPECT_EQ(r[i], c.d_after[i]) << "D" << i;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after);

        // A fresh block is built from the same code to see which handler each record got; it is
        // released with std::free.
        ipc_list* block = cpu68k_build_ipc_list(CODE);
        for (int i : c.flag_computing) {
            const ipc& rec = block->records()[i];
            EXPECT_EQ(rec.handler, cpu68k_handlers_by_opcode[rec.opcode].flags) << "record " << i;
        }
        std::free(block);
    }
}

// TST.B D0; NBCD D1; BEQ: Z is live across the NBCD, so the TST sets it and
// the NBCD only ever clears it.
TEST_F(Lines3to5, TstThenNbcdThenBeq)
{
    // taken tells whether the BEQ must branch on the Z left by the TST and NBCD.
    struct {
        uint32_t d0, d1, sr;
        bool taken;
    } const cases[] = {
        {0x1200, 0x00, 0x2700, true},   // both bytes 0
        {0x1200, 0x01, 0x2700, false},  // NBCD gives 0x99
        {0x0005, 0x00, 0x2704, false},  // TST clears Z, NBCD of 0 keeps it clear
        {0x0000, 0x00, 0x2710, false},  // NBCD of 0 with X gives 0x99
    };
    // TST.B D0; NBCD D1; BEQ.S +6; JMP $3000 (the fall-through)
    put_code({0x4A00, 0x4801, 0x6706, 0x4EF9, 0x0000, 0x3000});
    for (const auto& c : cases) {
        cpu68k_flush_cache();
        r[0] = c.d0;
        r[1] = c.d1;
        cpu68k_regs.sr = c.sr;
        cpu68k_regs.pc = CODE;
        reg68k_run(1);
        // The run stops after the BEQ: taken means CODE+4+2+6 = CODE+12, otherwise CODE+6, where
        // the JMP would start.
        EXPECT_EQ(cpu68k_regs.pc, c.taken ? CODE + 12 : CODE + 6) << std::hex << c.d0 << " " << c.d1;
    }
    ipc_list* block = cpu68k_build_ipc_list(CODE);
    // Both the TST and the NBCD must compute flags, as the BEQ reads the Z they leave.
    EXPECT_EQ(block->records()[0].handler, cpu68k_handlers_by_opcode[0x4A00].flags);
    EXPECT_EQ(block->records()[1].handler, cpu68k_handlers_by_opcode[0x4801].flags);
    std::free(block);
}

// Instructions whose flags are all overwritten before anyone reads them run
// their plain handlers and still do their work.
TEST_F(Lines3to5, DeadFlagsRunThePlainHandlers)
{
    // NEG.L D0; NOT.L D2; ADDQ.L #1,D3; SUBQ.W #1,D4; MOVEQ #0,D5; JMP $2000
    memory.put_words(CODE, {0x4480, 0x4682, 0x5283, 0x5344, 0x7A00, 0x4EF9, 0x0000, 0x2000});
    r[0] = 1;
    r[2] = 0;
    r[3] = 0xFFFFFFFF;
    r[4] = 0x00010000;
    cpu68k_regs.pc = CODE;
    reg68k_run(1);
    // NEG.L of 1 gives 0xFFFFFFFF, NOT.L of 0 gives 0xFFFFFFFF, and ADDQ.L #1 to 0xFFFFFFFF wraps
    // to 0.
    EXPECT_EQ(r[0], 0xFFFFFFFFu);
    EXPECT_EQ(r[2], 0xFFFFFFFFu);
    EXPECT_EQ(r[3], 0u);
    // SUBQ.W #1 takes only the low word from 0x0000 to 0xFFFF, with a borrow, and keeps the upper
    // word 0x0001.
    EXPECT_EQ(r[4], 0x0001FFFFu);
    EXPECT_EQ(cpu68k_regs.sr, 0x2714u) << "X from the SUBQ's borrow, N, Z, V and C from the MOVEQ";

    ipc_list* block = cpu68k_build_ipc_list(CODE);
    // Every flag written by the NEG, the NOT and the ADDQ is written again later in the block
    // before anything reads it, so their records hold the plain handlers.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(block->records()[i].handler, cpu68k_handlers_by_opcode[block->records()[i].opcode].plain);
    std::free(block);
}

} // namespace
