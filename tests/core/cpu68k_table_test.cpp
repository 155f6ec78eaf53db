// The definition table, the opcode lookups built from it and the checks that
// guard them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "frontend/frontend.h"
#include "tests/core/definition_row.h"

namespace {

class Cpu68kTable : public ::testing::Test {
protected:
    // Every test needs the lookups built, so a nonzero return from cpu68k_init stops the test and
    // prints whatever it left in cpu68k_init_message.
    void SetUp() override { ASSERT_EQ(cpu68k_init(), 0) << cpu68k_init_message; }
};

TEST_F(Cpu68kTable, MapsEveryLineAsSpecified)
{
    // Of the 65536 opcodes, 54592 resolve to a definition. Below, each opcode is counted in the
    // bucket of its top four bits, so 0x4E71 lands in bucket 4. The sixteen expected counts add up
    // to 54592, and buckets 6, 10 and 15 hold all 4096 of their opcodes.
    EXPECT_EQ(cpu68k_mapped_count, 54592u);
    const std::array<int, 16> expected = {2980, 3050, 3538, 3538, 1958, 3584, 4096, 2048,
                                          3256, 3832, 4096, 3832, 3448, 3832, 3408, 4096};
    std::array<int, 16> counts{};
    for (int op = 0; op < 65536; ++op)
        counts[op >> 12] += cpu68k_iib_by_opcode[op] != nullptr;
    EXPECT_EQ(counts, expected);
}

TEST_F(Cpu68kTable, MarkCountsMatchTheTable)
{
    int ends = 0, nonzero = 0, eight = 0, one = 0, silent = 0;
    // Tallies marks over definitions, not opcodes. The 345 definitions that write no flags are the
    // ones whose two handler slots must coincide in HandlerSlotsAndNames.
    for (const iib& d : cpu68k_definitions) {
        ends += d.ends_block();
        nonzero += d.nonzero_field();
        eight += d.implied_value == 8;
        one += d.implied_value == 1;
        silent += d.flags_written() == 0;
    }
    EXPECT_EQ(ends, 72);
    EXPECT_EQ(nonzero, 92);
    EXPECT_EQ(eight, 76);
    EXPECT_EQ(one, 56);
    EXPECT_EQ(silent, 345);
}

// Pins one definition: its index, the field_positions value it must carry and the full expected
// row.
struct anchor {
    int def;
    uint32_t positions;
    zevo_test::definition_row row;
};

TEST_F(Cpu68kTable, AnchorDefinitions)
{
    // Row values follow definition_row's order: mask, bits, size, source, destination, length,
    // clocks, flags read, flags written, marks. For entry 0, mask 0xFFF8 with bits 0x0000 selects
    // opcodes 0x0000 to 0x0007, a byte operation of length 2 that reads no flags.
    const anchor anchors[] = {
        {0, 0x00, {0xFFF8, 0x0000, SIZE_BYTE, imm_byte, data_reg, 2, 8, 0, 0x1E, 0}},
        {25, 0x00, {0xFFFF, 0x007C, SIZE_WORD, imm_word, no_operand, 2, 20, 0x1F, 0, IIB_PRIVILEGED}},
        {188, 0x09, {0xF1F8, 0x0110, SIZE_BYTE, data_reg, addr_indirect, 1, 4, 0, CC_Z, 0}},
        {222, 0x90, {0xF1F8, 0x1000, SIZE_BYTE, data_reg, data_reg, 1, 4, 0, 0x1E, 0}},
        {414, 0x90, {0xF1F8, 0x2040, SIZE_LONG, data_reg, addr_reg, 1, 4, 0, 0, 0}},
        {534, 0x00, {0xFFF8, 0x4000, SIZE_BYTE, data_reg, no_operand, 1, 4, CC_X | CC_Z, 0x1F, 0}},
        {558, 0x00, {0xFFF8, 0x4200, SIZE_BYTE, data_reg, no_operand, 1, 4, 0x1E, 0x1E, 0}},
        {660, 0x00, {0xFFF8, 0x4800, SIZE_BYTE, data_reg, no_operand, 1, 6, CC_X | CC_Z, 0x15, 0}},
        {722, 0x00, {0xFFFF, 0x4AFC, SIZE_NONE, no_operand, no_operand, 1, 0, 0, 0, IIB_ENDS_BLOCK}},
        {746, 0x00, {0xFFFF, 0x4E72, SIZE_NONE, imm_word, no_operand, 2, 4, 0, 0x1F, IIB_PRIVILEGED | IIB_ENDS_BLOCK}},
        {783, 0x09, {0xF1F8, 0x5000, SIZE_BYTE, quick3, data_reg, 1, 4, 0, 0x1F, IIB_NONZERO_FIELD}},
        {833, 0x09, {0xF1F8, 0x5148, SIZE_LONG, quick3, addr_reg, 1, 8, 0, 0, IIB_NONZERO_FIELD}},
        {835, 0x00, {0xFFF8, 0x5000, SIZE_BYTE, imm_implied, data_reg, 1, 4, 0, 0x1F, 0}},
        {1031, 0x00, {0xFFFF, 0x6000, SIZE_WORD, imm_word, no_operand, 2, 10, 0x1F, 0, IIB_ENDS_BLOCK}},
        {1047, 0x00,
         {0xFF00, 0x6000, SIZE_BYTE, field8, no_operand, 1, 10, 0x1F, 0, IIB_ENDS_BLOCK | IIB_NONZERO_FIELD}},
        {1063, 0x90, {0xF100, 0x7000, SIZE_LONG, field8_signed, data_reg, 1, 8, 0, 0x1E, 0}},
        {1301, 0x90, {0xF1F8, 0xB108, SIZE_BYTE, addr_postinc, addr_postinc, 1, 24, 0, 0x1E, 0}},
        {1396, 0x09, {0xF1F8, 0xC188, SIZE_LONG, data_reg, addr_reg, 1, 6, 0, 0, 0}},
        {1556, 0x00, {0xFFF8, 0xE0D0, SIZE_WORD, imm_implied, addr_indirect, 1, 8, 0, 0x1F, 0}},
        {1612, 0x00, {0xF000, 0xA000, SIZE_NONE, field12, no_operand, 1, 4, 0x1F, 0, IIB_ENDS_BLOCK}},
        {1613, 0x00, {0xF000, 0xF000, SIZE_NONE, field12, no_operand, 1, 4, 0x1F, 0, IIB_ENDS_BLOCK}},
    };
    for (const anchor& a : anchors) {
        const iib& d = cpu68k_definitions[a.def];
        // Tags any failure below with the definition index, since every anchor shares this loop
        // body.
        SCOPED_TRACE(a.def);
        zevo_test::expect_row(d, a.row);
        EXPECT_EQ(d.field_positions, a.positions);
        // Each definition's handler_number equals its own index in the table.
        EXPECT_EQ(d.handler_number, uint32_t(a.def));
    }
}

TEST_F(Cpu68kTable, OpcodeLookups)
{
    // Pairs an opcode with the definition it must reach. 0x6000 and 0x6002 both satisfy mask
    // 0xFF00 with bits 0x6000, yet 0x6000 has a zero low byte and goes to 1031 rather than 1047,
    // which is marked IIB_NONZERO_FIELD. Likewise 0x5000, with zero in bits 9 to 11, reaches the
    // implied-value row 835, while 0x5200 reaches the quick3 row 783.
    const std::pair<uint16_t, int> mapped[] = {
        {0x4AFC, 722}, {0x4E71, 745}, {0x6000, 1031}, {0x6002, 1047}, {0x5000, 835}, {0x5200, 783},
        {0xA123, 1612}, {0xF000, 1613}, {0x1008, 230}, {0x9008, 1143}, {0xD008, 1398}, {0xB008, 1230},
    };
    for (auto [op, def] : mapped) {
        // ASSERT stops the test before the next line dereferences a null entry.
        ASSERT_NE(cpu68k_iib_by_opcode[op], nullptr) << std::hex << op;
        EXPECT_EQ(cpu68k_iib_by_opcode[op]->handler_number, uint32_t(def)) << std::hex << op;
    }
    // Opcodes left unmapped must have neither a definition nor a plain handler.
    for (uint16_t op : {0x4AFB, 0x4E7A, 0x4E7B, 0x4E7C, 0x4E7D, 0x4E7E, 0x4E7F, 0xC0C8, 0x8008, 0xC008}) {
        EXPECT_EQ(cpu68k_iib_by_opcode[op], nullptr) << std::hex << op;
        EXPECT_EQ(cpu68k_handlers_by_opcode[op].plain, nullptr);
    }
}

TEST_F(Cpu68kTable, LowestBit)
{
    // Index 0 has no set bit and yields 8. Any other index yields the position of its lowest set
    // bit, so 0x0C (binary 1100) yields 2.
    EXPECT_EQ(cpu68k_lowest_bit[0], 8);
    EXPECT_EQ(cpu68k_lowest_bit[1], 0);
    EXPECT_EQ(cpu68k_lowest_bit[0x80], 7);
    EXPECT_EQ(cpu68k_lowest_bit[0x0C], 2);
}

TEST_F(Cpu68kTable, HandlerSlotsAndNames)
{
    // Definition n owns slots 2n and 2n+1, and the odd slot's name carries a _flags suffix. A
    // definition that writes no flags has the same handler in both slots.
    for (int n = 0; n < CPU68K_DEFINITIONS; ++n) {
        const bool silent = cpu68k_definitions[n].flags_written() == 0;
        if (silent)
            EXPECT_EQ(cpu68k_handler_table[2 * n], cpu68k_handler_table[2 * n + 1]) << n;
        else
            EXPECT_NE(cpu68k_handler_table[2 * n], cpu68k_handler_table[2 * n + 1]) << n;
    }
    // Slots are written as 2 * definition, plus 1 for the flag-writing variant. Slot 50 is
    // definition 25's plain handler.
    const std::pair<int, const char*> names[] = {
        {0, "cpu68k_op_ori_b_imm_byte_data_reg"},
        {1, "cpu68k_op_ori_b_imm_byte_data_reg_flags"},
        {50, "cpu68k_op_ori_sr_w_imm_word"},
        {2 * 46, "cpu68k_op_andi_l_imm_long_addr_disp"},
        {2 * 159 + 1, "cpu68k_op_eori_l_imm_long_abs_long_flags"},
        {2 * 222 + 1, "cpu68k_op_move_b_data_reg_data_reg_flags"},
        {2 * 423, "cpu68k_op_movea_l_pc_disp_addr_reg"},
        {2 * 525 + 1, "cpu68k_op_movea_w_addr_postinc_addr_reg"},
        {2 * 738, "cpu68k_op_movem_to_reg_l_imm_word_pc_index"},
        {2 * 746, "cpu68k_op_stop_imm_word"},
        {2 * 747 + 1, "cpu68k_op_rte_flags"},
        {2 * 748, "cpu68k_op_rts"},
        {2 * 793 + 1, "cpu68k_op_addq_w_quick3_addr_postinc_flags"},
        {2 * 833, "cpu68k_op_subq_a_w_quick3_addr_reg"},
        {2 * 885, "cpu68k_op_subq_a_w_imm_implied_addr_reg"},
        {2 * 888, "cpu68k_op_scc_hi_b_data_reg"},
        {2 * 1007, "cpu68k_op_sf_b_data_reg"},
        {2 * 1030, "cpu68k_op_dbf_w_imm_word_data_reg"},
        {2 * 1031, "cpu68k_op_bra_w_imm_word"},
        {2 * 1061, "cpu68k_op_bcc_le_b_field8"},
        {2 * 1062, "cpu68k_op_bsr_b_field8"},
        {2 * 1063 + 1, "cpu68k_op_moveq_l_field8_signed_data_reg_flags"},
        {2 * 1301, "cpu68k_op_cmpm_b_addr_postinc_addr_postinc"},
        {2 * 1232 + 1, "cpu68k_op_cmp_b_addr_postinc_data_reg_flags"},
        {2 * 1304, "cpu68k_op_cmpa_l_data_reg_addr_reg"},
        {2 * 1513 + 1, "cpu68k_op_lsr_l_data_reg_data_reg_flags"},
        {2 * 1600, "cpu68k_op_roxl_w_imm_implied_addr_predec"},
        {2 * 1612, "cpu68k_op_line_a_field12"},
        {2 * 1613 + 1, "cpu68k_op_line_f_field12"},
    };
    for (auto [slot, name] : names) {
        EXPECT_STREQ(cpu68k_handler_name(slot), name) << slot;
        // Looking up a handler by its name must lead back to the very slot the name came from.
        EXPECT_EQ(cpu68k_find_handler(name), cpu68k_handler_table[slot]) << name;
    }
    // 2127 is 2 * 1063 + 1, the flags slot of the moveq definition, given here as a plain number.
    EXPECT_EQ(cpu68k_find_handler("cpu68k_op_moveq_l_field8_signed_data_reg_flags"), cpu68k_handler_table[2127]);
    // An unknown name yields nullptr.
    EXPECT_EQ(cpu68k_find_handler("cpu68k_op_nothing"), nullptr);
}


// Corrupt tables: each check reports its own message.
TEST(Cpu68kTableChecks, CorruptTablesFail)
{
    // The corruptions work on copies, so the global definition table itself is never edited.
    std::vector<iib> defs(cpu68k_definitions.begin(), cpu68k_definitions.end());
    // Takes the table by value, so each case starts from an unaltered copy. A failed build returns
    // 1 and leaves the check's message in cpu68k_init_message.
    auto fails = [&](std::vector<iib> t, const char* message) {
        EXPECT_EQ(cpu68k_build_tables(t.data(), int(t.size())), 1);
        EXPECT_EQ(std::string(cpu68k_init_message), message);
    };
    {
        auto t = defs;
        // Corrupting the destination type of definition 5 yields the message with no hex value
        // after it.
        t[5].dtype = 21;
        fails(t, "CPU definition #5 incorrect");
    }
    {
        auto t = defs;
        // The report adds a value in lowercase hex after the definition index.
        t[222].mask = 0xF3F8; // destination field overlaps a fixed bit
        fails(t, "CPU definition #222 incorrect (0xfdff)");
    }
    {
        auto t = defs;
        // The copy lands at index 1614, one past the last definition. Its opcode 0x4e71 is already
        // claimed by definition 745, so the report names the newcomer and the opcode.
        t.push_back(t[745]); // a second NOP
        fails(t, "CPU definition #1614 conflicts (0x4e71)");
    }
    // Rebuilding from the unmodified copy returns 0 and empties the message. This test is not in
    // the fixture, so no cpu68k_init runs before it.
    EXPECT_EQ(cpu68k_build_tables(defs.data(), int(defs.size())), 0);
    EXPECT_STREQ(cpu68k_init_message, "");
}

} // namespace
