/*
 * Implements the menu machinery every screen shares, all of it drawing into ui_packet_buffer. The
 * window animations, the scroller and the pad reader keep their progress in ui_screen, and the
 * pulse and list cursor in the caller's objects, so each is meant to be called once per frame.
 * ui_animate_window drives an open or close step function until it reports done, presenting every
 * frame. ui_move_screen edits the console's screen offsets for the video standard in use.
 */
#include "frontend/screen.h"

#include "frontend/datafile.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/gs_regs.h"
#include "platform/pad.h"

ui_screen_state_t ui_screen;

namespace {

// h and v are insets from every side: the rectangle drawn is (x0+h, y0+v)-(x1-h, y1-v).
void draw_inset(int x0, int y0, int x1, int y1, int h, int v, uint32_t colour)
{
    gfx_draw_rect(&ui_packet_buffer, ui_px(x0 + h), ui_px(y0 + v), ui_px(x1 - h), ui_px(y1 - v), 2, colour);
}

void select_background()
{
    gfx_set_texture(&ui_packet_buffer, GS_BACKGROUND, 512, 512, 256, gs::PSMCT32, 0, 0, 0);
}

// A band of the background over (x0, 220)-(x1, 240) whose alpha goes from
// a0 at the left to a1 at the right.
void draw_background_band(int x0, int x1, uint32_t a0, uint32_t a1)
{
    // Grey with the alpha in the top byte; the left vertices take c0 and the right ones c1, so the
    // alpha blends across the band.
    const uint32_t c0 = a0 << 24 | 0x808080, c1 = a1 << 24 | 0x808080;
    gfx_draw_textured_quad(&ui_packet_buffer, ui_px(x0), ui_px(220), ui_px(x0), ui_px(220), c0, ui_px(x1), ui_px(220),
                           ui_px(x1), ui_px(220), c1, ui_px(x0), ui_px(240), ui_px(x0), ui_px(240), c0, ui_px(x1),
                           ui_px(240), ui_px(x1), ui_px(240), c1, 6);
}

} // namespace

void ui_pulse::bounce()
{
    // After the first bounce the step is always plus or minus 8; the starting step of 10 returns
    // only through start().
    if (value < 0) {
        value += 8;
        step = 8;
    } else if (value > 128) {
        value -= 8;
        step = -8;
    }
}

bool ui_list_cursor::move(uint16_t word, uint32_t count, uint32_t rows)
{
    // A move happens only on the frame the countdown reaches 0; a countdown already at 0 acts at
    // once.
    if (countdown > 0)
        --countdown;
    if (countdown != 0)
        return false;
    // DOWN wins when both are held. The row stops at the bottom row while first scrolls: with 10
    // rows, moving from entry 9 to 10 keeps row 9 and makes first 1.
    if (word & ps2pad::down && selected + 1 < count) {
        ++selected;
        if (row < rows - 1)
            ++row;
        if (selected > first + rows - 1)
            ++first;
    } else if (word & ps2pad::up && selected > 0) {
        --selected;
        if (row > 0)
            --row;
        if (selected < first)
            --first;
    } else {
        return false;
    }
    repeat_step();
    return true;
}

void ui_list_cursor::repeat_step()
{
    // The first four moves after repeats was cleared wait 10 frames, later ones 2.
    countdown = repeats < 4 ? 10 : 2;
    ++repeats;
}

void ui_present() { gfx_present_menu_frame(); }

void ui_upload_menu_pictures()
{
    // Without a loaded picture the background is not uploaded, but the fonts still are.
    if (ui_background.loaded)
        gfx_upload_image(&ui_packet_buffer, GS_BACKGROUND, 512, 0, 0, gs::PSMCT32, ui_background.picture->pixels(),
                         320, 240);
    text_upload_font(&ui_packet_buffer, &text_font_big, 128); // codes 0-127
    // 192 rows, the whole of the small font's 192-pixel picture.
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
}

void ui_draw_background() { ui_draw_background_part(0, 0, 320, 240, 1); }

void ui_draw_background_part(int x0, int y0, int x1, int y1, uint32_t z)
{
    select_background();
    gfx_draw_textured_sprite(&ui_packet_buffer, ui_px(x0), ui_px(y0), ui_px(x0), ui_px(y0), ui_px(x1), ui_px(y1),
                             ui_px(x1), ui_px(y1), z, ui_colour::picture);
}

void ui_draw_scroller(uint32_t* position, const char* text, uint32_t length)
{
    ui_screen_state_t& s = ui_screen;
    // The text is drawn as it stands, never as a format, and never past its
    // length: the datafile's line need not end in a zero.
    text_draw(&ui_packet_buffer, &text_font_big, ui_px(s.scroller_x), ui_px(336), ui_px(224), 5, ui_colour::picture,
              "%.*s", static_cast<int>(length + 1 - *position), text + *position);
    // The counter runs 1, 0, then below 0 moves the line and resets to 1, so x falls one pixel
    // every second frame.
    if (--s.scroller_counter < 0) {
        // Once x is below 0 the first character has left, so x restarts at that character's width
        // plus extra_advance and position moves on, wrapping to 0 after length.
        if (--s.scroller_x < 0) {
            const auto c = static_cast<uint8_t>(text[*position]);
            s.scroller_x = static_cast<int32_t>(text_font_big.widths[c] + text_font_big.extra_advance);
            if (++*position > length)
                *position = 0;
        }
        s.scroller_counter = 1;
    }
    // At depth 6 over the scroller: 10-pixel solid edges, then 30-pixel bands whose alpha fades
    // between the edge and the open middle.
    ui_draw_background_part(0, 220, 10, 240, 6);
    ui_draw_background_part(310, 220, 320, 240, 6);
    draw_background_band(10, 40, 0x80, 0);
    draw_background_band(280, 310, 0, 0x80);
}

