// Program entry and machine reset.
#pragma once

#include <cstdint>

// The body of main(): console set-up, the emulator modules in order, then the
// front-end's main loop.  A module that fails to start stops the program: its
// message goes to the standard error and the result is 1.
int zevo_main(int argc, char** argv);

// Resets the memory maps, the VDP, the 68000, the Z80 and the sound chips, in
// that order.
void machine_reset();
// machine_reset's work in both releases.
void machine_reset_common();
// Resets the 68000 alone.
void machine_reset_cpu();
// Starts an image that the caller keeps (followed by CART_IMAGE_PAD zero
// bytes): parses its header and resets the machine.
void machine_start_image(uint8_t* image, uint32_t length);

// The entry points that start-up and reset call, in the order they call them.
// Tests swap them for recorders and put machine_modules_default back.
struct machine_module {
    const char* name;
    int (*init)();
};
struct machine_modules_t {
    int (*console_init)();
    machine_module startup[6]; // mem68k, memz80, vdp, cpu68k, cpuz80, sound
    int (*mem68k_reset)();     // mem68k_init serves as the memory map's reset
    void (*vdp_reset)();
    void (*cpu68k_reset)();
    void (*cpuz80_reset)();
    int (*sound_reset)();
    void (*ui_main_loop)();
};
extern const machine_modules_t machine_modules_default;
extern machine_modules_t machine_modules;
