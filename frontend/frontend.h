// What the emulator core takes from the console front-end: options, the
// emulated pads, the fatal emulation error and the per-line/per-frame hooks.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Thrown by ui_emulation_error: the recovery point of the main loop catches
// it and returns to the main menu.  Nothing else unwinds the program.
class EmulationError : public std::runtime_error {
public:
    explicit EmulationError(const std::string& message) : std::runtime_error(message) {}
};

// How an error is reported depends on two words:
// - ui_display_ready: console_init sets it once the display and the fonts
//   are up.  Until then nothing can be drawn: ui_emulation_error only throws
//   (what the core's tests and the host runner catch) and ui_show_error
//   prints the message (a fatal one ends the process with status 1).
// - ui_recovery_point_set: ui_main_loop sets it once its catch of
//   EmulationError is in place.  With the display up and no recovery point
//   an emulation error is a fatal box, as a start-up failure is.
extern uint32_t ui_display_ready;
extern uint32_t ui_recovery_point_set;

// Closes the game's SRAM file first (a dead game's SRAM is never written
// back).  Formats the message (cut at 4095 characters); with the display up
// shows it in the box with "Press START to return to the main menu" and
// waits for START, pauses the PCM output when sound is on; then throws
// EmulationError.  Without a recovery point the box is fatal and never goes.
[[noreturn]] void ui_emulation_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports a front-end error in the "Zevo Error" box: a non-fatal one waits for
// START and returns, a fatal one stays on screen for good.
void ui_show_error(const char* message, int fatal);

// The in-game menu's message boxes over its picture: a busy box that returns
// at once, and one that waits until CROSS is newly pressed.
void ui_show_busy_message(const char* text);
void ui_show_message_wait_x(const char* text);

// 1 while the quick-save slot (machine_snapshot) holds a state of this game.
extern uint32_t ui_quick_slot_valid;

// The option words the core reads.
struct frontend_options_t {
    uint32_t region_auto = 1;     // 1: the region follows the cartridge
    uint32_t default_pal = 0;     // the default region's PAL flag
    uint32_t renderer = 0;        // 0 = "Renderer: Line", 1 = "Renderer: Cell"
    uint32_t sound_on = 1;
    uint32_t multimode_tv = 0;
    uint32_t frame_counter = 1;
};
extern frontend_options_t frontend_options;

// The emulated console's region: 1 for PAL timing.
extern uint32_t machine_pal;
// The overseas bit of the version register: 1 from start-up, changed only by
// a snapshot load.
extern uint32_t machine_overseas;

// Two emulated pads of button flags (1 = pressed).  The first release sets
// A, B, C, the directions and Start; the second adds X, Y, Z and Mode.
enum pad_button : int {
    PAD_A, PAD_B, PAD_C, PAD_X, PAD_Y, PAD_Z, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_START, PAD_MODE, PAD_BUTTONS
};
struct pad_state_t {
    uint32_t pad[2][PAD_BUTTONS];
};
extern pad_state_t pad_state;

// 1 while a front-end screen owns the display.
extern uint32_t ui_menu_active;

int console_init();
[[noreturn]] void ui_main_loop();
void frame_render_line(int32_t row);
void frame_finish();
// With MultiMode TV on, switches the console's output to the loaded game's
// region (machine_pal); otherwise nothing.
void console_apply_game_video_mode();
