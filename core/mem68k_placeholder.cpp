// Placeholder for the 68000 memory map until it lands.
#include "core/mem68k.h"

mem68k_page_table_t mem68k_page_table;

int mem68k_init() { return 0; }
