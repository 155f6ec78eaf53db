// The Z80 memory map: 8 KB of RAM (repeated once), the YM2612, the bank
// register, the PSG and a 32 KB window onto the 68000's space.
#include "core/memz80.h"

#include "core/cpu68k.h"
#include "core/log.h"
#include "core/mem68k.h"
#include "sound/sound.h"
#include "z80/cpuz80.h"

namespace {

// One record of the Z80 region table: pages [first, end) of 256 bytes each get its fetch and store
// handler; the table ends with a record of two zeros.
struct memz80_region_t {
    uint16_t first;
    uint16_t end;
    memz80_fetch_fn fetch;
    memz80_store_fn store;
};

// The records do not overlap: 0x0000-0x3FFF RAM, 0x4000-0x40FF YM2612, 0x6000-0x6FFF bank
// register, 0x7F00-0x7FFF VDP page and 0x8000-0xFFFF the window; the gaps log.
constexpr memz80_region_t memz80_region_table[] = {
    {0x00, 0x40, memz80_ram_fetch, memz80_ram_store},
    {0x40, 0x41, memz80_yam_fetch, memz80_yam_store},
    {0x41, 0x60, memz80_invalid_fetch, memz80_invalid_store},
    {0x60, 0x70, memz80_bank_fetch, memz80_bank_store},
    {0x70, 0x7F, memz80_invalid_fetch, memz80_invalid_store},
    {0x7F, 0x80, memz80_vdp_fetch, memz80_vdp_store},
    {0x80, 0x100, memz80_window_fetch, memz80_window_store},
    {0, 0, nullptr, nullptr},
};

constexpr memz80_page_table_t build_page_table()
{
    // Host pointers for RAM pages stay null here; memz80_map_ram fills them.
    memz80_page_table_t t{};
    const memz80_region_t* r = memz80_region_table;
    do {
        for (uint32_t p = r->first; p < r->end; ++p) {
            t.fetch[p] = r->fetch;
            t.store[p] = r->store;
        }
        ++r;
    } while (r->first != 0 || r->end != 0);
    return t;
}

constexpr memz80_page_table_t default_page_table = build_page_table();

// The 68000 address that a window address reaches through the bank base.
uint32_t window_address(uint16_t address) { return (cpuz80_bus.bank_base | (address - 0x8000u)) & 0xFFFFFF; }

} // namespace

// Built at compile time, so the map is whole from the program's start.
constinit memz80_page_table_t memz80_page_table = default_page_table;

int memz80_init()
{
    // Restoring the handlers also clears the RAM pointers, so they are set again below when the
    // RAM exists.
    memz80_page_table = default_page_table;
    if (cpuz80_ram)
        memz80_map_ram(cpuz80_ram);
    return 0;
}

void memz80_map_ram(uint8_t* ram)
{
    // Sixteen KB of pages over 8 KB of RAM: page 0x21 points at offset 0x2100 & 0x1FFF = 0x100,
    // the same as page 0x01.
    for (uint32_t p = 0; p < 0x40; ++p)
        memz80_page_table.ram[p] = ram + ((p << 8) & (CPUZ80_RAM_SIZE - 1));
}

// 0x3ABC reaches offset 0x1ABC, in the repeat of the 8 KB.
uint8_t memz80_ram_fetch(uint16_t address) { return cpuz80_ram[address & (CPUZ80_RAM_SIZE - 1)]; }
void memz80_ram_store(uint16_t address, uint8_t value) { cpuz80_ram[address & (CPUZ80_RAM_SIZE - 1)] = value; }

uint8_t memz80_yam_fetch(uint16_t address)
{
    // Page 0x40 is 0x4000-0x40FF; only its first four addresses are chip ports.
    const unsigned port = address - 0x4000u;
    if (port < 4)
        return sound_ym2612_read(static_cast<int>(port));
    log_warning("[Z80] invalid YAM fetch (byte) 0x%X", port);
    return 0;
}
void memz80_yam_store(uint16_t address, uint8_t value)
{
    const unsigned port = address - 0x4000u;
    if (port < 4)
        sound_ym2612_write(static_cast<int>(port), value);
    else
        log_warning("[Z80] invalid YAM store (byte) 0x%X", port);
}

uint8_t memz80_invalid_fetch(uint16_t address)
{
    log_warning("[Z80] Invalid memory fetch (byte) 0x%X", address);
    return 0;
}
void memz80_invalid_store(uint16_t address, uint8_t value)
{
    log_warning("[Z80] Invalid memory store (byte) 0x%X = %X", address, value);
}

uint8_t memz80_bank_fetch(uint16_t address)
{
    log_warning("[Z80] Bank fetch (Byte) 0x%X", address);
    return 0;
}
// Any store on the 0x6000-0x6FFF pages writes the bank register; the address is ignored.
void memz80_bank_store(uint16_t, uint8_t value) { cpuz80_bank_write(value); }

uint8_t memz80_vdp_fetch(uint16_t address)
{
    log_warning("[Z80] Invalid memory read (byte) 0x%X", address);
    return 0;
}
void memz80_vdp_store(uint16_t address, uint8_t value)
{
    // Only 0x7F11 passes to the PSG; every other store on the page, and every read, is logged.
    if (address == 0x7F11)
        sound_psg_write(value);
    else
        log_warning("[Z80] Invalid memory store (byte) 0x%X", address);
}

uint8_t memz80_window_fetch(uint16_t address)
{
    // The bank base is ORed with the window offset and cut to 24 bits: with a base of 0x078000,
    // 0x9234 reaches 0x079234, which the 68000 page table then serves.
    const uint32_t a = window_address(address);
    return static_cast<uint8_t>(mem68k_page_table.fetch_byte[a >> 12](a));
}
void memz80_window_store(uint16_t address, uint8_t value)
{
    const uint32_t a = window_address(address);
    // Stores to 0xE00000-0xFFFFFF go straight into work RAM at their low 16 bits; every other
    // address goes through whatever byte store handler its 68000 page holds.
    if ((a & 0xE00000) == 0xE00000)
        cpu68k_work_ram[a & 0xFFFF] = value;
    else
        mem68k_page_table.store_byte[a >> 12](a, value);
}
