// The Z80 memory map: 256 pages of 256 bytes, each with a byte fetch and a
// byte store handler.  The Z80 core makes every access through these two
// arrays (index (address & 0xFFFF) >> 8); a 16-bit access is two byte
// accesses.
#pragma once

#include <cstdint>

using memz80_fetch_fn = uint8_t (*)(uint16_t address);
using memz80_store_fn = void (*)(uint16_t address, uint8_t value);

struct memz80_page_table_t {
    memz80_fetch_fn fetch[256];
    memz80_store_fn store[256];
    uint8_t* ram[256]; // the RAM's pages (after memz80_map_ram), null elsewhere
};
extern memz80_page_table_t memz80_page_table;

// Fills both arrays from the region table; returns 0.  The map never changes
// afterwards.
int memz80_init();
// Points the RAM pages at the Z80 RAM (and its repeat), for a core that reads
// and writes plain memory itself.
void memz80_map_ram(uint8_t* ram);

inline uint8_t memz80_fetch(uint16_t address) { return memz80_page_table.fetch[address >> 8](address); }
inline void memz80_store(uint16_t address, uint8_t value) { memz80_page_table.store[address >> 8](address, value); }

// The page handlers, by region.
uint8_t memz80_ram_fetch(uint16_t address);
void memz80_ram_store(uint16_t address, uint8_t value);
uint8_t memz80_yam_fetch(uint16_t address);
void memz80_yam_store(uint16_t address, uint8_t value);
uint8_t memz80_invalid_fetch(uint16_t address);
void memz80_invalid_store(uint16_t address, uint8_t value);
uint8_t memz80_bank_fetch(uint16_t address);
void memz80_bank_store(uint16_t address, uint8_t value);
uint8_t memz80_vdp_fetch(uint16_t address);
void memz80_vdp_store(uint16_t address, uint8_t value);
uint8_t memz80_window_fetch(uint16_t address);
void memz80_window_store(uint16_t address, uint8_t value);
