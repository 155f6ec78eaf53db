// What every menu screen shares: presenting a picture, the background, the
// scrolling line at the bottom, the opening and closing animation of a
// window, the fade from white, the menu pad word and the highlight pulse.
//
// A screen is a loop that draws one whole picture per frame into
// ui_packet_buffer and presents it at the next vertical blank.  Positions
// are given in pixels on the 320x240 screen; depth decides what stays in
// front (the greater depth wins), so each layer has its depth:
// background 1, windows 2, texts 4, scroller 5, its edge masks 6, bars
// over scrolling text 7, titles over them 8, the fade 9.
#pragma once

#include <cstdint>

namespace ui_colour {
inline constexpr uint32_t picture = 0x80808080;   // pictures and big-font titles
inline constexpr uint32_t body = 0x56FFAAA6;      // window body (pale blue)
inline constexpr uint32_t bar = 0x56AB726F;       // title and bottom bars (darker blue)
inline constexpr uint32_t item = 0xB4808080;      // items and body text (small font)
} // namespace ui_colour

// The highlight of a selected item: its alpha sweeps 10, 20, ..., 130 -> 122,
// then bounces between 2 and 122 in steps of 8.  A screen advances it once a
// frame, bounces it after the bars are drawn and draws its selection in
// ui_pulse_colour.
struct ui_pulse {
    int32_t value = 0;
    int32_t step = 10;
    void start() { *this = {}; }
    void advance() { value += step; }
    void bounce();
    uint32_t colour() const { return static_cast<uint32_t>(value) << 24 | 0x808080; }
};

// The cursor of a list screen.  A held UP or DOWN moves it at once, then
// three more times 10 frames apart, then every 2 frames until released.
struct ui_list_cursor {
    uint32_t selected;   // the entry
    uint32_t row;        // its row on screen
    uint32_t first;      // the entry shown in the top row
    uint32_t countdown;  // frames until a held direction acts again
    uint32_t repeats;    // moves since the direction was pressed
    // One frame of a list of `count` entries, `rows` on screen: lowers the
    // countdown, then moves by a held DOWN or else UP when it is due; true
    // when the cursor moved.
    bool move(uint16_t word, uint32_t count, uint32_t rows);
    // After each move or page: the countdown to the next.
    void repeat_step();
};

struct ui_screen_state_t {
    uint32_t pad_menu_ready;     // the pad in port 0 was stable at the previous read
    uint16_t menu_pad_word;      // the last word pad_read_menu returned
    uint32_t scroller_position;  // character of the scrolling line drawn first
    int32_t scroller_x = 8;      // its pixel x
    int32_t scroller_counter = 1;
    int32_t open_h, open_v;      // insets of the opening window (v 0: not started)
    int32_t close_h, close_v, close_target_h, close_target_v;
};
extern ui_screen_state_t ui_screen;
inline uint16_t& menu_pad_word = ui_screen.menu_pad_word;
inline uint32_t& ui_scroller_position = ui_screen.scroller_position;

// Characters the scrolling line runs through before it starts over.
inline constexpr uint32_t UI_SCROLLER_LENGTH = 381;

// 12.4 fixed point of a pixel position.
constexpr int ui_px(int pixels) { return pixels * 16; }

// Flushes the picture drawn, waits for the vertical blank, shows it and makes
// the other frame buffer, cleared, the target.
void ui_present();
// The background picture, uploaded by ui_upload_menu_pictures, 1:1 at depth 1.
void ui_draw_background();
// The part (x0, y0)-(x1, y1) of the background picture in its place, at depth z.
void ui_draw_background_part(int x0, int y0, int x1, int y1, uint32_t z);
// The three uploads each menu screen starts with: the background picture,
// the big font's codes 0-127 and the small font.
void ui_upload_menu_pictures();
// Draws the scrolling line (its text from character `position` on) and moves
// it on: one pixel every second frame, a character leaving whole at the left
// edge; position runs 0..length and starts over.
void ui_draw_scroller(uint32_t* position, const char* text, uint32_t length);
// The menus' own scrolling line: ui_draw_scroller on the datafile's text.
void ui_draw_menu_scroller();
// One frame of the opening animation of the window (x0, y0)-(x1, y1): it grows
// from its centre, 7 pixels a side per frame across, then 5 down; 1 once the
// window is whole (the next call starts over).
int ui_window_open(int x0, int y0, int x1, int y1, uint32_t colour);
// One frame of the closing animation: it shrinks 5 pixels a side per frame
// in height, then 7 across; 1 once nothing is left.
int ui_window_close(int x0, int y0, int x1, int y1, uint32_t colour);
// Presents frames of the background, one step of a window animation and,
// with `scroller`, the scrolling line, until the animation has ended.
using ui_window_animation = int (*)(int x0, int y0, int x1, int y1, uint32_t colour);
void ui_animate_window(ui_window_animation animation, int x0, int y0, int x1, int y1, bool scroller,
                       uint32_t colour = ui_colour::body);
// 64 presented frames of the background and scroller under a white veil
// whose alpha falls from 128 to 2.
void ui_fade_from_white();
// The pressed-button word of the pad in port 0 (1 = held; the left stick
// adds directions on an analog pad), or 0 while the pad is not stable.  A pad
// that has just become stable is read one vertical blank later.
uint16_t pad_read_menu();
// The body of pad_read_menu once the pad's state is judged: `ready` tells
// whether the pad in port 0 counts as ready (each release has its rule).
uint16_t pad_read_menu_when(bool ready);

// Moves the display of the output in use one step by the first of LEFT,
// RIGHT, UP, DOWN held in `word`, each offset kept within 0..255 (a move past
// a bound does nothing), then sets the display position again.
void ui_move_screen(uint16_t word);
