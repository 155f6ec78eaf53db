// The in-game menu over the frozen game picture (SELECT during a game), and
// the two message boxes that the memory-card operations draw over it.  The
// pieces here are shared by both releases' menus; each release lays its
// menu out in a ui_ingame_layout and runs its own loop over them.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/screen.h"

// What an item of the menu does.
enum ui_ingame_action : uint32_t {
    UI_INGAME_RETURN,
    UI_INGAME_QUICK_SAVE,
    UI_INGAME_QUICK_LOAD,
    UI_INGAME_CARD_SAVE,
    UI_INGAME_CARD_LOAD,
    UI_INGAME_FLUSH_SRAM,
    UI_INGAME_RENDERER,
    UI_INGAME_REGION,
    UI_INGAME_SOFT_RESET,
    UI_INGAME_MAIN_MENU,
};

struct ui_ingame_row {
    int y;                    // of the text, pixels
    ui_ingame_action action;
    const char* text;         // nullptr: the option's text (renderer, region)
};

// One release's menu: the window (x 73 to 250) from `top` to `bottom` with
// its title band down to `title_bottom`, the title's y, the items, and the
// top of the message boxes.
struct ui_ingame_layout {
    int top, title_bottom, bottom;
    int title_y;
    std::span<const ui_ingame_row> rows;
    int box_top;
    // The region item's text and its step (menus with a Region item).
    const char* (*region_text)();
    void (*step_region)();
};

struct ui_ingame_state_t {
    uint32_t selected;   // back to 0 whenever the menu is left
    uint16_t previous;   // the pad word of the previous frame (the waiting box shares it)
    ui_pulse pulse;      // keeps running across openings
};
extern ui_ingame_state_t ui_ingame;

// Runs the menu until the player leaves it; "Return to Main Menu" ends the
// game (game_running = 0).  The emulation and its sound stand still meanwhile.
void ui_ingame_menu();
// The frozen game picture (uploaded on entry) at depth 1, placed
// for the renderer in use, the VDP's width and its visible lines.
void ui_draw_game_picture();
// The picture, the window, the title and the items.
void ui_draw_ingame_menu();

// ---- The pieces of the menu ----
// How a frame's pad word moves the menu's cursor (or what else it moves):
// `word` the buttons held, `pressed` those newly pressed, `last` the last
// item's index.
using ui_ingame_navigation = void (*)(uint16_t word, uint16_t pressed, uint32_t last);
// The whole menu: entry, the opening window, one frame per pass (draw, read
// the pad, navigate, present, perform the item on a newly pressed CROSS)
// until an item leaves it, then the way out.
void ui_ingame_run(const ui_ingame_layout& layout, ui_ingame_navigation navigate);
// Entry: the menu owns the display, the PCM output pauses (sound on) and the
// picture of the frame-ring slot shown last is uploaded.
void ui_ingame_enter();
// Presents the window animation over the game picture until it has run.
void ui_ingame_animate(const ui_ingame_layout& layout, ui_window_animation animation);
// Draws the picture, the window, the title and the items, the selected one
// pulsing.
void ui_ingame_draw(const ui_ingame_layout& layout);
// Performs the selected item; true when the menu is to be left.
bool ui_ingame_perform(const ui_ingame_layout& layout, uint32_t item);
// The closing animation (and the fade to white once the game has ended),
// the first item selected again, the PCM output resumed, the display given
// back.
void ui_ingame_leave(const ui_ingame_layout& layout);
// The menu under a one-line box with the text centred between x0 and 270,
// presented.
void ui_ingame_message(const ui_ingame_layout& layout, const char* text, int x0);
// The menu under the box until CROSS is newly pressed.
void ui_ingame_message_wait_x(const ui_ingame_layout& layout, const char* text);
