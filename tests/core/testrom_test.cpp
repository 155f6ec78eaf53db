/*
 * Tests of the hello test ROM. The first checks the image's vectors and header and what loading it
 * puts in cart_info and cart_sram. The second runs it on the 68000 core until its done marker
 * appears, then compares its result word with hello_mix computed on the host. Both tests skip when
 * read_testrom gives an empty image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "testroms/hello/hello.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

TEST(TestRom, ImageLayout)
{
    const std::vector<uint8_t> image = read_testrom("hello.bin");
    if (image.empty())
        GTEST_SKIP() << "hello.bin was not built (no m68k-linux-gnu toolchain)";
    ASSERT_GE(image.size(), 0x200u);
    // The first two big-endian long words are the 68000 reset vectors, the initial stack pointer
    // and then the initial PC; the run test expects this PC of 0x200 after start.
    EXPECT_EQ(mem68k_get_be<4>(&image[0]), 0x00FFFFF0u);
    EXPECT_EQ(mem68k_get_be<4>(&image[4]), 0x200u);
    EXPECT_EQ(std::string(image.begin() + 0x100, image.begin() + 0x104), "SEGA");

    started_image cart(image);
    EXPECT_STREQ(cart_info.console, "Sega Mega Drive");
    EXPECT_STREQ(cart_info.name_domestic, "Zevo Test Program");
    EXPECT_EQ(cart_info.kind, uint32_t(CART_KIND_GAME));
    EXPECT_STREQ(cart_info.country, "JUE");
    EXPECT_EQ(cart_sram.length, 0u);
}

TEST(TestRom, HelloRunsToTheEnd)
{
    const std::vector<uint8_t> image = read_testrom("hello.bin");
    if (image.empty())
        GTEST_SKIP() << "hello.bin was not built (no m68k-linux-gnu toolchain)";
    started_image cart(image);
    ASSERT_EQ(cpu68k_regs.pc, 0x200u);
    // Runs in slices of 10000 until the long word at 0xFFFFFC holds the marker, for at most 1000
    // slices. A program that hangs then fails the assertion below with its PC, instead of looping
    // forever.
    for (int i = 0; i < 1000 && read68k(4, 0xFFFFFC) != 0x444F4E45; ++i)
        reg68k_run(10000);
    ASSERT_EQ(read68k(4, 0xFFFFFC), 0x444F4E45u) << "not DONE; PC " << std::hex << cpu68k_regs.pc;
    unsigned int table[8] = HELLO_TABLE;
    unsigned int sums[8] = {};
    // hello_mix, run on the host over the same HELLO_TABLE, gives the value the program must have
    // left at 0xFFFFF8.
    EXPECT_EQ(read68k(4, 0xFFFFF8), hello_mix(table, sums, 8));
}

} // namespace
