/*
 * Entry points that do no work: zevo_main returns 0 and the others return at once.
 */
#include "core/machine.h"

int zevo_main(int, char**) { return 0; }
void machine_reset() {}
void machine_reset_cpu() {}
void machine_start_image(uint8_t*, uint32_t) {}
