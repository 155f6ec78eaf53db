// The 68000 memory map: seven arrays of 4096 page handlers over the 24-bit
// address space.  Callers pass (address & 0xFFFFFF) and index with >> 12.
//
// Emulated memories hold the 68000's bytes in address order; word and long
// values are composed high byte first whatever the host's byte order.
#pragma once

#include <cstdint>

using mem68k_memptr_fn = uint8_t* (*)(uint32_t address);
using mem68k_fetch_fn = uint32_t (*)(uint32_t address);
using mem68k_store_fn = void (*)(uint32_t address, uint32_t value);

struct mem68k_page_table_t {
    mem68k_memptr_fn memptr[4096];
    mem68k_fetch_fn fetch_byte[4096];
    mem68k_fetch_fn fetch_word[4096];
    mem68k_fetch_fn fetch_long[4096];
    mem68k_store_fn store_byte[4096];
    mem68k_store_fn store_word[4096];
    mem68k_store_fn store_long[4096];
};
extern mem68k_page_table_t mem68k_page_table;

// One record of the static region table: pages [first, end) get its seven
// handlers.  The table ends with a record whose first and end are both 0.
struct mem68k_region_t {
    uint16_t first;
    uint16_t end;
    mem68k_memptr_fn memptr;
    mem68k_fetch_fn fetch_byte, fetch_word, fetch_long;
    mem68k_store_fn store_byte, store_word, store_long;
};
extern const mem68k_region_t mem68k_region_table[];

// The data and control registers of the three I/O ports (0xA10003-0xA1000D).
struct mem68k_io_regs_t {
    uint8_t ctrl[3];
    uint8_t data[3];
};
extern mem68k_io_regs_t mem68k_io_regs;

// The pieces of the I/O area that both releases share: the three-button
// answer of pad port 0 or 1 (through its control register), and the
// registers other than the version register and the two pad data ports (a
// store to a pad data port only sets its latch).
uint8_t mem68k_three_button_answer(int port);
uint32_t mem68k_io_fetch_other(uint32_t offset);
void mem68k_io_store_other(uint32_t offset, uint8_t byte);

// Rebuilds the page arrays, clears the I/O registers and the pads, maps the
// SRAM window when it is marked mapped.  Always returns 0.
int mem68k_init();
// mem68k_init's work in both releases.
void mem68k_init_common();
// Fills all seven arrays from the region table.
void mem68k_map_defaults();
// Puts the SRAM handlers on the pages of the cartridge's SRAM window.
void mem68k_map_sram();
// The SRAM control register (byte write at 0xA130F1): bit 0 maps the window,
// bit 1 write-protects it.  Returns the new write-protect flag.
uint32_t mem68k_sram_control(uint8_t value);

// Big-endian access to emulated memory, N = 1, 2 or 4 bytes.
template <int N> inline uint32_t mem68k_get_be(const uint8_t* p)
{
    static_assert(N == 1 || N == 2 || N == 4);
    uint32_t v = 0;
    for (int i = 0; i < N; ++i)
        v = (v << 8) | p[i];
    return v;
}
template <int N> inline void mem68k_put_be(uint8_t* p, uint32_t v)
{
    static_assert(N == 1 || N == 2 || N == 4);
    for (int i = N - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// The page handlers, mem68k_<region>_<operation>.  Only rom, ram and unmapped
// have host-pointer handlers of their own; every other region uses
// mem68k_unmapped_memptr.

uint8_t* mem68k_rom_memptr(uint32_t address);
uint32_t mem68k_rom_fetch_byte(uint32_t address);
uint32_t mem68k_rom_fetch_word(uint32_t address);
uint32_t mem68k_rom_fetch_long(uint32_t address);
void mem68k_rom_store_byte(uint32_t address, uint32_t value);
void mem68k_rom_store_word(uint32_t address, uint32_t value);
void mem68k_rom_store_long(uint32_t address, uint32_t value);

uint8_t* mem68k_unmapped_memptr(uint32_t address);
uint32_t mem68k_unmapped_fetch_byte(uint32_t address);
uint32_t mem68k_unmapped_fetch_word(uint32_t address);
uint32_t mem68k_unmapped_fetch_long(uint32_t address);
void mem68k_unmapped_store_byte(uint32_t address, uint32_t value);
void mem68k_unmapped_store_word(uint32_t address, uint32_t value);
void mem68k_unmapped_store_long(uint32_t address, uint32_t value);

uint8_t* mem68k_ram_memptr(uint32_t address);
uint32_t mem68k_ram_fetch_byte(uint32_t address);
uint32_t mem68k_ram_fetch_word(uint32_t address);
uint32_t mem68k_ram_fetch_long(uint32_t address);
void mem68k_ram_store_byte(uint32_t address, uint32_t value);
void mem68k_ram_store_word(uint32_t address, uint32_t value);
void mem68k_ram_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_z80_fetch_byte(uint32_t address);
uint32_t mem68k_z80_fetch_word(uint32_t address);
uint32_t mem68k_z80_fetch_long(uint32_t address);
void mem68k_z80_store_byte(uint32_t address, uint32_t value);
void mem68k_z80_store_word(uint32_t address, uint32_t value);
void mem68k_z80_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_yam_fetch_byte(uint32_t address);
uint32_t mem68k_yam_fetch_word(uint32_t address);
uint32_t mem68k_yam_fetch_long(uint32_t address);
void mem68k_yam_store_byte(uint32_t address, uint32_t value);
void mem68k_yam_store_word(uint32_t address, uint32_t value);
void mem68k_yam_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_bank_fetch_byte(uint32_t address);
uint32_t mem68k_bank_fetch_word(uint32_t address);
uint32_t mem68k_bank_fetch_long(uint32_t address);
void mem68k_bank_store_byte(uint32_t address, uint32_t value);
void mem68k_bank_store_word(uint32_t address, uint32_t value);
void mem68k_bank_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_io_fetch_byte(uint32_t address);
uint32_t mem68k_io_fetch_word(uint32_t address);
uint32_t mem68k_io_fetch_long(uint32_t address);
void mem68k_io_store_byte(uint32_t address, uint32_t value);
void mem68k_io_store_word(uint32_t address, uint32_t value);
void mem68k_io_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_ctrl_fetch_byte(uint32_t address);
uint32_t mem68k_ctrl_fetch_word(uint32_t address);
uint32_t mem68k_ctrl_fetch_long(uint32_t address);
void mem68k_ctrl_store_byte(uint32_t address, uint32_t value);
void mem68k_ctrl_store_word(uint32_t address, uint32_t value);
void mem68k_ctrl_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_vdp_fetch_byte(uint32_t address);
uint32_t mem68k_vdp_fetch_word(uint32_t address);
uint32_t mem68k_vdp_fetch_long(uint32_t address);
void mem68k_vdp_store_byte(uint32_t address, uint32_t value);
void mem68k_vdp_store_word(uint32_t address, uint32_t value);
void mem68k_vdp_store_long(uint32_t address, uint32_t value);

uint32_t mem68k_sram_fetch_byte(uint32_t address);
uint32_t mem68k_sram_fetch_word(uint32_t address);
uint32_t mem68k_sram_fetch_long(uint32_t address);
void mem68k_sram_store_byte(uint32_t address, uint32_t value);
void mem68k_sram_store_word(uint32_t address, uint32_t value);
void mem68k_sram_store_long(uint32_t address, uint32_t value);
