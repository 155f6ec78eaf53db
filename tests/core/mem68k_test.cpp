/*
 * Checks the 68000 memory map. A page table indexed by address >> 12 holds fetch, store and
 * host-pointer handlers for each 4 KB page, and read68k and write68k route byte, word and long
 * accesses through them. Each test starts a cartridge and then compares stored bytes, read values
 * or the state the handlers change, such as cpuz80_ram, cpuz80_bus.bank_base, cart_sram and the
 * VDP registers. Region by region, the tests cover ROM, unmapped space, work RAM and its mirrors,
 * the Z80 area and bank register, the YM2612 ports and the VDP ports.
 */
#include <gtest/gtest.h>

#include "core/sched.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

constexpr uint32_t MB = 0x100000;

TEST(Mem68kMap, EveryRegionSitsOnItsPages)
{
    started_image cart(rom_image(MB));
    struct Case { uint32_t address; mem68k_fetch_fn fetch; mem68k_store_fn store; mem68k_memptr_fn memptr; };
    // Page p covers p << 12 through (p << 12) + 0xFFF, so 0xA04000 is page 0xA04. ROM pages reach
    // 0x3FF000 although the image is 1 MB, and 0xA04000 and 0xA06000 sit between Z80 pages. Only
    // ROM and RAM have their own memptr.
    const Case cases[] = {
        {0x000000, mem68k_rom_fetch_byte, mem68k_rom_store_byte, mem68k_rom_memptr},
        {0x3FF000, mem68k_rom_fetch_byte, mem68k_rom_store_byte, mem68k_rom_memptr},
        {0x400000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0x9FF000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xA00000, mem68k_z80_fetch_byte, mem68k_z80_store_byte, mem68k_unmapped_memptr},
        {0xA03000, mem68k_z80_fetch_byte, mem68k_z80_store_byte, mem68k_unmapped_memptr},
        {0xA04000, mem68k_yam_fetch_byte, mem68k_yam_store_byte, mem68k_unmapped_memptr},
        {0xA05000, mem68k_z80_fetch_byte, mem68k_z80_store_byte, mem68k_unmapped_memptr},
        {0xA06000, mem68k_bank_fetch_byte, mem68k_bank_store_byte, mem68k_unmapped_memptr},
        {0xA07000, mem68k_z80_fetch_byte, mem68k_z80_store_byte, mem68k_unmapped_memptr},
        {0xA0B000, mem68k_z80_fetch_byte, mem68k_z80_store_byte, mem68k_unmapped_memptr},
        {0xA0C000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xA0F000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xA10000, mem68k_io_fetch_byte, mem68k_io_store_byte, mem68k_unmapped_memptr},
        {0xA11000, mem68k_ctrl_fetch_byte, mem68k_ctrl_store_byte, mem68k_unmapped_memptr},
        {0xA13000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xC00000, mem68k_vdp_fetch_byte, mem68k_vdp_store_byte, mem68k_unmapped_memptr},
        {0xC01000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xDFF000, mem68k_unmapped_fetch_byte, mem68k_unmapped_store_byte, mem68k_unmapped_memptr},
        {0xE00000, mem68k_ram_fetch_byte, mem68k_ram_store_byte, mem68k_ram_memptr},
        {0xFFF000, mem68k_ram_fetch_byte, mem68k_ram_store_byte, mem68k_ram_memptr},
    };
    for (const auto& c : cases) {
        const uint32_t p = c.address >> 12;
        EXPECT_EQ(mem68k_page_table.fetch_byte[p], c.fetch) << std::hex << c.address;
        EXPECT_EQ(mem68k_page_table.store_byte[p], c.store) << std::hex << c.address;
        EXPECT_EQ(mem68k_page_table.memptr[p], c.memptr) << std::hex << c.address;
    }
    // 4096 pages of 4 KB cover the 24-bit space, and every page needs long handlers.
    for (uint32_t p = 0; p < 4096; ++p) {
        ASSERT_NE(mem68k_page_table.fetch_long[p], nullptr) << p;
        ASSERT_NE(mem68k_page_table.store_long[p], nullptr) << p;
    }
}

