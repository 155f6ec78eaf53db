// The first release's in-game menu: eight items that stop at the ends, the
// frame ring emptied on entry.
#include <iterator>

#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/ingame_menu.h"
#include "platform/pad.h"

namespace {

// The rows in selection order: s.selected is an index into this table, and that index is what
// ui_ingame_perform receives; the renderer row carries nullptr where the others carry a fixed
// text.
constexpr ui_ingame_row rows[] = {
    {61, UI_INGAME_RETURN, "Return to Game"},      {84, UI_INGAME_QUICK_SAVE, "Quick Save State"},
    {97, UI_INGAME_QUICK_LOAD, "Quick Load State"}, {110, UI_INGAME_CARD_SAVE, "MC Save State"},
    {123, UI_INGAME_CARD_LOAD, "MC Load State"},    {136, UI_INGAME_FLUSH_SRAM, "MC Flush SRAM"},
    {159, UI_INGAME_RENDERER, nullptr},             {182, UI_INGAME_MAIN_MENU, "Return to Main Menu"},
};
// 7 for eight rows. UP at row 0 and DOWN at row 7 do nothing, so the cursor stops at the ends
// instead of wrapping.
constexpr uint32_t last_item = std::size(rows) - 1;

constexpr ui_ingame_layout layout = {45, 61, 197, 47, rows, 10, nullptr, nullptr};

} // namespace

void ui_ingame_menu()
{
    ui_ingame_state_t& s = ui_ingame;
    frame_ring_reset();
    ui_ingame_enter();
    ui_ingame_animate(layout, ui_window_open);
    for (;;) {
        ui_draw_ingame_menu();
        // pressed keeps only the buttons that are down now but were not down in the previous word.
        // Holding DOWN for several frames therefore moves the cursor by a single row.
        const uint16_t word = pad_read_menu(), pressed = word & ~s.previous;
        if (pressed & ps2pad::up && s.selected > 0)
            --s.selected;
        else if (pressed & ps2pad::down && s.selected < last_item)
            ++s.selected;
        // Stored after the move, so the next frame's pressed is measured against this frame.
        s.previous = word;
        ui_present();
        // The frame is drawn and presented before CROSS is handled. The loop ends only when
        // ui_ingame_perform returns nonzero; otherwise the menu keeps running after the action.
        if (pressed & ps2pad::cross && ui_ingame_perform(layout, s.selected))
            break;
    }
    ui_ingame_leave(layout);
}

void ui_draw_ingame_menu() { ui_ingame_draw(layout); }

void ui_show_busy_message(const char* text) { ui_ingame_message(layout, text, 63); }

void ui_show_message_wait_x(const char* text) { ui_ingame_message_wait_x(layout, text); }
