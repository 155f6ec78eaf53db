/*
 * Resets the CPU through the shared routine; clearing clocks zeroes its count.
 */
#include "core/cpu68k.h"

void cpu68k_reset() { cpu68k_reset_common(); }
void cpu68k_clear_clocks() { cpu68k_clock_count = 0; }