TEST(Mem68kRom, ReadsTheImageAndZerosPastIt)
{
    started_image cart(rom_image(MB));
    const uint8_t* b = cart.bytes();
    auto be16 = [&](uint32_t a) { return uint32_t(b[a] << 8 | b[a + 1]); };
    struct Case { int size; uint32_t address; uint32_t expected; };
    // Values are big-endian. 0x0FFFFE lies two bytes before the end of the 1 MB image, so a long
    // there takes its high word from the image and zeros after it. 0x100000 and beyond read 0,
    // though they are still on ROM pages.
    const Case cases[] = {
        {1, 0x000200, b[0x200]},
        {2, 0x000200, be16(0x200)},
        {4, 0x000200, be16(0x200) << 16 | be16(0x202)},
        {2, 0x000201, uint32_t(b[0x201] << 8 | b[0x202])}, // odd address: the bytes from there on
        {4, 0x0FFFFE, be16(0xFFFFE) << 16},                 // runs past the end into zeros
        {2, 0x0FFFFF, uint32_t(b[0xFFFFF] << 8)},
        {1, 0x100000, 0},
        {4, 0x3FFFFC, 0},
        {4, 0xFF000000 | 0x200, be16(0x200) << 16 | be16(0x202)}, // bits 24-31 ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(read68k(c.size, c.address), c.expected) << c.size << " @ " << std::hex << c.address;

    // ROM stores of every size are dropped; the memcmp over the whole megabyte confirms that no
    // byte changed.
    for (int size : {1, 2, 4})
        write68k(size, 0x000200, 0xFFFFFFFF);
    EXPECT_EQ(read68k(1, 0x200), b[0x200]);
    EXPECT_EQ(std::memcmp(cart_image.data, b, MB), 0);
}

TEST(Mem68kRom, HostPointersFallBackToTheImageStart)
{
    started_image cart(rom_image(MB));
    // Inside the image, memptr returns the byte's host address. Past the image, and on the
    // unmapped and VDP pages shown, it returns the image start. Work RAM pointers use the low 16
    // bits, so 0xFF1234 gives offset 0x1234.
    EXPECT_EQ(mem68k_page_table.memptr[0](0x000200), cart_image.data + 0x200);
    EXPECT_EQ(mem68k_page_table.memptr[0x100](0x100000), cart_image.data);
    EXPECT_EQ(mem68k_page_table.memptr[0x400](0x400000), cart_image.data);
    EXPECT_EQ(mem68k_page_table.memptr[0xC00](0xC00000), cart_image.data);
    EXPECT_EQ(mem68k_page_table.memptr[0xFF1](0xFF1234), cpu68k_work_ram + 0x1234);
}

TEST(Mem68kUnmapped, ReadsZeroAndOnlyTheSramControlByteIsWritten)
{
    std::vector<uint8_t> image = rom_image(MB);
    put_sram(image, 0x200001, 0x203FFF);
    started_image cart(std::move(image));
    // Every access size reads 0 at these unmapped addresses.
    for (uint32_t a : {0x400000u, 0x9FFFFEu, 0xA0C000u, 0xA13000u, 0xC01000u})
        for (int size : {1, 2, 4})
            EXPECT_EQ(read68k(size, a), 0u) << std::hex << a;
    // The window lies past the 1 MB image, so SRAM starts mapped. Only a byte write at 0xA130F1
    // switches it; word and long writes at 0xA130F0 leave it as it is.
    ASSERT_EQ(cart_sram.mapped, 1u);
    write68k(2, 0xA130F0, 0x0000); // a word does not reach the register
    EXPECT_EQ(cart_sram.mapped, 1u);
    write68k(4, 0xA130F0, 0x00000000);
    EXPECT_EQ(cart_sram.mapped, 1u);
    write68k(1, 0xA130F1, 0x00);
    EXPECT_EQ(cart_sram.mapped, 0u);
    write68k(1, 0xA130F1, 0x01);
    EXPECT_EQ(cart_sram.mapped, 1u);
}

TEST(Mem68kWorkRam, MirrorsAndTheLongAtTheEnd)
{
    started_image cart(rom_image(MB));
    // Work RAM is 64 KB repeated from 0xE00000 to 0xFFFFFF, so 0xE01234, 0xEF1234 and 0xFF1234 all
    // reach the same byte.
    write68k(1, 0xE01234, 0x5A);
    EXPECT_EQ(read68k(1, 0xFF1234), 0x5Au);
    EXPECT_EQ(read68k(1, 0xEF1234), 0x5Au);
    write68k(4, 0xFF0100, 0x11223344);
    EXPECT_EQ(read68k(2, 0xE00102), 0x3344u);
    EXPECT_EQ(read68k(4, 0xF10100), 0x11223344u);
    EXPECT_EQ(cpu68k_work_ram[0x100], 0x11);

    // A long at offset 0xFFFE runs on into the spare bytes, not to offset 0.
    write68k(4, 0xFF0000, 0xA5A5A5A5);
    write68k(4, 0xFFFFFE, 0xCAFEBABE);
    EXPECT_EQ(read68k(2, 0xFFFFFE), 0xCAFEu);
    // The long's last two bytes land in cpu68k_work_ram at 0x10000 and 0x10001, and offset 0 keeps
    // its 0xA5.
    EXPECT_EQ(cpu68k_work_ram[0x10000], 0xBA);
    EXPECT_EQ(cpu68k_work_ram[0x10001], 0xBE);
    EXPECT_EQ(read68k(4, 0xFF0000), 0xA5A5A5A5u);
    EXPECT_EQ(read68k(4, 0xFFFFFE), 0xCAFEBABEu);
}

TEST(Mem68kZ80Area, ByteAndWordRules)
{
    started_image cart(rom_image(MB));
    struct Step { int size; uint32_t address; uint32_t value; };
    // Writes, then what the RAM holds.
    const Step writes[] = {
        {2, 0xA00100, 0x1234}, // high byte only
        {1, 0xA01123, 0x77},
        {4, 0xA00200, 0xDEADBEEF},
        {4, 0xA01FFE, 0x01020304}, // wraps at 8 KB
    };
    // Set beforehand to show that the word write leaves the odd byte alone.
    cpuz80_ram[0x101] = 0x99;
    for (const auto& w : writes)
        write68k(w.size, w.address, w.value);
    EXPECT_EQ(cpuz80_ram[0x100], 0x12);
    EXPECT_EQ(cpuz80_ram[0x101], 0x99);
    // The long at 0x1FFE stores all four of its bytes: 0x02 lands at 0x1FFF, then it wraps,
    // putting 0x03 and 0x04 at offsets 0 and 1.
    EXPECT_EQ(cpuz80_ram[0x1FFF], 0x02);
    EXPECT_EQ(cpuz80_ram[0x0000], 0x03);
    EXPECT_EQ(cpuz80_ram[0x0001], 0x04);

    // Addresses are reduced to offset & 0x1FFF, so 0xA03123 and 0xA05123 both read offset 0x1123.
    const Step reads[] = {
        {2, 0xA00100, 0x1212},     // the byte in both halves
        {1, 0xA05123, 0x77},       // 0xA05000 is Z80 area again, offset 0x1123
        {1, 0xA03123, 0x77},       // repeated every 8 KB
        {4, 0xA00200, 0xDEADBEEF},
        {4, 0xA01FFE, 0x01020304},
        {1, 0xA0E000, 0},          // unmapped
    };
    for (const auto& r : reads)
        EXPECT_EQ(read68k(r.size, r.address), r.value) << std::hex << r.address;
}

TEST(Mem68kBank, ShiftsBitsIntoTheZ80Bank)
{
    started_image cart(rom_image(MB));
    struct Case { int size; uint32_t address; uint32_t value; uint32_t bank_after; };
    // Each write shifts bank_base right one bit and puts the written bit at bit 23. From 0x800000,
    // a 0 gives 0x400000, and a later 1 gives 0x400000 >> 1 | 0x800000 = 0xA00000. A word write
    // uses bit 0 of its high byte. Byte writes count only at 0xA06000, and the long write leaves
    // the bank alone.
    const Case cases[] = {
        {2, 0xA06000, 0x0100, 0x800000}, // the high byte's bit 0
        {2, 0xA06000, 0x0001, 0x400000},
        {1, 0xA06001, 0x01, 0x400000},   // other addresses do nothing
        {4, 0xA06000, 0x01000000, 0x400000},
        {1, 0xA06000, 0x01, 0xA00000},
    };
    for (const auto& c : cases) {
        write68k(c.size, c.address, c.value);
        EXPECT_EQ(cpuz80_bus.bank_base, c.bank_after) << std::hex << c.address << " " << c.value;
    }
    // The bank register reads back as 0.
    EXPECT_EQ(read68k(1, 0xA06000), 0u);
    // Nine writes replace every bank bit, so only the final 1 remains, at bit 23.
    for (int i = 0; i < 9; ++i)
        write68k(1, 0xA06000, i == 8);
    EXPECT_EQ(cpuz80_bus.bank_base, 0x800000u);
}

TEST(Mem68kYam, StatusOnlyAtTheFourPorts)
{
    started_image cart(rom_image(MB));
    // Byte reads of 0xA04000 to 0xA04003 return the YM2612 status for that port; offset 4 and word
    // or long reads return 0.
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(read68k(1, 0xA04000 + port), sound_ym2612_read(port)) << port;
    EXPECT_EQ(read68k(1, 0xA04004), 0u);
    EXPECT_EQ(read68k(2, 0xA04000), 0u);
    EXPECT_EQ(read68k(4, 0xA04000), 0u);
}

TEST(Mem68kVdp, HvCounterFollowsTheSchedulerLine)
{
    started_image cart(rom_image(MB));
    // Saves the scheduler state and register 12, which the cases overwrite.
    const sched_state_t saved_sched = sched_state;
    const uint8_t saved_r12 = vdp_state.regs[12];
    const uint32_t first = vdp_timing.first_visible_line;
    struct Case { uint32_t line; uint32_t next_event; uint8_t r12; uint32_t v; };
    // The V count is line minus first_visible_line in its low 8 bits, so first - 1 reads 0xFF, and
    // it is one higher once next_event passes 2. Register 12 values 0x02 and 0x06 clear bit 0 of
    // the count, so line first + 11 reads 0x0A, while 0x01 leaves it at 0x0B.
    const Case cases[] = {
        {first, 0, 0x00, 0x00},
        {first, 2, 0x00, 0x00},
        {first, 3, 0x00, 0x01}, // past the line's H-blank event
        {first + 10, 4, 0x00, 0x0B},
        {first - 1, 0, 0x00, 0xFF},
        {first + 300, 0, 0x00, 300 & 0xFF},
        {first + 11, 0, 0x06, 0x0A}, // interlace clears bit 0
        {first + 11, 0, 0x02, 0x0A},
        {first + 11, 0, 0x01, 0x0B},
    };
    for (const auto& c : cases) {
        sched_state.line = c.line;
        sched_state.next_event = c.next_event;
        vdp_state.regs[12] = c.r12;
        const uint32_t hv = read68k(2, 0xC00008);
        // vdp_hcounter supplies the low byte, and the word read at the odd address returns the
        // same value.
        EXPECT_EQ(hv, ((c.v << 8) | vdp_hcounter()) & 0xFFFF) << c.line << " " << c.next_event;
        EXPECT_EQ(read68k(2, 0xC00009), hv);
    }
    sched_state = saved_sched;
    vdp_state.regs[12] = saved_r12;
}

TEST(Mem68kVdp, ControlPortWritesByAccessSize)
{
    started_image cart(rom_image(MB));
    struct Case { int size; uint32_t address; uint32_t value; uint8_t reg15; };
    // 0xC00004 and 0xC00006 both reach the control port. A word 0x8Fxx stores xx in register 15,
    // so 0x8F02, the second word of the long, leaves 0x02.
    const Case cases[] = {
        {1, 0xC00004, 0x8F, 0x8F},       // byte doubled: 0x8F8F
        {1, 0xC00007, 0x8F, 0x8F},
        {2, 0xC00006, 0x8F04, 0x04},
        {4, 0xC00004, 0x8F068F02, 0x02}, // high word first
        {2, 0xC00008, 0x8F10, 0x02},     // the HV counter takes no writes
        {2, 0xC00010, 0x8F10, 0x02},
    };
    for (const auto& c : cases) {
        write68k(c.size, c.address, c.value);
        EXPECT_EQ(vdp_state.regs[15], c.reg15) << c.size << " @ " << std::hex << c.address;
    }
}

} // namespace
