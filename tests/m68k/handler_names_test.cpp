// The named handler references of m68k/handler_names.h (written by
// tools/handler_names.cpp) stay in step with the definition table.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "m68k/handler_names.h"

namespace {

// The generated header is read as plain text from the source directory named by ZEVO_SOURCE_DIR,
// so the test checks the file's lines directly.
const std::string header_path = std::string(ZEVO_SOURCE_DIR) + "/m68k/handler_names.h";

TEST(HandlerNames, EveryNameRefersToItsSlot)
{
    // Initialisation must succeed before cpu68k_handler_name can be asked for any slot.
    ASSERT_EQ(cpu68k_init(), 0);
    std::ifstream header(header_path);
    ASSERT_TRUE(header) << "m68k/handler_names.h not found";
    // Lines of the form: inline cpu68k_handler& <name> = cpu68k_handler_table[<slot>];
    const std::string head = "inline cpu68k_handler& ", mid = " = cpu68k_handler_table[";
    std::set<int> slots;
    std::string text;
    while (std::getline(header, text)) {
        // Lines that do not start with head, or that have no mid, are skipped, so comments and
        // other declarations in the header are ignored.
        const size_t m = text.find(mid);
        if (text.rfind(head, 0) != 0 || m == std::string::npos)
            continue;
        // std::stoi reads the leading digits after the opening bracket and stops at the closing
        // one, so the slot number needs no further trimming.
        const int slot = std::stoi(text.substr(m + mid.size()));
        // The text between head and mid is the declared name; it has to equal the table's name for
        // that slot.
        EXPECT_EQ(text.substr(head.size(), m - head.size()), cpu68k_handler_name(slot))
            << "m68k/handler_names.h is out of date: cmake --build build --target zevo_handler_names";
        slots.insert(slot);
    }
    // The set counts each slot once, so a slot named twice in the header would make this count
    // fall short.
    EXPECT_EQ(slots.size(), 2883u);
    // Odd slots are the flag-computing ones: the header names slot 2n+1 exactly when definition n
    // writes a flag, and leaves it out otherwise.
    for (int n = 0; n < CPU68K_DEFINITIONS; ++n)
        EXPECT_EQ(slots.count(2 * n + 1), cpu68k_definitions[n].flags_written() ? 1u : 0u) << n;
}

TEST(HandlerNames, CallingByName)
{
    ASSERT_EQ(cpu68k_init(), 0);
    // The named reference binds to the table entry itself, so its address is the address of slot 2
    // × 1063 + 1.
    EXPECT_EQ(&cpu68k_op_moveq_l_field8_signed_data_reg_flags, &cpu68k_handler_table[2 * 1063 + 1]);
    // A zeroed record with only the opcode set is enough for this handler; 0x7400 is MOVEQ #0,D2.
    ipc rec{};
    rec.opcode = 0x7400;
    // The handler works on the live register pointer, PC and SR, which are pointed at the global
    // register file here.
    reg68k_live_regs = cpu68k_regs.regs;
    reg68k_live_pc = 0x1000;
    reg68k_live_sr = 0;
    cpu68k_regs.regs[2] = 0xFFFF;
    cpu68k_op_moveq_l_field8_signed_data_reg_flags(&rec);
    // D2 goes from 0xFFFF to 0, and SR ends with only Z: N, V and C are cleared, and X stays clear
    // because SR started at 0.
    EXPECT_EQ(cpu68k_regs.regs[2], 0u);
    EXPECT_EQ(reg68k_live_sr, uint32_t(SR_Z));
}

} // namespace
