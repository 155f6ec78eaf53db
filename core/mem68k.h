// The 68000 memory map: seven arrays of 4096 page handlers over the 24-bit
// address space.  Callers pass (address & 0xFFFFFF) and index with >> 12.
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

int mem68k_init();
