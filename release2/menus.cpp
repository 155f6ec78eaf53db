// The second release's menus and front-end details: the Options screen and
// the in-game menu on region codes, the in-game menu's ten items with "Soft
// Reset" and the picture moved while SELECT is held, the message boxes at
// the top of the picture, 96 credits lines, the frame counter above the
// bottom of the shorter NTSC picture, and the menu pad ready in state 2 too.
#include "core/frame_ring.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/ingame_menu.h"
#include "frontend/menus.h"
#include "frontend/video.h"
#include "platform/pad.h"
#include "release2/release2.h"

void region_step()
{
    uint32_t& automatic = frontend_options.region_auto;
    if (automatic) {
        automatic = 0;
        region_code = 0;
    } else if (region_code == 3) {
        automatic = 1;
    } else {
        region_code = region_code < 2 ? 2 : 3; // Japan -> USA -> Europe; 1 is never chosen
    }
}

const char* region_text()
{
    static const char* const texts[] = {"Region: Japan", "Region: INVALID", "Region: USA", "Region: Europe",
                                        "Region: Auto"};
    return texts[frontend_options.region_auto ? 4 : region_code & 3];
}

namespace {

const char* default_region_text()
{
    static const char* const texts[] = {"Default Region: Japan", "Default Region: INVALID", "Default Region: USA",
                                        "Default Region: Europe"};
    return texts[region_default & 3];
}

// Japan -> USA -> Europe -> Japan.
void default_region_step() { region_default = region_default == 3 ? 0 : region_default < 2 ? 2 : 3; }

constexpr ui_options_regions option_regions = {region_text, default_region_text, region_step, default_region_step};

constexpr ui_ingame_row rows[] = {
    {50, UI_INGAME_RETURN, "Return to Game"},        {73, UI_INGAME_QUICK_SAVE, "Quick Save State"},
    {86, UI_INGAME_QUICK_LOAD, "Quick Load State"},   {99, UI_INGAME_CARD_SAVE, "MC Save State"},
    {112, UI_INGAME_CARD_LOAD, "MC Load State"},      {125, UI_INGAME_FLUSH_SRAM, "MC Flush SRAM"},
    {148, UI_INGAME_RENDERER, nullptr},               {161, UI_INGAME_REGION, nullptr},
    {184, UI_INGAME_SOFT_RESET, "Soft Reset"},        {197, UI_INGAME_MAIN_MENU, "Return to Main Menu"},
};
// The window (73, 30)-(250, 214) with the title band down to 46, the title
// at y 32; message boxes from the top of the picture.
constexpr ui_ingame_layout layout = {30, 46, 214, 32, rows, 1, region_text, region_step};

constexpr int credits_lines = 96;

// SELECT held: the d-pad moves the picture.  Otherwise UP and DOWN move the
// cursor, from the first item to the last and back round.
void move_picture_or_wrap(uint16_t word, uint16_t pressed, uint32_t last)
{
    uint32_t& selected = ui_ingame.selected;
    if (word & ps2pad::select)
        ui_move_screen(word);
    else if (pressed & ps2pad::up)
        selected = selected == 0 ? last : selected - 1;
    else if (pressed & ps2pad::down)
        selected = selected == last ? 0 : selected + 1;
}

} // namespace

void ui_options_screen() { ui_options_run(option_regions); }

void ui_ingame_menu()
{
    // The frame ring is left as it is.
    ui_ingame_run(layout, move_picture_or_wrap);
}

void ui_draw_ingame_menu() { ui_ingame_draw(layout); }

void ui_show_busy_message(const char* text) { ui_ingame_message(layout, text, 63); }

void ui_show_message_wait_x(const char* text) { ui_ingame_message_wait_x(layout, text); }

uint16_t pad_read_menu() { return pad_read_menu_when(pad_state_ready(padGetState(0, 0))); }

void ui_draw_credits_text() { ui_draw_text_lines(ui_main_menu_state.credits, ui_credits_text, credits_lines); }

void frame_vsync_handler() { frame_vsync_present((console_video_mode.ntsc ? 208 : 224) * 16); }
