// The menu screens outside a game: the main menu with the credits and the
// disclaimer, the ROM list, the Options screen and the memory-card browser.
// Each runs with ui_menu_active set, reads the pad in port 0 and draws
// through the shared screen framework (frontend/screen.h).
#pragma once

#include <cstdint>

#include "frontend/screen.h"
#include "platform/memcard.h"

// ---- Main menu, credits and disclaimer ----
struct ui_text_scroll {
    int32_t base_y = 80;
    int32_t offset = 12;
    int32_t top_line = 0;
    int32_t counter = 2;
    uint32_t reached = 0;    // the disclaimer: enough of it has passed
};

struct ui_main_menu_state_t {
    uint32_t selected;                  // item, kept between visits
    uint16_t previous;                  // the pad word of the previous frame
    uint32_t disclaimer_pending = 1;    // once per power-on
    ui_pulse pulse;
    ui_text_scroll credits;
    ui_text_scroll disclaimer;
};
extern ui_main_menu_state_t ui_main_menu_state;
inline uint32_t& ui_disclaimer_pending = ui_main_menu_state.disclaimer_pending;

inline constexpr int UI_CREDITS_LINES = 105;
inline constexpr int UI_DISCLAIMER_LINES = 38;
inline constexpr int UI_TEXT_RECORD = 40;   // bytes of a line of the credits and the disclaimer

// Runs the main menu (fade, the disclaimer once per power-on, the ROM list
// again when a ROM was chosen last time) until a cartridge is chosen; returns
// the chosen entry's path below "cdfs:".
const char* ui_main_menu();
void ui_main_menu_open();
void ui_main_menu_close();
void ui_credits_screen();
void ui_disclaimer_screen();
// Draw ten lines of the text and move it up; the disclaimer's returns 1 once
// 29 of its lines have passed.
void ui_draw_credits_text();
uint32_t ui_draw_disclaimer_text();
// Ten lines of a text of `lines` 40-byte records, moved up one pixel every
// third frame; the text starts over once its last line has passed.
void ui_draw_text_lines(ui_text_scroll& s, const char* records, int lines);

// ---- ROM list ----
struct ui_rom_list_screen_t {
    ui_list_cursor cursor;   // into ui_rom_list, ten rows
    uint16_t word;           // the pad word of this frame
    uint16_t previous;       // and of the frame before (the second release acts on newly pressed buttons)
    uint32_t reopen;         // a ROM was chosen: the main menu opens the list at once
    ui_pulse pulse;
};
extern ui_rom_list_screen_t ui_rom_list_screen_state;
inline uint32_t& ui_rom_list_reopen = ui_rom_list_screen_state.reopen;

// The chosen entry's path, or nullptr when the list is left with TRIANGLE.
const char* ui_rom_list_screen();
// One frame of the list's input: 0 (the cursor may have moved), 1 (CROSS
// held: choose), 2 (TRIANGLE held: leave).
int ui_rom_list_input();

// What the list screens of both releases share.  The window (20, 80)-(300,
// 216) shows ten rows of the small font, row k at y 82 + 13k, clipped at its
// right edge.
inline constexpr int UI_ROM_LIST_X0 = 20, UI_ROM_LIST_Y0 = 80, UI_ROM_LIST_X1 = 300, UI_ROM_LIST_Y1 = 216;
inline constexpr uint32_t UI_ROM_LIST_ROWS = 10;
constexpr int ui_rom_list_row_y(uint32_t row) { return 82 + 13 * static_cast<int>(row); }
// The window's opening or closing animation, with the scroller.
void ui_rom_list_window(ui_window_animation animation);
// One frame's background, highlight pulse step, window body and scroller.
void ui_rom_list_draw_window();
// A row's text from x, in the pulse colour when selected.
void ui_rom_list_draw_row(uint32_t row, int x, const char* name, bool selected);
// The small box with "Loading ROM...", left on screen while the image loads.
void ui_rom_list_show_loading();

// ---- Options ----
struct ui_options_state_t {
    uint32_t cursor;         // item 0-6, kept between visits
    uint16_t previous;
    ui_pulse pulse;
};
extern ui_options_state_t ui_options_state;

void ui_options_screen();

// The two region items of the Options screen (items 0 and 1): their texts
// and what CROSS does on each.
struct ui_options_regions {
    const char* (*region_text)();
    const char* (*default_text)();
    void (*step_region)();
    void (*step_default)();
};
// The Options screen with a release's region items: runs until TRIANGLE
// saves the options and closes it.
void ui_options_run(const ui_options_regions& regions);

// ---- Memory-card browser ----
// One listed file of the card's save folder.
struct card_file_entry {
    char name[52];        // "(SR) " and the game name for SRAM, the game name for a state
    char path[64];        // "mc0:/zevo/" and the file's name
    uint32_t size;        // KB, rounded down
    uint32_t type;        // card_file_type
};
static_assert(sizeof(card_file_entry) == 124);
enum card_file_type : uint32_t { CARD_FILE_OTHER, CARD_FILE_STATE, CARD_FILE_SRAM };

inline constexpr int UI_CARD_FILES = 256;

struct ui_card_browser_state_t {
    card_file_entry files[UI_CARD_FILES];
    mc_dir_entry listing[UI_CARD_FILES];   // the card's listing, as its client writes it
    uint32_t count;          // files listed
    ui_list_cursor cursor;   // eight rows
    uint32_t usage;          // KB the listed files take
    int32_t free;            // KB free on the card
    uint16_t previous;           // pad word of the list's previous frame
    uint16_t question_previous;  // and of the delete question's
    ui_pulse pulse;
};
extern ui_card_browser_state_t ui_card_browser_state;

// Runs the browser until TRIANGLE (or a card failure) ends the visit.
void ui_card_browser();
// Lists the save folder into the table: 0, or -1 after a message that the
// card or the folder could not be read.
int ui_card_read_list();
// One frame of "Reading Memory Card...", then ui_card_read_list.
int ui_card_reload();
// The columns, bars and fixed texts of the browser's window.
void ui_card_draw_frame();
// The eight rows of the list from its first shown file, the selected one pulsing.
void ui_card_draw_rows();
// One frame of the text with "Press X to continue", then waits for CROSS.
void ui_card_message(const char* text);
// Asks whether to delete the file; 0 or more to go on browsing, below 0 when
// the list could not be read again after a deletion.
int ui_card_confirm_delete(const char* path, const char* name);
// One frame of the list's input: 0, 1 (CROSS newly pressed), 2 (TRIANGLE
// newly pressed).
int ui_card_browser_input();
