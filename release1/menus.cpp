// The first release's menus and front-end details: the Options screen with
// the region as PAL, NTSC or AUTO and the default region as PAL or NTSC, the
// in-game menu's eight items that stop at the ends (the frame ring emptied on
// entry), 105 credits lines, the frame counter at y 224 in either output
// mode, and the menu pad ready only in the stable state.
#include "core/frame_ring.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/ingame_menu.h"
#include "frontend/menus.h"
#include "frontend/screen.h"
#include "platform/pad.h"

namespace {

const char* region_text()
{
    if (frontend_options.region_auto)
        return "Region: AUTO";
    return machine_pal ? "Region: PAL" : "Region: NTSC";
}

const char* default_text()
{
    return frontend_options.default_pal ? "Default Region: PAL" : "Default Region: NTSC";
}

// PAL -> NTSC -> AUTO -> PAL.
void step_region()
{
    if (frontend_options.region_auto) {
        frontend_options.region_auto = 0;
        machine_pal = 1;
    } else if (machine_pal) {
        machine_pal = 0;
    } else {
        frontend_options.region_auto = 1;
    }
}

void step_default() { frontend_options.default_pal ^= 1; }

constexpr ui_options_regions regions = {region_text, default_text, step_region, step_default};

constexpr ui_ingame_row rows[] = {
    {61, UI_INGAME_RETURN, "Return to Game"},      {84, UI_INGAME_QUICK_SAVE, "Quick Save State"},
    {97, UI_INGAME_QUICK_LOAD, "Quick Load State"}, {110, UI_INGAME_CARD_SAVE, "MC Save State"},
    {123, UI_INGAME_CARD_LOAD, "MC Load State"},    {136, UI_INGAME_FLUSH_SRAM, "MC Flush SRAM"},
    {159, UI_INGAME_RENDERER, nullptr},             {182, UI_INGAME_MAIN_MENU, "Return to Main Menu"},
};
constexpr ui_ingame_layout layout = {45, 61, 197, 47, rows, 10, nullptr, nullptr};

// UP and DOWN stop at the first and the last item.
void stop_at_ends(uint16_t, uint16_t pressed, uint32_t last)
{
    uint32_t& selected = ui_ingame.selected;
    if (pressed & ps2pad::up && selected > 0)
        --selected;
    else if (pressed & ps2pad::down && selected < last)
        ++selected;
}

} // namespace

void ui_options_screen() { ui_options_run(regions); }

void ui_ingame_menu()
{
    frame_ring_reset();
    ui_ingame_run(layout, stop_at_ends);
}

void ui_draw_ingame_menu() { ui_ingame_draw(layout); }

void ui_show_busy_message(const char* text) { ui_ingame_message(layout, text, 63); }

void ui_show_message_wait_x(const char* text) { ui_ingame_message_wait_x(layout, text); }

uint16_t pad_read_menu() { return pad_read_menu_when(padGetState(0, 0) == PAD_STATE_STABLE); }

void ui_draw_credits_text() { ui_draw_text_lines(ui_main_menu_state.credits, ui_credits_text, UI_CREDITS_LINES); }

void frame_vsync_handler() { frame_vsync_present(224 * 16); }
