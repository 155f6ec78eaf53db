// The first release's in-game menu: eight items that stop at the ends, the
// frame ring emptied on entry.
#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/ingame_menu.h"
#include "platform/pad.h"

namespace {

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

void ui_ingame_menu()
{
    frame_ring_reset();
    ui_ingame_run(layout, stop_at_ends);
}

void ui_draw_ingame_menu() { ui_ingame_draw(layout); }

void ui_show_busy_message(const char* text) { ui_ingame_message(layout, text, 63); }

void ui_show_message_wait_x(const char* text) { ui_ingame_message_wait_x(layout, text); }
