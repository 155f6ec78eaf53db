// The Options screen: seven settings, CROSS changing the highlighted one,
// "Reposition Screen" moving the picture while CROSS is held, and the
// options written to the card when TRIANGLE leaves the screen.  The two
// region items are each release's own (ui_options_regions).
#include "frontend/card.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "frontend/text.h"
#include "platform/pad.h"

ui_options_state_t ui_options_state;

namespace {

// Window corners in pixels; the title bar runs from y0 to 106, the body from 106 to y1.
constexpr int x0 = 70, y0 = 90, x1 = 250, y1 = 206;
// Item indices; last_item 6 gives the seven rows 0-6.
constexpr uint32_t last_item = 6, region_item = 0, default_region_item = 1, reposition_item = 5;

gif_packet_buffer* const b = &ui_packet_buffer;

// The word each on/off item toggles (none for the regions and the screen).
uint32_t* item_word(uint32_t item)
{
    frontend_options_t& o = frontend_options;
    // Indexed by item 0-6, so item must not exceed last_item; the null entries are the items CROSS
    // handles by other means.
    uint32_t* const words[] = {nullptr, nullptr, &o.renderer, &o.sound_on, &o.multimode_tv, nullptr,
                               &o.frame_counter};
    return words[item];
}

void draw_options(const ui_options_regions& regions)
{
    ui_options_state_t& s = ui_options_state;
    const frontend_options_t& o = frontend_options;
    const char* const texts[] = {
        regions.region_text(),
        regions.default_text(),
        o.renderer ? "Renderer: Cell" : "Renderer: Line",
        o.sound_on ? "Sound: On" : "Sound: Off",
        o.multimode_tv ? "MultiMode TV: Yes" : "MultiMode TV: No",
        "Reposition Screen",
        o.frame_counter ? "Frame Counter: On" : "Frame Counter: Off",
    };
    s.pulse.advance();
    ui_draw_background();
    ui_draw_menu_scroller();
    // Bars are drawn before the pulse is bounced, as ui_pulse requires.
    gfx_draw_rect(b, ui_px(x0), ui_px(y0), ui_px(x1), ui_px(106), 2, ui_colour::bar);
    gfx_draw_rect(b, ui_px(x0), ui_px(106), ui_px(x1), ui_px(y1), 2, ui_colour::body);
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(92), 4, ui_colour::picture, "Options");
    s.pulse.bounce();
    // Rows are 13 pixels apart from y 110, so item 6 sits at 188, inside the body that ends at
    // 206.
    for (uint32_t i = 0; i <= last_item; ++i)
        text_draw_centred(b, &text_font_small, ui_px(x0), ui_px(x1), ui_px(110 + 13 * static_cast<int>(i)), 4,
                          i == s.cursor ? s.pulse.colour() : ui_colour::item, "%s", texts[i]);
}

} // namespace

void ui_options_run(const ui_options_regions& regions)
{
    ui_options_state_t& s = ui_options_state;
    s.pulse.start();
    ui_upload_menu_pictures();
    ui_animate_window(ui_window_open, x0, y0, x1, y1, true);
    for (;;) {
        // pressed keeps only buttons that were up last frame, so a held button acts once; the raw
        // word is kept for repositioning, which acts every frame CROSS is held.
        const uint16_t word = pad_read_menu(), pressed = word & ~s.previous;
        s.previous = word;
        // While CROSS is held on Reposition Screen, directions move the picture and not the
        // cursor, so the cursor stays until CROSS is released.
        if (s.cursor == reposition_item && word & ps2pad::cross)
            ui_move_screen(word);
        else if (pressed & ps2pad::up && s.cursor > 0)
            --s.cursor;
        else if (pressed & ps2pad::down && s.cursor < last_item)
            ++s.cursor;
        // TRIANGLE is tested before CROSS, so pressing both in one frame leaves without applying
        // CROSS; the options are saved before the closing animation.
        if (pressed & ps2pad::triangle) {
            card_save_options();
            ui_animate_window(ui_window_close, x0, y0, x1, y1, true);
            return;
        }
        if (pressed & ps2pad::cross) {
            if (s.cursor == region_item)
                regions.step_region();
            else if (s.cursor == default_region_item)
                regions.step_default();
            else if (uint32_t* setting = item_word(s.cursor))
                *setting ^= 1;
        }
        // Drawn after the input is handled, so the frame shows this frame's change.
        draw_options(regions);
        ui_present();
    }
}
