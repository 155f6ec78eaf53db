// The in-game menu over the frozen game picture (SELECT during a game), and
// the two message boxes that the memory-card operations draw over it.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

inline constexpr uint32_t UI_INGAME_ITEMS = 8;

enum ui_ingame_item : uint32_t {
    UI_INGAME_RETURN,
    UI_INGAME_QUICK_SAVE,
    UI_INGAME_QUICK_LOAD,
    UI_INGAME_CARD_SAVE,
    UI_INGAME_CARD_LOAD,
    UI_INGAME_FLUSH_SRAM,
    UI_INGAME_RENDERER,
    UI_INGAME_MAIN_MENU,
};

struct ui_ingame_state_t {
    uint32_t selected;   // back to 0 whenever the menu is left
    uint16_t previous;   // the pad word of the previous frame (the waiting box shares it)
    ui_pulse pulse;      // keeps running across openings
};
extern ui_ingame_state_t ui_ingame;

// Runs the menu until the player leaves it; item 7 ends the game
// (game_running = 0).  The emulation and its sound stand still meanwhile.
void ui_ingame_menu();
// The frozen game picture (uploaded from frame-ring slot 0) at depth 1, placed
// for the renderer in use, the VDP's width and its visible lines.
void ui_draw_game_picture();
// The picture, the window, the title and the eight items.
void ui_draw_ingame_menu();
