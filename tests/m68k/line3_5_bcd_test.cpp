// The packed decimal byte arithmetic shared by ABCD, SBCD and NBCD.
#include <gtest/gtest.h>

#include "m68k/bcd.h"

namespace {

// d is unused when op is 'n'; value is the result byte and carry is the decimal carry or borrow.
struct bcd_case {
    const char* what;
    char op; // '+', '-' or 'n' (0 - s - x)
    uint32_t d, s, x;
    uint32_t value, carry;
};

// Beside the plain decimal cases, some rows feed in non-decimal digits such as 0x0F and 0x9A,
// which pin down exactly how the core handles digit correction outside the decimal range.
const bcd_case cases[] = {
    {"decimal sum", '+', 0x45, 0x38, 0, 0x83, 0},
    {"sum of 100", '+', 0x99, 0x01, 0, 0x00, 1},
    {"50 + 50", '+', 0x50, 0x50, 0, 0x00, 1},
    {"99 + 99 + 1", '+', 0x99, 0x99, 1, 0x99, 1},
    {"low digit 31 joins the high digit by OR", '+', 0x0F, 0x0F, 1, 0x15, 0},
    {"0 - 1 borrows", '-', 0x00, 0x01, 0, 0x99, 1},
    {"10 - 1", '-', 0x10, 0x01, 0, 0x09, 0},
    {"47 - 46 - 1", '-', 0x47, 0x46, 1, 0x00, 0},
    {"low digit stays -6 after its correction", '-', 0x00, 0x0F, 1, 0xFA, 1},
    {"NBCD of 0 without X", 'n', 0, 0x00, 0, 0x00, 0},
    {"NBCD of 0 with X", 'n', 0, 0x00, 1, 0x99, 1},
    {"NBCD of 1", 'n', 0, 0x01, 0, 0x99, 1},
    {"NBCD of 99", 'n', 0, 0x99, 0, 0x01, 1},
    {"NBCD of 50", 'n', 0, 0x50, 0, 0x50, 1},
    {"NBCD of 1 with X", 'n', 0, 0x01, 1, 0x98, 1},
    {"NBCD of 0F", 'n', 0, 0x0F, 0, 0xFB, 1},
    {"NBCD of 9A", 'n', 0, 0x9A, 0, 0x00, 1},
};

TEST(Bcd, DigitArithmetic)
{
    for (const bcd_case& c : cases) {
        // The three operations share one table; op chooses which function gets the operands.
        const m68k::bcd_result r = c.op == '+'   ? m68k::bcd_add(c.d, c.s, c.x)
                                   : c.op == '-' ? m68k::bcd_sub(c.d, c.s, c.x)
                                                 : m68k::bcd_neg(c.s, c.x);
        EXPECT_EQ(r.value, c.value) << c.what;
        EXPECT_EQ(r.carry, c.carry) << c.what;
    }
}

// Decimal operands give the exact decimal result modulo 100.
TEST(Bcd, ExactForDecimalDigits)
{
    // dec and bcd convert between packed bytes and 0-99, for example bcd(47) = 0x47 and dec(0x83)
    // = 83.
    auto dec = [](uint32_t b) { return (b >> 4) * 10 + (b & 15); };
    auto bcd = [](uint32_t n) { return (n / 10) << 4 | n % 10; };
    // Every pair of two-digit decimal values is tried with and without X: 20000 additions and
    // 20000 subtractions.
    for (uint32_t d = 0; d < 100; ++d)
        for (uint32_t s = 0; s < 100; ++s)
            for (uint32_t x = 0; x < 2; ++x) {
                const auto a = m68k::bcd_add(bcd(d), bcd(s), x);
                ASSERT_EQ(dec(a.value), (d + s + x) % 100);
                ASSERT_EQ(a.carry, uint32_t(d + s + x >= 100));
                const auto b = m68k::bcd_sub(bcd(d), bcd(s), x);
                // Adding 200 keeps the unsigned difference from going below zero: d = 0, s = 99, x
                // = 1 gives 100 % 100 = 0, and carry is 1 because 0 < 100.
                ASSERT_EQ(dec(b.value), (d + 200 - s - x) % 100);
                ASSERT_EQ(b.carry, uint32_t(d < s + x));
            }
}

TEST(Bcd, FlagsKeepZOnZeroAndNeverTouchNOrV)
{
    reg68k_live_sr = 0x2700 | SR_Z | SR_N | SR_V;
    // A zero result with carry 1 sets X and C; Z, N and V, which were already set, stay set.
    m68k::flags_bcd({0x00, 1});
    EXPECT_EQ(reg68k_live_sr, 0x2700u | SR_X | SR_C | SR_Z | SR_N | SR_V);
    // A zero result with no carry clears X and C but leaves Z set.
    m68k::flags_bcd({0x00, 0});
    EXPECT_EQ(reg68k_live_sr, 0x2700u | SR_Z | SR_N | SR_V);
    // A nonzero result clears Z, and N and V still stay untouched.
    m68k::flags_bcd({0x42, 0});
    EXPECT_EQ(reg68k_live_sr, 0x2700u | SR_N | SR_V);
}

} // namespace
