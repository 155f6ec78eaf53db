// The in-game menu's pieces: the frozen game picture, the window and its
// items, the items' actions, entering and leaving, and the message boxes.
#include "frontend/ingame_menu.h"

#include "core/frame_ring.h"
#include "core/machine.h"
#include "core/snapshot.h"
#include "frontend/card.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/main_loop.h"
#include "frontend/text.h"
#include "platform/gs_regs.h"
#include "platform/pad.h"
#include "sound/vkpcm.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

ui_ingame_state_t ui_ingame;

namespace {

constexpr int win_x0 = 73, win_x1 = 250;
constexpr uint32_t window_body = 0x73FFAAA6;
constexpr uint32_t window_bar = 0x73AB726F;
constexpr uint32_t line_renderer = 0;

const char* row_text(const ui_ingame_layout& l, const ui_ingame_row& row)
{
    if (row.text)
        return row.text;
    if (row.action == UI_INGAME_REGION)
        return l.region_text();
    return frontend_options.renderer == line_renderer ? "Renderer: Line" : "Renderer: Cell";
}

} // namespace

void ui_draw_game_picture()
{
    gif_packet_buffer* b = &ui_packet_buffer;
    gfx_set_texture(b, GS_PICTURE, FRAME_PICTURE_WIDTH, FRAME_PICTURE_WIDTH, FRAME_PICTURE_HEIGHT, gs::PSMT8,
                    GS_PICTURE_PALETTE, 0, gs::PSMCT16);
    const int lines = static_cast<int>(vdp_timing.visible_lines);
    const bool wide = vdp_h40();
    const int x0 = wide ? 0 : 32, width = wide ? 320 : 256;
    // The line renderer writes its rows 8 lines down and 16 pixels in (and a
    // 32-cell picture 32 pixels further); the cell renderer from the corner.
    const bool line = frontend_options.renderer == line_renderer;
    const int tx0 = line ? (wide ? 16 : 48) : 0, ty0 = line ? 8 : 0;
    gfx_draw_textured_sprite(b, ui_px(x0), 0, ui_px(tx0), ui_px(ty0), ui_px(x0 + width), ui_px(lines),
                             ui_px(tx0 + width), ui_px(ty0 + lines), 1, ui_colour::picture);
}

void ui_ingame_enter()
{
    ui_menu_active = 1;
    if (frontend_options.sound_on)
        vkpcm_pause();
    // The picture last shown (after a reset of the ring, slot 0).
    const int slot = frame_ring.display_index;
    gfx_upload_image(&ui_packet_buffer, GS_PICTURE, FRAME_PICTURE_WIDTH, 0, 0, gs::PSMT8, frame_ring.pixels[slot],
                     FRAME_PICTURE_WIDTH, FRAME_PICTURE_HEIGHT);
    gfx_upload_image(&ui_packet_buffer, GS_PICTURE_PALETTE, 256, 0, 0, gs::PSMCT16, frame_ring.palettes[slot], 256,
                     1);
}

void ui_ingame_animate(const ui_ingame_layout& l, ui_window_animation animation)
{
    int done;
    do {
        ui_draw_game_picture();
        done = animation(win_x0, l.top, win_x1, l.bottom, window_body);
        ui_present();
    } while (!done);
}

void ui_ingame_draw(const ui_ingame_layout& l)
{
    gif_packet_buffer* b = &ui_packet_buffer;
    ui_ingame_state_t& s = ui_ingame;
    ui_draw_game_picture();
    gfx_draw_rect(b, ui_px(win_x0), ui_px(l.top), ui_px(win_x1), ui_px(l.title_bottom), 2, window_bar);
    gfx_draw_rect(b, ui_px(win_x0), ui_px(l.title_bottom), ui_px(win_x1), ui_px(l.bottom), 2, window_body);
    text_draw_centred(b, &text_font_big, 0, ui_px(320), ui_px(l.title_y), 4, ui_colour::picture, "In-game Menu");
    s.pulse.advance();
    s.pulse.bounce();
    for (uint32_t i = 0; i < l.rows.size(); ++i)
        text_draw_centred(b, &text_font_small, ui_px(20), ui_px(300), ui_px(l.rows[i].y), 4,
                          i == s.selected ? s.pulse.colour() : ui_colour::item, "%s", row_text(l, l.rows[i]));
}

