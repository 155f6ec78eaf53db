/*
 * Tests the Z80 memory map: fetch and store pick a handler from a 256-entry page table by the
 * address's high byte. Each test first starts a cartridge image so the table and the shared state
 * are set up.
 */
#include <gtest/gtest.h>

#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

uint8_t fetch(uint16_t a) { return memz80_page_table.fetch[a >> 8](a); }
void store(uint16_t a, uint8_t v) { memz80_page_table.store[a >> 8](a, v); }

TEST(Memz80Map, RamYamBankAndPsgPages)
{
    started_image cart(rom_image(0x100000));
    // Offset 0x2005 lands on RAM byte 5, and 0x3FFF on byte 0x1FFF, so 0x2000-0x3FFF mirrors the
    // RAM at 0x0000.
    store(0x2005, 0x42);
    EXPECT_EQ(cpuz80_ram[0x0005], 0x42);
    EXPECT_EQ(fetch(0x0005), 0x42);
    EXPECT_EQ(fetch(0x3FFF), cpuz80_ram[0x1FFF]);
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(fetch(static_cast<uint16_t>(0x4000 + port)), sound_ym2612_read(port));
    struct Case { uint16_t address; };
    for (const Case c : {Case{0x4004}, Case{0x40FF}, Case{0x5000}, Case{0x6000}, Case{0x7000}, Case{0x7F00},
                         Case{0x7F11}, Case{0x7FFF}})
        EXPECT_EQ(fetch(c.address), 0) << std::hex << c.address;
    store(0x5000, 0x99); // dropped
    store(0x7F10, 0x9F);
    // Neither store above reaches Z80 RAM offset 0x1000.
    EXPECT_EQ(cpuz80_ram[0x1000], 0);
}

TEST(Memz80Map, BankRegisterShiftsInLeastSignificantBitFirst)
{
    started_image cart(rom_image(0x100000));
    struct Case { std::vector<uint8_t> bits; uint16_t address; uint32_t bank; };
    // Nine stores fill the bank register, and the first store ends up in the lowest bit. For
    // example, a 1 in the ninth store alone gives 0x800000, and in the first alone gives 0x008000.
    // Because each case writes all nine bits, no reset is needed between cases.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x6000, 0x800000},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x6000, 0x008000},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0x6ABC, 0xFF8000},
        {{0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF}, 0x6FFF, 0x800000}, // only bit 0 counts
    };
    for (const auto& c : cases) {
        for (uint8_t b : c.bits)
            store(c.address, b);
        EXPECT_EQ(cpuz80_bus.bank_base, c.bank) << std::hex << c.address;
    }
}

TEST(Memz80Window, ReachesThe68000SpaceThroughTheBank)
{
    started_image cart(rom_image(0x100000));
    // Bank 0: ROM, writes dropped.
    cpuz80_bus.bank_base = 0;
    // With bank 0, window 0x8000-0xFFFF shows cartridge 0x0000-0x7FFF, so 0x8100 reads byte 0x100.
    EXPECT_EQ(fetch(0x8100), cart.bytes()[0x100]);
    EXPECT_EQ(fetch(0xFFFF), cart.bytes()[0x7FFF]);
    store(0x8100, 0x00);
    EXPECT_EQ(cart_image.data[0x100], cart.bytes()[0x100]);
    // Bank 0xFF8000: the upper half of work RAM.
    cpuz80_bus.bank_base = 0xFF8000;
    store(0x8010, 0x6C);
    EXPECT_EQ(cpu68k_work_ram[0x8010], 0x6C);
    EXPECT_EQ(fetch(0x8010), 0x6C);
    // Bank 0xA00000: the Z80 area seen from the 68000 side.
    cpuz80_bus.bank_base = 0xA00000;
    cpuz80_ram[0x0123] = 0x3C;
    EXPECT_EQ(fetch(0x8123), 0x3C);
    // Bank 0xA10000: the I/O ports (version register).
    cpuz80_bus.bank_base = 0xA10000;
    EXPECT_EQ(fetch(0x8001), read68k(1, 0xA10001));
    store(0x8009, 0x40);
    EXPECT_EQ(mem68k_io_regs.ctrl[0], 0x40);
}

} // namespace
