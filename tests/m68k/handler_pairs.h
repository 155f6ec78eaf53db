// The handler slots of a range of definitions: every one built, with one
// function in both slots exactly where the definition writes no flag.
#pragma once

#include <gtest/gtest.h>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"

namespace zevo_test {

// Checks definitions first..last; returns how many hold one function.
inline int expect_handler_pairs(int first, int last)
{
    int singles = 0;
    for (int n = first; n <= last; ++n) {
        const cpu68k_handler plain = cpu68k_handler_table[2 * n], flags = cpu68k_handler_table[2 * n + 1];
        EXPECT_NE(plain, nullptr) << cpu68k_handler_name(2 * n);
        EXPECT_EQ(plain == flags, cpu68k_definitions[n].flags_written() == 0) << cpu68k_handler_name(2 * n);
        singles += plain == flags;
    }
    return singles;
}

} // namespace zevo_test
