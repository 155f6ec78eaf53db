// The main menu with its four items, and the two windows of scrolling text
// it leads to: the credits and, once per power-on, the disclaimer.
#include <iterator>

#include "frontend/datafile.h"
#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "frontend/text.h"
#include "platform/pad.h"

ui_main_menu_state_t ui_main_menu_state;

namespace {

// Screen rectangles of the main menu window and of the credits and disclaimer window; every
// coordinate is passed through ui_px before drawing.
constexpr int menu_x0 = 86, menu_y0 = 110, menu_x1 = 234, menu_y1 = 186;
constexpr int text_x0 = 20, text_y0 = 80, text_x1 = 300, text_y1 = 216;

struct menu_item {
    int y;
    const char* text;
};
// The list order is the order of the switch in ui_main_menu: index 3, Credits, is reached through
// its default case.
constexpr menu_item menu_items[] = {{130, "Rom List"}, {143, "Options"}, {156, "Memory Card"}, {169, "Credits"}};
// 3, so UP at the first item and DOWN at the last do nothing.
constexpr uint32_t last_item = std::size(menu_items) - 1;

gif_packet_buffer* const b = &ui_packet_buffer;

void draw_main_menu()
{
    ui_main_menu_state_t& m = ui_main_menu_state;
    ui_draw_background();
    m.pulse.advance();
    ui_draw_menu_scroller();
    // A bar from the window top to y 126 sits behind the "Main Menu" title, and the body runs from
    // there to the window bottom.
    gfx_draw_rect(b, ui_px(menu_x0), ui_px(menu_y0), ui_px(menu_x1), ui_px(126), 2, ui_colour::bar);
    gfx_draw_rect(b, ui_px(menu_x0), ui_px(126), ui_px(menu_x1), ui_px(menu_y1), 2, ui_colour::body);
    m.pulse.bounce();
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(112), 4, ui_colour::picture, "Main Menu");
    for (uint32_t i = 0; i <= last_item; ++i)
        text_draw_centred(b, &text_font_small, ui_px(20), ui_px(300), ui_px(menu_items[i].y), 4,
                          i == m.selected ? m.pulse.colour() : ui_colour::item, "%s", menu_items[i].text);
}

// A frame of the credits or disclaimer window without its text: the bars
// hide the lines that scroll under them.
void draw_text_window(const char* title)
{
    for (const int y : {text_y0, 200}) {
        const int y1 = y + 16;
        ui_draw_background_part(text_x0, y, text_x1, y1, 6);
        gfx_draw_rect(b, ui_px(text_x0), ui_px(y), ui_px(text_x1), ui_px(y1), 7, ui_colour::bar);
    }
    gfx_draw_rect(b, ui_px(text_x0), ui_px(96), ui_px(text_x1), ui_px(200), 2, ui_colour::body);
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(82), 8, ui_colour::picture, "%s", title);
}

} // namespace

// offset falls by one every third frame, as counter counts 2, 1, 0. When offset drops below 1, it
// goes back to 12, the line spacing, and top_line advances, so the text keeps moving smoothly.
// With 38 lines, top_line goes from 37 back to 0.
void ui_draw_text_lines(ui_text_scroll& s, const char* records, int lines)
{
    for (int i = 0; i < 10; ++i) {
        const int line = s.top_line + i;
        // Rows past the last line are left empty, so the end of the text scrolls up into blank
        // space.
        if (line < lines)
            // A record is drawn as text, never past its 40 bytes.
            text_draw_centred(b, &text_font_small, ui_px(text_x0), ui_px(text_x1),
                              ui_px(s.base_y + s.offset + 12 * i), 4, ui_colour::item, "%.*s", UI_TEXT_RECORD,
                              records + line * UI_TEXT_RECORD);
    }
    if (--s.counter < 0) {
        if (--s.offset < 1) {
            s.offset = 12;
            if (++s.top_line > lines - 1)
                s.top_line = 0;
        }
        s.counter = 2;
    }
}

void ui_main_menu_open() { ui_animate_window(ui_window_open, menu_x0, menu_y0, menu_x1, menu_y1, true); }
void ui_main_menu_close() { ui_animate_window(ui_window_close, menu_x0, menu_y0, menu_x1, menu_y1, true); }

const char* ui_main_menu()
{
    ui_main_menu_state_t& m = ui_main_menu_state;
    m.pulse.start();
    ui_upload_menu_pictures();
    ui_fade_from_white();
    // Cleared only after the disclaimer screen returns, so it appears once per power-on.
    if (m.disclaimer_pending) {
        ui_disclaimer_screen();
        m.disclaimer_pending = 0;
    }
    // When a ROM was chosen last time, the list opens at once. If it is left with TRIANGLE
    // (nullptr), the main menu opens as usual.
    if (ui_rom_list_reopen)
        if (const char* path = ui_rom_list_screen())
            return path;
    ui_main_menu_open();
    for (;;) {
        // Only buttons newly pressed since the last frame move the cursor or act.
        const uint16_t word = pad_read_menu(), pressed = word & ~m.previous;
        if (pressed & ps2pad::up && m.selected > 0)
            --m.selected;
        else if (pressed & ps2pad::down && m.selected < last_item)
            ++m.selected;
        m.previous = word;
        // The menu window closes before each sub-screen and opens again after it. A path chosen
        // from the ROM list returns without reopening the window.
        if (pressed & ps2pad::cross) {
            ui_main_menu_close();
            switch (m.selected) {
            case 0:
                if (const char* path = ui_rom_list_screen())
                    return path;
                break;
            case 1: ui_options_screen(); break;
            case 2: ui_card_browser(); break;
            default: ui_credits_screen(); break;
            }
            ui_main_menu_open();
        }
        // Drawn after the input is handled, so a cursor move shows in the same frame.
        draw_main_menu();
        ui_present();
    }
}

void ui_credits_screen()
{
    ui_animate_window(ui_window_open, text_x0, text_y0, text_x1, text_y1, true);
    // TRIANGLE is tested while held, not as a new press, at the start of each frame.
    while (!(pad_read_menu() & ps2pad::triangle)) {
        ui_draw_background();
        ui_draw_menu_scroller();
        draw_text_window("Credits");
        ui_draw_credits_text();
        ui_present();
    }
    ui_animate_window(ui_window_close, text_x0, text_y0, text_x1, text_y1, true);
}

void ui_disclaimer_screen()
{
    ui_animate_window(ui_window_open, text_x0, text_y0, text_x1, text_y1, false);
    for (;;) {
        const uint16_t word = pad_read_menu();
        ui_draw_background();
        draw_text_window("Disclaimer");
        const uint32_t reached = ui_draw_disclaimer_text();
        if (reached)
            text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(202), 8, ui_colour::picture,
                              "Press X to Continue");
        ui_present();
        // The pad word is read at the top of the frame. CROSS counts only once `reached` is set,
        // and holding it down is enough.
        if (reached && word & ps2pad::cross)
            break;
    }
    ui_animate_window(ui_window_close, text_x0, text_y0, text_x1, text_y1, false);
}

uint32_t ui_draw_disclaimer_text()
{
    ui_text_scroll& s = ui_main_menu_state.disclaimer;
    ui_draw_text_lines(s, ui_disclaimer_text, UI_DISCLAIMER_LINES);
    // Once set, reached stays 1, even after top_line wraps back to 0.
    if (s.top_line >= 29)
        s.reached = 1;
    return s.reached;
}
