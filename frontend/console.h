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
// The steps of start-up that both releases take, in this order:
// - the IOP rebooted, the datafile's expected count of zero bytes set, and
//   the display up in the output mode of the console's region (console_pal
//   set); returns console_region's answer;
// - the IOP modules (console_load_modules), the pads, the datafile checked,
//   the card and CD/DVD clients bound, the menu pictures and texts loaded.
// What is left to each release's console_init: its default region and the
// first listing of the ROM folder.
int console_start_display(uint32_t expected_zeros);
void console_start_services();
// The nine modules in load order, each failure a fatal error box; after_each
// (when given) runs after every load attempt, a failed one included.
void console_load_module_list(void (*after_each)());
// Resets vector unit 0.
void console_vu0_reset();
// Writes the data cache back to memory.
void console_flush_cache();
