/*
 * Checks that util_strcasecmp orders strings with ASCII case folding, and that util_assert_failed
 * throws an EmulationError whose text names the expression, file and line.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "frontend/frontend.h"

TEST(UtilStrcasecmp, ComparesIgnoringAsciiCase)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"smd", "SMD", 0}, {"Bin", "bIN", 0}, {"", "", 0},
        {"bin", "smd", -1}, {"smd", "bin", 1}, {"bi", "bin", -1},
        {"\xE9", "\xC9", 1}, // only A-Z fold
    };
    for (const auto& c : cases) {
        const int r = util_strcasecmp(c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1; for example "bi"
        // against "bin" must come out negative.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UtilAssert, ReachesTheEmulationErrorWithItsText)
{
    try {
        util_assert_failed("x.cpp", 12, "a == b");
        // Reached only if util_assert_failed returns instead of throwing.
        FAIL();
    } catch (const EmulationError& e) {
        EXPECT_STREQ(e.what(), "assertion \"a == b\" failed: file \"x.cpp\", line 12\n");
    }
}
