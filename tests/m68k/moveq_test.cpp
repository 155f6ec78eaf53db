// MOVEQ, the worked example of the handler template.
#include <gtest/gtest.h>

#include <vector>

#include "core/cpu68k.h"
#include "m68k/flat_memory.h"
#include "m68k/handler.h"

extern const m68k::family m68k_family_line7;

namespace {

struct moveq_case {
    uint16_t opcode;
    uint32_t d_before, sr_before;
    uint32_t d_after, sr_after;
};

TEST(Moveq, SignExtendsIntoTheWholeRegisterAndSetsLogicFlags)
{
    ASSERT_EQ(cpu68k_init(), 0);
    zevo_test::flat_memory memory;
    const moveq_case cases[] = {
        {0x7080, 0x12345678, 0x2713, 0xFFFFFF80, 0x2718}, // D0 = -128: N, V and C cleared, X kept
        {0x7200, 0xFFFFFFFF, 0x2000, 0x00000000, 0x2004}, // D1 = 0: Z
        {0x7E7F, 0, 0x201F, 0x0000007F, 0x2010},          // D7 = 127
    };
    for (const auto& c : cases) {
        // Bits 9-11 pick the data register: 0x7E7F >> 9 is 0x3F, so D7.
        const unsigned r = (c.opcode >> 9) & 7;
        memory.put_words(0x1000, {c.opcode, 0x4E75});
        cpu68k_regs.pc = 0x1000;
        cpu68k_regs.sr = c.sr_before;
        cpu68k_regs.regs[r] = c.d_before;
        EXPECT_EQ(reg68k_step(), 8);
        EXPECT_EQ(cpu68k_regs.regs[r], c.d_after) << std::hex << c.opcode;
        EXPECT_EQ(cpu68k_regs.sr, c.sr_after) << std::hex << c.opcode;
        // PC moves one word past the opcode: 0x1000 + 2.
        EXPECT_EQ(cpu68k_regs.pc, 0x1002u);
    }
}

TEST(Moveq, PlainHandlerLeavesStatusAlone)
{
    ASSERT_EQ(cpu68k_init(), 0);
    ipc record{};
    record.opcode = 0x7080;
    record.src = 0xFFFFFF80;
    reg68k_live_regs = cpu68k_regs.regs;
    reg68k_live_pc = 0x2000;
    reg68k_live_sr = 0x2705;
    // Even slot 2n is the plain handler of definition 1063, MOVEQ; it writes D0 from record.src
    // and steps PC but keeps SR at 0x2705 even though the value is negative.
    cpu68k_handler_table[2 * 1063](&record);
    EXPECT_EQ(cpu68k_regs.regs[0], 0xFFFFFF80u);
    EXPECT_EQ(reg68k_live_sr, 0x2705u);
    EXPECT_EQ(reg68k_live_pc, 0x2002u);
}

struct other_moveq {
    // The body does nothing; only the ranges its family claims matter here.
    template <class I, bool Flags> static void run(const ipc*) {}
};

TEST(FamilyInstall, RefusesADefinitionClaimedTwiceOrByNoFamily)
{
    const m68k::family twin =
        m68k::family_of<m68k::defs<other_moveq, cpu68k_range::bsr_b, cpu68k_range::moveq>>("twin");
    const m68k::family* both[] = {&m68k_family_line7, &twin};
    EXPECT_EQ(m68k_install_families(both), 1);
    EXPECT_STREQ(cpu68k_init_message, "CPU definition #1063 has two handler families (twin)");

    std::vector<const m68k::family*> all_but_one(m68k_families.begin(), m68k_families.end());
    std::erase(all_but_one, &m68k_family_line7);
    EXPECT_EQ(m68k_install_families(all_but_one), 1);
    EXPECT_STREQ(cpu68k_init_message,
                 "CPU definition #1063 has no handler family (cpu68k_op_moveq_l_field8_signed_data_reg)");
    // Re-initialising restores a complete table for later tests.
    EXPECT_EQ(cpu68k_init(), 0);
}

} // namespace
