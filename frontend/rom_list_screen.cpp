// The ROM list screen: ten entries of the start-up listing at a time, moved
// through with the d-pad (held directions repeat, LEFT and RIGHT page by
// ten), CROSS choosing the highlighted cartridge and TRIANGLE going back.
#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "frontend/rom_list.h"
#include "frontend/text.h"
#include "platform/pad.h"

ui_rom_list_screen_t ui_rom_list_screen_state;

namespace {

constexpr int x0 = 20, y0 = 80, x1 = 300, y1 = 216;
constexpr uint32_t rows = 10;

gif_packet_buffer* const b = &ui_packet_buffer;

void draw_list()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    ui_draw_background();
    s.pulse.advance();
    s.pulse.bounce();
    gfx_draw_rect(b, ui_px(x0), ui_px(y0), ui_px(x1), ui_px(y1), 2, ui_colour::body);
    ui_draw_menu_scroller();
    for (uint32_t row = 0; row < rows && s.cursor.first + row < ui_rom_list.count; ++row) {
        const uint32_t entry = s.cursor.first + row;
        // A file name from the CD is drawn as text, never used as a format.
        text_draw(b, &text_font_small, ui_px(26), ui_px(300), ui_px(82 + 13 * static_cast<int>(row)), 4,
                  entry == s.cursor.selected ? s.pulse.colour() : ui_colour::item, "%s", ui_rom_list.table[entry].name);
    }
}

} // namespace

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
    if (c.move(word, ui_rom_list.count, rows))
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
    ui_animate_window(ui_window_open, x0, y0, x1, y1, true);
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
        draw_list();
        ui_present();
    }
    ui_animate_window(ui_window_close, x0, y0, x1, y1, true);
    if (!s.reopen)
        return nullptr;
    ui_animate_window(ui_window_open, 40, 130, 280, 166, true);
    ui_draw_background();
    gfx_draw_rect(b, ui_px(40), ui_px(130), ui_px(280), ui_px(166), 2, ui_colour::body);
    ui_draw_menu_scroller();
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(140), 4, ui_colour::picture, "Loading ROM...");
    ui_present();
    return ui_rom_list.table[s.cursor.selected].path;
}
