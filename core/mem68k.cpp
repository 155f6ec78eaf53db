// The 68000 memory map: ROM, unmapped space, the Z80 area, the YM2612, the
// Z80 bank register, the VDP ports and work RAM.  The I/O ports, the Z80 bus
// and reset lines and the SRAM window are in io.cpp.
#include "core/mem68k.h"


#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/log.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"
#include "z80/cpuz80.h"

// Records are spread in order, so a later record overwrites the pages an earlier one gave. The
// unmapped record covers pages 0x400-0xFFF and the Z80, YM2612, bank, I/O, control, VDP and RAM
// records then replace their own pages. Likewise the YM2612 (0xA04), bank (0xA06) and 0xA0C-0xA0F
// records cut holes in the Z80 record. A page is 4 KB, so page 0xC00 is 0xC00000-0xC00FFF. Moving
// a narrow record above the wide one it sits in would lose it.
constexpr mem68k_region_t mem68k_region_table[] = {
    {0x000, 0x400, mem68k_rom_memptr,
     mem68k_rom_fetch_byte, mem68k_rom_fetch_word, mem68k_rom_fetch_long,
     mem68k_rom_store_byte, mem68k_rom_store_word, mem68k_rom_store_long},
    {0x400, 0x1000, mem68k_unmapped_memptr,
     mem68k_unmapped_fetch_byte, mem68k_unmapped_fetch_word, mem68k_unmapped_fetch_long,
     mem68k_unmapped_store_byte, mem68k_unmapped_store_word, mem68k_unmapped_store_long},
    {0xA00, 0xA10, mem68k_unmapped_memptr,
     mem68k_z80_fetch_byte, mem68k_z80_fetch_word, mem68k_z80_fetch_long,
     mem68k_z80_store_byte, mem68k_z80_store_word, mem68k_z80_store_long},
    {0xA04, 0xA05, mem68k_unmapped_memptr,
     mem68k_yam_fetch_byte, mem68k_yam_fetch_word, mem68k_yam_fetch_long,
     mem68k_yam_store_byte, mem68k_yam_store_word, mem68k_yam_store_long},
    {0xA06, 0xA07, mem68k_unmapped_memptr,
     mem68k_bank_fetch_byte, mem68k_bank_fetch_word, mem68k_bank_fetch_long,
     mem68k_bank_store_byte, mem68k_bank_store_word, mem68k_bank_store_long},
    {0xA0C, 0xA10, mem68k_unmapped_memptr,
     mem68k_unmapped_fetch_byte, mem68k_unmapped_fetch_word, mem68k_unmapped_fetch_long,
     mem68k_unmapped_store_byte, mem68k_unmapped_store_word, mem68k_unmapped_store_long},
    {0xA10, 0xA11, mem68k_unmapped_memptr,
     mem68k_io_fetch_byte, mem68k_io_fetch_word, mem68k_io_fetch_long,
     mem68k_io_store_byte, mem68k_io_store_word, mem68k_io_store_long},
    {0xA11, 0xA12, mem68k_unmapped_memptr,
     mem68k_ctrl_fetch_byte, mem68k_ctrl_fetch_word, mem68k_ctrl_fetch_long,
     mem68k_ctrl_store_byte, mem68k_ctrl_store_word, mem68k_ctrl_store_long},
    {0xC00, 0xC01, mem68k_unmapped_memptr,
     mem68k_vdp_fetch_byte, mem68k_vdp_fetch_word, mem68k_vdp_fetch_long,
     mem68k_vdp_store_byte, mem68k_vdp_store_word, mem68k_vdp_store_long},
    {0xE00, 0x1000, mem68k_ram_memptr,
     mem68k_ram_fetch_byte, mem68k_ram_fetch_word, mem68k_ram_fetch_long,
     mem68k_ram_store_byte, mem68k_ram_store_word, mem68k_ram_store_long},
    {0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr mem68k_page_table_t build_default_pages()
{
    // Starts with every handler null; the ROM and unmapped records together cover pages
    // 0x000-0xFFF, so no page stays null.
    mem68k_page_table_t t{};
    const mem68k_region_t* r = mem68k_region_table;
    // The end test runs after each record is spread and checks the next one, so the all-zero
    // terminator itself is never spread.
    do {
        for (uint32_t p = r->first; p < r->end; ++p) {
            t.memptr[p] = r->memptr;
            t.fetch_byte[p] = r->fetch_byte;
            t.fetch_word[p] = r->fetch_word;
            t.fetch_long[p] = r->fetch_long;
            t.store_byte[p] = r->store_byte;
            t.store_word[p] = r->store_word;
            t.store_long[p] = r->store_long;
        }
        ++r;
    } while (r->first != 0 || r->end != 0);
    return t;
}

// The region table spread over the pages, once, at compile time.
constexpr mem68k_page_table_t default_pages = build_default_pages();

// Stands in for the image when none is loaded, so that a host pointer into
// the ROM is never null.
uint8_t no_image[CART_IMAGE_PAD];

// Both memptr handlers below fall back to this for addresses they cannot serve, giving the image's
// first byte, or the zero buffer when no image is loaded.
uint8_t* image_start() { return cart_image.data != nullptr ? cart_image.data : no_image; }

// ROM: only the first byte's address is tested; the zero bytes after the
// image serve accesses that run past its end.
template <int N> uint32_t rom_fetch(uint32_t address)
{
    // The ROM pages start at address 0, so the address is the image offset. With a 0x100-byte
    // image, a word fetch at 0xFF reads the last image byte and the first pad byte; a fetch at
    // 0x100 returns 0 without touching memory.
    return address < cart_image.length ? mem68k_get_be<N>(cart_image.data + address) : 0;
}

// The Z80 RAM seen from the 68000: every byte's offset wraps at 8 KB, so a
// long at the end of the RAM stays inside it.
uint8_t& z80_byte(uint32_t address) { return cpuz80_ram[address & (CPUZ80_RAM_SIZE - 1)]; }

// Composes n bytes high byte first, wrapping each byte's offset on its own: a long at 0xA01FFE
// reads offsets 0x1FFE, 0x1FFF, 0x0000 and 0x0001.
uint32_t z80_fetch_bytes(uint32_t address, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | z80_byte(address + i);
    return v;
}

// Keeps the low 16 bits, so 0xE01234 and 0xFF1234 reach the same byte; multi-byte accesses read on
// from the returned pointer without a further mask.
uint8_t* work_ram(uint32_t address) { return cpu68k_work_ram + (address & 0xFFFF); }

// The HV counter: V from the scheduler's line (one ahead once the line's
// H-blank event is past), H from the VDP.
uint32_t hv_counter()
{
    uint32_t v = sched_state.line - vdp_timing.first_visible_line + (sched_state.next_event >= 3 ? 1 : 0);
    v &= 0xFF;
    // In interlace mode bit 0 of V is cleared, so V only takes even values.
    if (vdp_interlace_mode() != 0)
        v &= ~1u;
    // V goes in the high byte and the H counter in the low byte: V 0x12 and H 0x34 give 0x1234.
    return ((v << 8) | vdp_hcounter()) & 0xFFFF;
}

} // namespace

// Whole from the program's start; mem68k_init and the SRAM switch rebuild it.
constinit mem68k_page_table_t mem68k_page_table = default_pages;

// Copies the whole compiled table, which also drops any SRAM handlers mapped earlier.
void mem68k_map_defaults() { mem68k_page_table = default_pages; }

int mem68k_init()
{
    mem68k_map_defaults();
    mem68k_io_regs = {};
    pad_state = {};
    // The SRAM pages are laid on after the defaults, which would otherwise overwrite them.
    if (cart_sram.mapped)
        mem68k_map_sram();
    return 0;
}

// ROM

uint8_t* mem68k_rom_memptr(uint32_t address)
{
    // Hands out a host pointer straight into the image for addresses inside it.
    if (address < cart_image.length)
        return cart_image.data + address;
    log_warning("%08X [MEM] Invalid memory access to ROM 0x%X", cpu68k_regs.pc, address);
    // Past the image the caller gets the image's first byte, or the zero buffer, never null, after
    // a warning.
    return image_start();
}
uint32_t mem68k_rom_fetch_byte(uint32_t address) { return rom_fetch<1>(address); }
uint32_t mem68k_rom_fetch_word(uint32_t address) { return rom_fetch<2>(address); }
uint32_t mem68k_rom_fetch_long(uint32_t address) { return rom_fetch<4>(address); }
// Stores to ROM are dropped at every width.
void mem68k_rom_store_byte(uint32_t, uint32_t) {}
void mem68k_rom_store_word(uint32_t, uint32_t) {}
void mem68k_rom_store_long(uint32_t, uint32_t) {}

// Unmapped space; the byte at 0xA130F1 is the SRAM control register.

uint8_t* mem68k_unmapped_memptr(uint32_t address)
{
    // Every region but ROM and RAM uses this for host pointers, so a host pointer into Z80,
    // YM2612, I/O, control or VDP space is logged and points at the image start.
    log_warning("%08X [MEM] Invalid memory access 0x%X", cpu68k_regs.pc, address);
    return image_start();
}
// Reads from unmapped pages, the SRAM control page included, give 0 at every width.
uint32_t mem68k_unmapped_fetch_byte(uint32_t) { return 0; }
uint32_t mem68k_unmapped_fetch_word(uint32_t) { return 0; }
uint32_t mem68k_unmapped_fetch_long(uint32_t) { return 0; }
void mem68k_unmapped_store_byte(uint32_t address, uint32_t value)
{
    // Only a byte store at exactly 0xA130F1 reaches the control register; a word store to 0xA130F0
    // is dropped, as is any other store on the page.
    if (address == 0xA130F1)
        mem68k_sram_control(static_cast<uint8_t>(value));
}
void mem68k_unmapped_store_word(uint32_t, uint32_t) {}
void mem68k_unmapped_store_long(uint32_t, uint32_t) {}

// Z80 area (0xA00000-0xA0BFFF less the YM2612 and bank pages).  A word read
// gives the byte in both halves; a word write stores only the high byte.

uint32_t mem68k_z80_fetch_byte(uint32_t address) { return z80_byte(address); }
// A byte of 0x5A reads as 0x5A5A.
uint32_t mem68k_z80_fetch_word(uint32_t address) { return z80_byte(address) * 0x0101u; }
// A long read, unlike a word read, gives four consecutive bytes.
uint32_t mem68k_z80_fetch_long(uint32_t address) { return z80_fetch_bytes(address, 4); }
void mem68k_z80_store_byte(uint32_t address, uint32_t value) { z80_byte(address) = static_cast<uint8_t>(value); }
// A word of 0x12AB stores 0x12 at the address; the low byte is dropped.
void mem68k_z80_store_word(uint32_t address, uint32_t value) { z80_byte(address) = static_cast<uint8_t>(value >> 8); }
void mem68k_z80_store_long(uint32_t address, uint32_t value)
{
    // High byte first at the lowest address, each offset wrapped at 8 KB as in z80_byte.
    for (int i = 0; i < 4; ++i)
        z80_byte(address + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// YM2612 (0xA04000-0xA04FFF)

uint32_t mem68k_yam_fetch_byte(uint32_t address)
{
    // The page covers 0xA04000-0xA04FFF; only 0xA04000-0xA04003 are chip ports, so 0xA04002 gives
    // port 2 while 0xA04010 gives 16, which is logged and reads 0.
    const uint32_t port = address - 0xA04000;
    if (port < 4)
        return sound_ym2612_read(static_cast<int>(port));
    log_warning("%08X [YAM] Invalid YAM fetch (byte) 0x%X", cpu68k_regs.pc, port);
    return 0;
}
// Word and long reads of the YM2612 give 0, and word and long stores are dropped, without a
// warning.
uint32_t mem68k_yam_fetch_word(uint32_t) { return 0; }
uint32_t mem68k_yam_fetch_long(uint32_t) { return 0; }
void mem68k_yam_store_byte(uint32_t address, uint32_t value)
{
    // Same port range as the fetch; the value is cut to its low byte.
    const uint32_t port = address - 0xA04000;
    if (port < 4)
        sound_ym2612_write(static_cast<int>(port), static_cast<uint8_t>(value));
    else
        log_warning("%08X [YAM] Invalid YAM store (byte) 0x%X", cpu68k_regs.pc, port);
}
void mem68k_yam_store_word(uint32_t, uint32_t) {}
void mem68k_yam_store_long(uint32_t, uint32_t) {}

// Z80 bank register (0xA06000)

uint32_t mem68k_bank_fetch_byte(uint32_t) { return 0; }
// Reads of the bank register page give 0 at every width.
uint32_t mem68k_bank_fetch_word(uint32_t) { return 0; }
uint32_t mem68k_bank_fetch_long(uint32_t) { return 0; }
void mem68k_bank_store_byte(uint32_t address, uint32_t value)
{
    // Only the exact address 0xA06000 takes the write; a byte store to 0xA06001 or elsewhere on
    // the page is dropped.
    if (address == 0xA06000)
        cpuz80_bank_write(static_cast<uint8_t>(value));
}
void mem68k_bank_store_word(uint32_t address, uint32_t value)
{
    // A word store passes its high byte: 0x0100 writes 0x01.
    if (address == 0xA06000)
        cpuz80_bank_write(static_cast<uint8_t>(value >> 8));
}
// Long stores to the bank register are dropped.
void mem68k_bank_store_long(uint32_t, uint32_t) {}

// VDP ports and PSG (0xC00000-0xC00FFF)

uint32_t mem68k_vdp_fetch_word(uint32_t address)
{
    // Offsets 0-3 are the data port, 4-7 the status and 8-9 the HV counter; the rest of the
    // 0xC00000-0xC00FFF page reads 0.
    const uint32_t offset = address - 0xC00000;
    if (offset < 0x04)
        return vdp_data_read();
    if (offset < 0x08)
        return vdp_read_status();
    if (offset < 0x0A)
        return hv_counter();
    // Offsets 0x10 and 0x11 belong to the PSG, which cannot be read; they log their own warning.
    if (offset == 0x10 || offset == 0x11)
        log_warning("%08X [VDP] PSG/prohibited word fetch.", cpu68k_regs.pc);
    else
        log_warning("%08X [VDP] Invalid memory fetch (word) 0x%X", cpu68k_regs.pc, offset);
    return 0;
}
uint32_t mem68k_vdp_fetch_byte(uint32_t address)
{
    // A byte read performs the whole word access at the even address and keeps one half, the low
    // one when odd: 0xC00009 gives the H counter, 0xC00008 the V counter. A byte read of the data
    // port still calls vdp_data_read once.
    const uint32_t word = mem68k_vdp_fetch_word(address & ~1u);
    return (address & 1) ? (word & 0xFF) : (word >> 8);
}
uint32_t mem68k_vdp_fetch_long(uint32_t address)
{
    const uint32_t offset = address - 0xC00000;
    // Offsets 0 and 1 make two data reads, the first in the high half.
    if (offset < 0x02) {
        const uint32_t high = vdp_data_read();
        return (high << 16) | vdp_data_read();
    }
    // Offsets 4 and 5 give 0 without calling the VDP; every other offset, 2, 3, 6 and 7 included,
    // logs and gives 0.
    if (offset == 0x04 || offset == 0x05)
        return 0;
    if (offset == 0x08 || offset == 0x09)
        log_warning("%08X [VDP] Long fetch from hv/prohibited 0x%X", cpu68k_regs.pc, offset);
    else
        log_warning("%08X [VDP] Invalid memory fetch (word) 0x%X", cpu68k_regs.pc, offset);
    return 0;
}
void mem68k_vdp_store_byte(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xC00000;
    // A byte store repeats the byte in both halves, so 0x81 is written as 0x8181 to the data or
    // control port; only offset 0x11 passes the byte to the PSG, and 0x10 is logged.
    const auto doubled = static_cast<uint16_t>((value & 0xFF) * 0x0101u);
    if (offset < 0x04)
        vdp_data_write(doubled);
    else if (offset < 0x08)
        vdp_ctrl_write(doubled);
    else if (offset < 0x0A)
        log_warning("%08X [VDP] Byte store to hv counter 0x%X", cpu68k_regs.pc, offset);
    else if (offset == 0x11)
        sound_psg_write(static_cast<uint8_t>(value));
    else
        log_warning("%08X [VDP] Invalid memory store (byte) 0x%X", cpu68k_regs.pc, offset);
}
void mem68k_vdp_store_word(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xC00000;
    // Only the low 16 bits of the value are written, and word stores never reach the PSG: offsets
    // 0x10 and 0x11 only log.
    const auto word = static_cast<uint16_t>(value);
    if (offset < 0x04)
        vdp_data_write(word);
    else if (offset < 0x08)
        vdp_ctrl_write(word);
    else if (offset < 0x0A)
        log_warning("%08X [VDP] Word store to hv counter 0x%X", cpu68k_regs.pc, offset);
    else if (offset == 0x10 || offset == 0x11)
        log_warning("%08X [VDP] PSG/prohibited word store.", cpu68k_regs.pc);
    else
        log_warning("%08X [VDP] Invalid memory store (word) 0x%X", cpu68k_regs.pc, offset);
}
void mem68k_vdp_store_long(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xC00000;
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value);
    // Offsets 0 and 1 split the long into two data writes, high half first: 0x12345678 writes
    // 0x1234 then 0x5678.
    if (offset < 0x02) {
        vdp_data_write(high);
        vdp_data_write(low);
    } else if (offset == 0x04 || offset == 0x05) {
        // Offsets 4 and 5 make the same split into two control writes; offsets 2, 3, 6 and 7 are
        // logged as invalid.
        vdp_ctrl_write(high);
        vdp_ctrl_write(low);
    } else if (offset == 0x08 || offset == 0x09) {
        log_warning("%08X [VDP] Long store to hv/prohibited 0x%X", cpu68k_regs.pc, offset);
    } else {
        log_warning("%08X [VDP] Invalid memory store (long) 0x%X", cpu68k_regs.pc, offset);
    }
}

// Work RAM (0xE00000-0xFFFFFF, 64 KB repeated).  A long at 0xFFFE runs on
// into the spare bytes after the 64 KB.

uint8_t* mem68k_ram_memptr(uint32_t address) { return work_ram(address); }
// Big-endian over work RAM: a word store of 0x1234 at 0xFF0000 puts 0x12 at offset 0 and 0x34 at
// offset 1, and a word read there gives 0x1234 back.
uint32_t mem68k_ram_fetch_byte(uint32_t address) { return mem68k_get_be<1>(work_ram(address)); }
uint32_t mem68k_ram_fetch_word(uint32_t address) { return mem68k_get_be<2>(work_ram(address)); }
uint32_t mem68k_ram_fetch_long(uint32_t address) { return mem68k_get_be<4>(work_ram(address)); }
void mem68k_ram_store_byte(uint32_t address, uint32_t value) { mem68k_put_be<1>(work_ram(address), value); }
void mem68k_ram_store_word(uint32_t address, uint32_t value) { mem68k_put_be<2>(work_ram(address), value); }
void mem68k_ram_store_long(uint32_t address, uint32_t value) { mem68k_put_be<4>(work_ram(address), value); }
