// The 68000 block cache on a program that calls into thousands of
// consecutive addresses of one run of NOPs: every call decodes a new block
// as long as the rest of the run, so the cache would grow with the square
// of the run's length.  Its memory stays within its bound, flushing as it
// reaches it, and the program runs on unharmed across the flushes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

// A cartridge whose program calls each of `entries` consecutive words of a
// run of NOPs followed by addq.l #1,d0 and rts, then waits in a loop.
std::vector<uint8_t> nop_run_cartridge(uint32_t entries)
{
    constexpr uint32_t run = 0x1000;
    std::vector<uint8_t> image = rom_image(run + 2 * entries + 0x100);
    uint32_t at = 0x200;
    const auto put = [&image, &at](std::initializer_list<uint16_t> words) {
        for (const uint16_t w : words) {
            image[at++] = static_cast<uint8_t>(w >> 8);
            image[at++] = static_cast<uint8_t>(w);
        }
    };
    const uint32_t end = run + 2 * entries;
    put({0x41F9, 0x0000, run});                                  // lea run,a0
    put({0x7000});                                               // moveq #0,d0
    put({0x4E90});                                               // loop: jsr (a0)
    put({0x5488});                                               // addq.l #2,a0
    put({0xB1FC, uint16_t(end >> 16), uint16_t(end & 0xFFFF)});  // cmpa.l #end,a0
    put({0x66F4});                                               // bne.s loop
    put({0x60FE});                                               // bra.s *
    at = run;
    for (uint32_t i = 0; i < entries; ++i)
        put({0x4E71});
    put({0x5280, 0x4E75}); // addq.l #1,d0; rts
    return image;
}

TEST(BlockCache, StaysWithinItsBoundOnAQuadraticProgram)
{
    constexpr uint32_t entries = 3000; // about 100 MB of blocks without a bound
    started_image cart(nop_run_cartridge(entries));
    size_t peak = 0;
    for (int i = 0; i < 2000 && cpu68k_regs.regs[0] < entries; ++i) {
        reg68k_run(200000);
        peak = std::max(peak, cpu68k_block_cache_bytes);
    }
    EXPECT_EQ(cpu68k_regs.regs[0], entries);
    EXPECT_EQ(cpu68k_regs.regs[8], 0x1000 + 2 * entries);
    EXPECT_LE(peak, CPU68K_BLOCK_CACHE_LIMIT);
    EXPECT_GT(peak, CPU68K_BLOCK_CACHE_LIMIT / 2);
    cpu68k_flush_cache();
    EXPECT_EQ(cpu68k_block_cache_bytes, 0u);
}

} // namespace