bool ui_ingame_perform(const ui_ingame_layout& l, uint32_t item)
{
    bool leave = true;
    switch (l.rows[item].action) {
    case UI_INGAME_QUICK_SAVE:
        snapshot_save();
        ui_quick_slot_valid = 1;
        break;
    case UI_INGAME_QUICK_LOAD:
        if (ui_quick_slot_valid)
            snapshot_load();
        else
            ui_show_error("No state in buffer.", 0);
        break;
    case UI_INGAME_CARD_SAVE: card_save_state(); break;
    case UI_INGAME_CARD_LOAD: card_load_state(); break;
    case UI_INGAME_FLUSH_SRAM: card_flush_sram(); break;
    case UI_INGAME_RENDERER: frontend_options.renderer ^= 1; leave = false; break;
    case UI_INGAME_REGION: l.step_region(); leave = false; break;
    // The same cartridge starts over; its SRAM stays as it is in memory.
    case UI_INGAME_SOFT_RESET: machine_reset(); break;
    case UI_INGAME_MAIN_MENU: game_running = 0; break;
    case UI_INGAME_RETURN: break;
    }
    // An error box that the item opened ("No state in buffer.", the SRAM
    // flush's) gave the display back when it closed: the menu still owns it
    // until it is left.
    ui_menu_active = 1;
    return leave;
}

void ui_ingame_leave(const ui_ingame_layout& l)
{
    ui_ingame_animate(l, ui_window_close);
    if (!game_running) {
        for (uint32_t a = 0; a <= 128; a += 2) {
            ui_draw_game_picture();
            gfx_draw_rect(&ui_packet_buffer, 0, 0, ui_px(320), ui_px(240), 9, a << 24 | 0xFFFFFF);
            ui_present();
        }
    }
    ui_ingame.selected = 0;
    if (frontend_options.sound_on)
        vkpcm_play();
    ui_menu_active = 0;
}

void ui_ingame_run(const ui_ingame_layout& l, ui_ingame_navigation navigate)
{
    ui_ingame_state_t& s = ui_ingame;
    ui_ingame_enter();
    ui_ingame_animate(l, ui_window_open);
    for (;;) {
        ui_ingame_draw(l);
        const uint16_t word = pad_read_menu(), pressed = word & ~s.previous;
        navigate(word, pressed, static_cast<uint32_t>(l.rows.size() - 1));
        s.previous = word;
        // The frame is presented before the item is performed: the boxes of
        // the card operations draw the menu themselves and present it, and
        // the error boxes draw a screen of their own, so an item performed
        // first would put this frame's menu into the same packet as the
        // box's first frame (the menu twice, or the menu's window and items
        // over the error box).
        ui_present();
        if (pressed & ps2pad::cross && ui_ingame_perform(l, s.selected))
            break;
    }
    ui_ingame_leave(l);
}

void ui_ingame_message(const ui_ingame_layout& l, const char* text, int x0)
{
    gif_packet_buffer* b = &ui_packet_buffer;
    const int top = l.box_top;
    ui_ingame_draw(l);
    gfx_draw_rect(b, ui_px(53), ui_px(top), ui_px(270), ui_px(top + 25), 2, window_body);
    gfx_draw_outline(b, ui_px(52), ui_px(top - 1), ui_px(270), ui_px(top + 25), 3, window_bar);
    text_draw_centred(b, &text_font_small, ui_px(x0), ui_px(270), ui_px(top + 4), 4, ui_colour::item, "%s", text);
    ui_present();
}

void ui_ingame_message_wait_x(const ui_ingame_layout& l, const char* text)
{
    ui_ingame_state_t& s = ui_ingame;
    for (;;) {
        ui_ingame_message(l, text, 53);
        const uint16_t word = pad_read_menu(), pressed = word & ~s.previous;
        s.previous = word;
        if (pressed & ps2pad::cross)
            return;
    }
}
