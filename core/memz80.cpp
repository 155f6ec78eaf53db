#include "core/memz80.h"

memz80_page_table_t memz80_page_table;

uint8_t memz80_ram_fetch(uint16_t) { return 0; }
void memz80_ram_store(uint16_t, uint8_t) {}
uint8_t memz80_yam_fetch(uint16_t) { return 0; }
void memz80_yam_store(uint16_t, uint8_t) {}
uint8_t memz80_invalid_fetch(uint16_t) { return 0; }
void memz80_invalid_store(uint16_t, uint8_t) {}
uint8_t memz80_bank_fetch(uint16_t) { return 0; }
void memz80_bank_store(uint16_t, uint8_t) {}
uint8_t memz80_vdp_fetch(uint16_t) { return 0; }
void memz80_vdp_store(uint16_t, uint8_t) {}
uint8_t memz80_window_fetch(uint16_t) { return 0; }
void memz80_window_store(uint16_t, uint8_t) {}

int memz80_init()
{
    for (int p = 0; p < 256; ++p) {
        memz80_page_table.fetch[p] = memz80_invalid_fetch;
        memz80_page_table.store[p] = memz80_invalid_store;
    }
    return 0;
}