void ui_draw_menu_scroller() { ui_draw_scroller(&ui_scroller_position, ui_scroller_text, UI_SCROLLER_LENGTH); }

int ui_window_open(int x0, int y0, int x1, int y1, uint32_t colour)
{
    ui_screen_state_t& s = ui_screen;
    // open_v 0 means not started: the first frame is a sliver at the centre. For 70..250 by
    // 90..206, h starts at 89 and falls 7 a frame to 0, then v falls 5 a frame from 57 to 0.
    if (s.open_v == 0) {
        s.open_h = (x1 - x0) / 2 - 1;
        s.open_v = (y1 - y0) / 2 - 1;
        draw_inset(x0, y0, x1, y1, s.open_h, s.open_v, colour);
        return 0;
    }
    if (s.open_h != 0)
        s.open_h = s.open_h > 7 ? s.open_h - 7 : 0;
    else
        s.open_v = s.open_v > 5 ? s.open_v - 5 : 0;
    draw_inset(x0, y0, x1, y1, s.open_h, s.open_v, colour);
    // Ends with open_v 0, so the next call starts a new opening.
    return s.open_v == 0;
}

int ui_window_close(int x0, int y0, int x1, int y1, uint32_t colour)
{
    ui_screen_state_t& s = ui_screen;
    // At rest all four fields are 0, so 0 >= 0 starts a closing; the first frame draws the whole
    // window, and the targets are the insets that leave nothing.
    if (s.close_h >= s.close_target_h) {
        s.close_target_v = (y1 - y0) / 2 - 1;
        s.close_target_h = (x1 - x0) / 2;
        s.close_h = s.close_v = 0;
        draw_inset(x0, y0, x1, y1, 0, 0, colour);
        return 0;
    }
    if (s.close_v < s.close_target_v)
        s.close_v = s.close_v + 5 < s.close_target_v ? s.close_v + 5 : s.close_target_v;
    else
        s.close_h = s.close_h + 7 < s.close_target_h ? s.close_h + 7 : s.close_target_h;
    draw_inset(x0, y0, x1, y1, s.close_h, s.close_v, colour);
    if (s.close_h < s.close_target_h)
        return 0;
    // Clearing the fields puts the animation back at rest for the next window.
    s.close_h = s.close_v = s.close_target_h = s.close_target_v = 0;
    return 1;
}

void ui_animate_window(ui_window_animation animation, int x0, int y0, int x1, int y1, bool scroller, uint32_t colour)
{
    int done;
    // Always presents at least one frame, drawing the background before the step and the scroller
    // after it.
    do {
        ui_draw_background();
        done = animation(x0, y0, x1, y1, colour);
        if (scroller)
            ui_draw_menu_scroller();
        ui_present();
    } while (!done);
}

void ui_fade_from_white()
{
    // The bound 2 ends the loop when a reaches 0; with a bound of 0 the unsigned a would wrap
    // instead of stopping.
    for (uint32_t a = 128; a >= 2; a -= 2) {
        ui_draw_background();
        ui_draw_menu_scroller();
        gfx_draw_rect(&ui_packet_buffer, 0, 0, ui_px(320), ui_px(240), 9, a << 24 | 0xFFFFFF);
        ui_present();
    }
}

uint16_t pad_read_menu_when(bool ready)
{
    ui_screen_state_t& s = ui_screen;
    // Clearing the flag makes the next stable read wait a vertical blank again.
    if (!ready) {
        s.pad_menu_ready = 0;
        return s.menu_pad_word = 0;
    }
    if (!s.pad_menu_ready)
        gfx_wait_vsync(1);
    s.pad_menu_ready = 1;
    alignas(16) unsigned char report[PAD_REPORT_SIZE];
    padRead(0, 0, report);
    // Buttons are active low, so the XOR turns a held button into 1.
    auto word = static_cast<uint16_t>((report[2] << 8 | report[3]) ^ 0xFFFF);
    if (report[1] >> 4 == PAD_KIND_ANALOG) {
        const uint8_t x = report[6], y = report[7];
        // The axes are tested apart, so a diagonal stick adds one vertical and one horizontal
        // direction.
        if (y < 64)
            word |= ps2pad::up;
        else if (y > 192)
            word |= ps2pad::down;
        if (x < 64)
            word |= ps2pad::left;
        else if (x > 192)
            word |= ps2pad::right;
    }
    return s.menu_pad_word = word;
}

void ui_move_screen(uint16_t word)
{
    const bool ntsc = console_video_mode.ntsc != 0;
    console_screen_offsets_t& o = console_screen_offsets;
    // The offsets of the output in use, NTSC or PAL, are the ones moved.
    uint32_t& x = ntsc ? o.ntsc_x : o.pal_x;
    uint32_t& y = ntsc ? o.ntsc_y : o.pal_y;
    if (word & ps2pad::left) {
        if (x > 0)
            --x;
    } else if (word & ps2pad::right) {
        if (x < 255)
            ++x;
    } else if (word & ps2pad::up) {
        if (y > 0)
            --y;
    } else if (word & ps2pad::down) {
        if (y < 255)
            ++y;
    }
    // The display is set on every call, even when no offset changed.
    gfx_set_display(x, y, console_video_mode.width, console_video_mode.height);
}
