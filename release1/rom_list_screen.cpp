// The ROM list screen: ten entries of the start-up listing at a time, moved
// through with the d-pad (held directions repeat, LEFT and RIGHT page by
// ten), CROSS choosing the highlighted cartridge and TRIANGLE going back.
#include "frontend/menus.h"
#include "frontend/rom_list.h"
#include "platform/pad.h"

int ui_rom_list_input()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    const uint16_t word = s.word = pad_read_menu();
    if (word & ps2pad::cross)
        return 1;
    if (word & ps2pad::triangle)
        return 2;
    ui_list_cursor& c = s.cursor;
    const auto count = static_cast<int64_t>(ui_rom_list.count);
    if (c.move(word, ui_rom_list.count, UI_ROM_LIST_ROWS))
        return 0;
    const bool left = word & ps2pad::left && c.countdown == 0 && c.first >= 11;
    const bool right = !left && word & ps2pad::right && c.countdown == 0 && c.first < count - 16 &&
                       c.selected + 10 < count;
    if (left || right) {
        // A page of ten; the cursor keeps its row.
        c.first = left ? c.first - 10 : c.first + 10;
        c.selected = left ? c.selected - 10 : c.selected + 10;
        c.repeat_step();
        return 0;
    }
    if (!(word & (ps2pad::up | ps2pad::down)))
        c.repeats = 0;
    return 0;
}

const char* ui_rom_list_screen()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    s.pulse.start();
    ui_upload_menu_pictures();
    ui_rom_list_window(ui_window_open);
    for (;;) {
        const int action = ui_rom_list_input();
        if (action == 1 && ui_rom_list.count > 0) {
            s.reopen = 1;
            break;
        }
        if (action == 2) {
            s.reopen = 0;
            break;
        }
        ui_rom_list_draw_window();
        for (uint32_t row = 0; row < UI_ROM_LIST_ROWS && s.cursor.first + row < ui_rom_list.count; ++row) {
            const uint32_t entry = s.cursor.first + row;
            ui_rom_list_draw_row(row, 26, ui_rom_list.table[entry].name, entry == s.cursor.selected);
        }
        ui_present();
    }
    ui_rom_list_window(ui_window_close);
    if (!s.reopen)
        return nullptr;
    ui_rom_list_show_loading();
    return ui_rom_list.table[s.cursor.selected].path;
}
