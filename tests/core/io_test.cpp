/*
 * Drives the 68000's view of the I/O block at 0xA10000, the Z80 control lines at 0xA11100 and
 * 0xA11200, and the SRAM switch at 0xA130F1, all through read68k and write68k with byte, word and
 * long sizes. Each test starts a one- or four-megabyte cartridge with started_image. It then
 * steers shared globals directly: machine_pal and machine_overseas for the region, and pad_state
 * for buttons. Results are checked in mem68k_io_regs, cpuz80_bus and cart_sram. Tests that change
 * region globals put them back, so later tests see the values they started with.
 */
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

// One megabyte of ROM; these tests need only a started cartridge.
constexpr uint32_t MB = 0x100000;

TEST(IoPorts, VersionRegisterCarriesTheRegion)
{
    started_image cart(rom_image(MB));
    const uint32_t saved_pal = machine_pal, saved_overseas = machine_overseas;
    struct Case { uint32_t overseas, pal, version; };
    // The version byte is 0x20, plus 0x80 when overseas and 0x40 when PAL, so 0x20 | 0x80 | 0x40
    // gives 0xE0.
    for (const Case c : {Case{1, 0, 0xA0}, Case{1, 1, 0xE0}, Case{0, 0, 0x20}, Case{0, 1, 0x60}}) {
        machine_overseas = c.overseas;
        machine_pal = c.pal;
        EXPECT_EQ(read68k(1, 0xA10001), c.version) << c.overseas << c.pal;
        // A word read at the even address returns the same value, with a zero high byte.
        EXPECT_EQ(read68k(2, 0xA10000), c.version);
    }
    machine_pal = saved_pal;
    machine_overseas = saved_overseas;
}

TEST(IoPorts, PadReadsFollowTh)
{
    started_image cart(rom_image(MB));
    struct Case { int pad; uint8_t ctrl, data; std::vector<int> pressed; uint8_t expected; };
    // Pressed buttons read as cleared bits. With TH high the idle value is 0x7F, and UP, LEFT,
    // RIGHT, B and C clear bits 0, 2, 3, 4 and 5, so UP and C give 0x7F - 0x01 - 0x20 = 0x5E. With
    // TH low the idle value is 0x33, and A, START and DOWN clear bits 4, 5 and 1, so START and
    // DOWN give 0x33 - 0x20 - 0x02 = 0x11.
    const Case cases[] = {
        {0, 0x40, 0x40, {}, 0x7F},
        {0, 0x40, 0x00, {}, 0x33},
        {0, 0x40, 0x00, {PAD_A}, 0x23},
        {0, 0x40, 0x40, {PAD_UP, PAD_C}, 0x5E},
        {0, 0x40, 0x00, {PAD_START, PAD_DOWN}, 0x11},
        {0, 0x40, 0x40, {PAD_A, PAD_START}, 0x7F},      // not shown while TH is high
        {0, 0x40, 0x40, {PAD_LEFT, PAD_RIGHT, PAD_B}, 0x63},
        {0, 0x00, 0x40, {}, 0x3F},                      // all inputs: TH still selects, bits 6-7 read 0
        {0, 0x00, 0x00, {PAD_A}, 0x23},
        {0, 0xFF, 0x5A, {PAD_A, PAD_UP}, 0x5A},         // all outputs read back the data register
        {1, 0x40, 0x00, {PAD_A}, 0x23},                 // pad 2 through port 2
        {1, 0x40, 0x40, {PAD_C}, 0x5F},
    };
    for (const auto& c : cases) {
        // Cleared each round so no button carries over from the previous case.
        pad_state = {};
        for (int b : c.pressed)
            pad_state.pad[c.pad][b] = 1;
        // Port n's data sits at 0xA10003 + 2n and its control at 0xA10009 + 2n, so pad 1 uses
        // 0xA10005 and 0xA1000B.
        const uint32_t port = 0xA10003 + 2 * c.pad;
        write68k(1, 0xA10009 + 2 * c.pad, c.ctrl);
        write68k(1, port, c.data);
        EXPECT_EQ(read68k(1, port), c.expected) << "pad " << c.pad << " data " << int(c.data);
    }
    // The other pad's buttons never show.
    pad_state = {};
    pad_state.pad[1][PAD_UP] = 1;
    write68k(1, 0xA10009, 0x40);
    write68k(1, 0xA10003, 0x40);
    // Port 1 reads the idle 0x7F although pad 1 holds UP.
    EXPECT_EQ(read68k(1, 0xA10003), 0x7Fu);
}

