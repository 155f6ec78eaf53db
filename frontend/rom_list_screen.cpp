// What the ROM list screens of both releases share: the window, the rows and
// the "Loading ROM..." box.
#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "frontend/text.h"

ui_rom_list_screen_t ui_rom_list_screen_state;

namespace {

gif_packet_buffer* const b = &ui_packet_buffer;

} // namespace

void ui_rom_list_window(ui_window_animation animation)
{
    ui_animate_window(animation, UI_ROM_LIST_X0, UI_ROM_LIST_Y0, UI_ROM_LIST_X1, UI_ROM_LIST_Y1, true);
}

void ui_rom_list_draw_window()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    ui_draw_background();
    s.pulse.advance();
    s.pulse.bounce();
    gfx_draw_rect(b, ui_px(UI_ROM_LIST_X0), ui_px(UI_ROM_LIST_Y0), ui_px(UI_ROM_LIST_X1), ui_px(UI_ROM_LIST_Y1), 2,
                  ui_colour::body);
    ui_draw_menu_scroller();
}

void ui_rom_list_draw_row(uint32_t row, int x, const char* name, bool selected)
{
    // A file name from the CD is drawn as text, never used as a format.
    text_draw(b, &text_font_small, ui_px(x), ui_px(UI_ROM_LIST_X1), ui_px(ui_rom_list_row_y(row)), 4,
              selected ? ui_rom_list_screen_state.pulse.colour() : ui_colour::item, "%s", name);
}

void ui_rom_list_show_loading()
{
    ui_animate_window(ui_window_open, 40, 130, 280, 166, true);
    ui_draw_background();
    gfx_draw_rect(b, ui_px(40), ui_px(130), ui_px(280), ui_px(166), 2, ui_colour::body);
    ui_draw_menu_scroller();
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(140), 4, ui_colour::picture, "Loading ROM...");
    ui_present();
}
