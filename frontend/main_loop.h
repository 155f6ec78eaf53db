// The main loop: the main menu and one game, for ever.  A game is bracketed
// by game_start and game_stop, which switch the sound between the menu music
// and the emulated sound and open and write back the cartridge's SRAM file.
#pragma once

#include <cstdint>

// 1 while a game runs: set by game_start, cleared by the in-game menu's
// "Return to Main Menu".
extern uint32_t game_running;

// The main loop of either release: after_load (when given) runs between the
// loading of the chosen cartridge and the start of its game.
[[noreturn]] void ui_main_loop_run(void (*after_load)());

// Starts the game of the cartridge just loaded; returns 1.
int game_start();
// Ends the game: pauses the sound, writes the SRAM back, empties the frame
// ring, forgets the quick-save slot, restores the console's output mode and
// plays the next tune.
void game_stop();
// The console's power switch (the host's end of a run calls it before the
// process ends): the cartridge's SRAM is written back while its file is
// open.  Shows nothing; the run's exit status, 1 when the SRAM could not be
// written.
int game_power_off();
// The loaded cartridge's names, checksum, region and SRAM on the development
// console (nothing in the program calls it).
void game_print_rom_info();