TEST(IoPorts, RegistersByOffsetAndAccessSize)
{
    started_image cart(rom_image(MB));
    struct Step { int size; uint32_t address; uint32_t value; };
    // 0xA10009, 0xA1000B and 0xA1000D are the control bytes of ports 1 to 3, and 0xA10007 is port
    // 3's data. The word at 0xA10008 reaches ctrl[0] through its low byte.
    const Step writes[] = {
        {1, 0xA1000D, 0xFF},
        {1, 0xA10007, 0x5A},
        {2, 0xA10008, 0x1240}, // high byte logged, low byte stored
        {1, 0xA1000B, 0x00},
        {1, 0xA10001, 0x77},   // the version register takes no writes
        {1, 0xA1000F, 0x77},
    };
    for (const auto& w : writes)
        write68k(w.size, w.address, w.value);
    EXPECT_EQ(mem68k_io_regs.ctrl[0], 0x40);
    EXPECT_EQ(mem68k_io_regs.ctrl[1], 0x00);
    EXPECT_EQ(mem68k_io_regs.ctrl[2], 0xFF);
    EXPECT_EQ(mem68k_io_regs.data[2], 0x5A);

    // Even addresses and offsets past the ports read 0. The long at 0xA10008 gathers the bytes
    // 0x00, 0x40, 0x00 and 0x00 from 0xA10008 to 0xA1000B.
    const Step reads[] = {
        {1, 0xA10007, 0x5A}, // port 3: data & ctrl
        {1, 0xA10009, 0x40},
        {1, 0xA1000B, 0x00},
        {1, 0xA1000D, 0xFF},
        {2, 0xA1000C, 0xFF},
        {4, 0xA10008, 0x00400000},
        {1, 0xA10000, 0},
        {1, 0xA1000F, 0},
        {1, 0xA10021, 0},
    };
    for (const auto& r : reads)
        EXPECT_EQ(read68k(r.size, r.address), r.value) << r.size << " @ " << std::hex << r.address;

    write68k(1, 0xA1000D, 0x00);
    // With ctrl[2] back at 0, the stored 0x5A no longer reads back.
    EXPECT_EQ(read68k(1, 0xA10007), 0u);
    write68k(4, 0xA1000A, 0x00400041); // two word writes: ctrl[1] then ctrl[2]
    // The high word 0x0040 lands on 0xA1000A and its low byte reaches ctrl[1]. The low word 0x0041
    // lands on 0xA1000C and its low byte reaches ctrl[2].
    EXPECT_EQ(mem68k_io_regs.ctrl[1], 0x40);
    EXPECT_EQ(mem68k_io_regs.ctrl[2], 0x41);
}

TEST(IoPorts, ResetClearsRegistersAndPads)
{
    started_image cart(rom_image(MB));
    write68k(1, 0xA10009, 0x40);
    write68k(1, 0xA10003, 0x40);
    pad_state.pad[0][PAD_A] = 1;
    // machine_reset zeroes the port registers and releases every held button.
    machine_reset();
    EXPECT_EQ(mem68k_io_regs.ctrl[0], 0);
    EXPECT_EQ(mem68k_io_regs.data[0], 0);
    EXPECT_EQ(pad_state.pad[0][PAD_A], 0u);
}

TEST(Z80Lines, BusRequestAndResetByAccessSize)
{
    started_image cart(rom_image(MB));
    struct Step { int size; uint32_t address; uint32_t value; int running; int reset_held; };
    // Each step gives the expected running and reset_held after its write. A byte at 0xA11100
    // requests the bus with bit 0 set and releases it with bit 0 clear. A byte at 0xA11200 holds
    // the reset with bit 0 clear.
    const Step steps[] = {
        {2, 0xA11200, 0x0100, 0, 0}, // release the reset
        {2, 0xA11100, 0x0101, 1, 0}, // anything but 0x0100 releases the bus
        {2, 0xA11100, 0x0100, 0, 0}, // exactly 0x0100 requests it
        {1, 0xA11100, 0x00, 1, 0},
        {1, 0xA11100, 0x01, 0, 0},
        {1, 0xA11101, 0x00, 0, 0},   // ignored
        {4, 0xA11100, 0x00000000, 0, 0},
        {1, 0xA11200, 0x00, 0, 1},   // hold the reset
        {1, 0xA11200, 0x01, 0, 0},
        {2, 0xA11200, 0x00FF, 0, 1}, // bit 8 clear holds it
        {1, 0xA11100, 0x00, 1, 1},
    };
    for (const auto& s : steps) {
        write68k(s.size, s.address, s.value);
        EXPECT_EQ(cpuz80_bus.running, s.running) << s.size << " @ " << std::hex << s.address << " = " << s.value;
        EXPECT_EQ(cpuz80_bus.reset_held, s.reset_held) << s.size << " @ " << std::hex << s.address << " = " << s.value;
        // The byte read of 0xA11100 mirrors running in bit 0 and the word read in bit 8, whatever
        // the state of the reset line.
        EXPECT_EQ(read68k(1, 0xA11100), uint32_t(s.running));
        EXPECT_EQ(read68k(2, 0xA11100), s.running ? 0x0100u : 0u);
    }
    // A long read at 0xA11100 and a byte read at 0xA11200 both return 0.
    EXPECT_EQ(read68k(4, 0xA11100), 0u);
    EXPECT_EQ(read68k(1, 0xA11200), 0u);
}

