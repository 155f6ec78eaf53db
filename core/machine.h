// Program entry and machine reset.
#pragma once

#include <cstdint>

// The body of main(): console set-up, the emulator modules in order, then the
// front-end's main loop.
int zevo_main(int argc, char** argv);

void machine_reset();
void machine_reset_cpu();
void machine_start_image(uint8_t* image, uint32_t length);
