// Console start-up: the IOP rebooted with the program's modules, the display,
// the pads, the datafile, the memory-card and CD/DVD clients, the menu
// pictures and texts and the list of cartridge images.  Every failure on the
// way is a fatal error box; there is no retry and no partial start.
#pragma once

#include <cstdint>

struct console_state_t {
    uint32_t pal; // 1 on a PAL console (game_stop restores its output mode)
    // The pad library's buffers, one per port, kept for the life of the program.
    unsigned char* pad_buffer[2];
};
extern console_state_t console;
inline uint32_t& console_pal = console.pal;

// Runs once, before any emulator module starts; returns 0.
int console_init();
// Loads the IOP modules in their order, each failure a fatal error box.
void console_load_modules();
// Resets vector unit 0.
void console_vu0_reset();
// Writes the data cache back to memory.
void console_flush_cache();