TEST(Sram, OnOffAndWriteProtect)
{
    std::vector<uint8_t> image = rom_image(4 * MB); // the window lies inside the image
    put_sram(image, 0x200001, 0x203FFF);
    started_image cart(std::move(image));
    const uint32_t rom_byte = cart.bytes()[0x200001];
    // Because the window lies inside the image, the cartridge starts with SRAM unmapped and the
    // address reads the ROM byte. The next test, whose window lies past a one-megabyte image,
    // starts mapped.
    ASSERT_EQ(cart_sram.mapped, 0u);
    EXPECT_EQ(read68k(1, 0x200001), rom_byte);

    struct Step { uint8_t control; uint32_t write; uint32_t reads_back; };
    // Bit 0 of the control byte maps the window and bit 1 protects it, so 0x03 keeps 0x5A readable
    // but drops the write of 0x77.
    const Step steps[] = {
        {0x01, 0x5A, 0x5A},    // mapped, writable
        {0x03, 0x77, 0x5A},    // protected: the write is dropped
        {0x01, 0x66, 0x66},
        {0x00, 0x12, rom_byte}, // unmapped: the ROM again, and the write goes to ROM (dropped)
        {0x01, 0x00, 0x00},
    };
    for (const auto& s : steps) {
        write68k(1, 0xA130F1, s.control);
        write68k(1, 0x200001, s.write);
        EXPECT_EQ(read68k(1, 0x200001), s.reads_back) << "control " << int(s.control);
    }
    write68k(2, 0x200100, 0xBEEF);
    write68k(4, 0x200200, 0x01020304);
    EXPECT_EQ(read68k(2, 0x200100), 0xBEEFu);
    EXPECT_EQ(read68k(4, 0x200200), 0x01020304u);
    // The low byte of the word stored at 0x200100 sits at data[0x101].
    EXPECT_EQ(cart_sram.data[0x101], 0xEF);
    // A machine reset keeps the window mapped and the protect flag.
    write68k(1, 0xA130F1, 0x03);
    machine_reset();
    EXPECT_EQ(cart_sram.mapped, 1u);
    EXPECT_EQ(cart_sram.write_protected, 1u);
    // The buffer contents also survive the reset.
    EXPECT_EQ(read68k(2, 0x200100), 0xBEEFu);
}

TEST(Sram, AccessesAtTheWindowEdgesStayInTheBuffer)
{
    std::vector<uint8_t> image = rom_image(MB);
    put_sram(image, 0x200800, 0x2017FF); // ends inside page 0x201
    started_image cart(std::move(image));
    ASSERT_EQ(cart_sram.mapped, 1u);
    // end is one past the last window byte: 0x2017FF + 1.
    ASSERT_EQ(cart_sram.end, 0x201800u);
    write68k(1, 0x201001, 0xAB);
    EXPECT_EQ(read68k(1, 0x201001), 0xABu);

    write68k(4, 0x2017FE, 0x11223344); // only the window's last two bytes are written
    // The bytes at 0x201800 and 0x201801 lie outside the window and read 0, so the long comes back
    // as 0x11220000 and the word at 0x2017FF pairs 0x22 with 0.
    EXPECT_EQ(read68k(4, 0x2017FE), 0x11220000u);
    EXPECT_EQ(read68k(2, 0x2017FF), 0x2200u);
    EXPECT_EQ(read68k(1, 0x201800), 0u);
    EXPECT_EQ(read68k(1, 0x2007FF), 0u); // before the window on its first page
    // Sets the first buffer byte by hand; the word store that starts one byte before the window
    // must leave it as set.
    cart_sram.data[0] = 0x5A;
    write68k(2, 0x2007FF, 0xFFFF);
    EXPECT_EQ(cart_sram.data[0], 0x5A);
}

TEST(Sram, SwitchingOnMissingSramKeepsTheRom)
{
    started_image cart(rom_image(MB));
    // length 0 means the image declares no SRAM.
    ASSERT_EQ(cart_sram.length, 0u);
    write68k(1, 0xA130F1, 0x01);
    EXPECT_EQ(cart_sram.mapped, 0u);
    // After the switch attempt, offset 4 of the ROM still reads 0x00000200, and pages 0 and 1 keep
    // the ROM fetch handler.
    EXPECT_EQ(read68k(4, 0x000004), 0x00000200u);
    EXPECT_EQ(mem68k_page_table.fetch_byte[0], mem68k_rom_fetch_byte);
    EXPECT_EQ(mem68k_page_table.fetch_byte[1], mem68k_rom_fetch_byte);
}

} // namespace
