// The complete handler table: every slot holds a handler, and the 345 definitions that write no flag hold one function in
// both slots, so the 3228 slots hold 2883 distinct functions.
#include <gtest/gtest.h>

#include <set>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"

namespace {

TEST(HandlerTable, HoldsEveryFamilyWithOneFunctionPerVariant)
{
    ASSERT_EQ(cpu68k_init(), 0) << cpu68k_init_message;
    std::set<cpu68k_handler> functions(std::begin(cpu68k_handler_table), std::end(cpu68k_handler_table));
    int shared = 0;
    for (int n = 0; n < CPU68K_DEFINITIONS; ++n) {
        const bool one = cpu68k_handler_table[2 * n] == cpu68k_handler_table[2 * n + 1];
        EXPECT_EQ(one, cpu68k_definitions[n].flags_written() == 0) << cpu68k_handler_name(2 * n);
        shared += one;
    }
    EXPECT_EQ(shared, 345);
    EXPECT_EQ(functions.size(), 2883u);
}

} // namespace
