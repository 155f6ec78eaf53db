// What every menu screen shares: the highlight pulse, the window animations,
// the fade, the menu pad word with its readiness wait and stick thresholds,
// the scrolling line and the screen repositioning with its bounds.
#include "screens_support.h"

#include "frontend/video.h"
#include "platform/gs_regs.h"

using namespace screens_test;

namespace {

// Adds nothing to ScreenTest; each test calls start() with its pad script before using the menu
// code.
class Framework : public ScreenTest {};

// The expected list traces the pulse: it climbs by 10 from 0 to 120, then moves by 8 between 122
// and 2, staying at 2 for two calls where it turns back up.
TEST_F(Framework, PulseSweepsUpThenBouncesBetween2And122)
{
    ui_pulse p;
    std::vector<int32_t> values;
    for (int i = 0; i < 40; ++i) {
        p.advance();
        p.bounce();
        values.push_back(p.value);
    }
    const std::vector<int32_t> expected = {10,  20,  30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 122, 114,
                                           106, 98,  90, 82, 74, 66, 58, 50, 42, 34,  26,  18,  10,  2,
                                           2,   10,  18, 26, 34, 42, 50, 58, 66, 74,  82,  90};
    EXPECT_EQ(values, expected);
    // After the 40 calls the value is 90; the colour is checked against that state.
    EXPECT_EQ(p.colour(), 0x5A808080u);
    // start() restores the opening climb (value 0, step 10), so the next sweep begins at 10 again.
    p.start();
    EXPECT_EQ(p.value, 0);
    EXPECT_EQ(p.step, 10);
}

// Rectangles are {x0, y0, x1, y1, colour}. Open starts from the centre of 20..300 by 80..216. The
// width spreads 7 a side from 159 to 20 in 20 calls, reaching full width at index 20. The height
// then spreads 5 a side from 147 to 80 in 14 more calls, for 35 in all.
TEST_F(Framework, WindowOpensAndClosesIn35Calls)
{
    start("");
    struct Case {
        ui_window_animation animation;
        rect first, last; // pixel rectangles of the first and last call
    };
    const Case cases[] = {
        {ui_window_open, {159, 147, 161, 149, 0}, {20, 80, 300, 216, 0}},
        {ui_window_close, {20, 80, 300, 216, 0}, {160, 147, 160, 149, 0}},
    };
    for (const Case& c : cases) {
        // The second round shows that a call after `done` starts a new animation rather than
        // returning done at once.
        for (int round = 0; round < 2; ++round) { // a finished animation starts over
            std::vector<rect> drawn;
            int calls = 0, done = 0;
            // The 100-call cap keeps an animation that never reports done from hanging the test.
            while (!done && calls < 100) {
                done = c.animation(20, 80, 300, 216, 0x56FFAAA6);
                ++calls;
                const auto r = rects_in(ui_packet_buffer);
                // Exactly one rectangle per call requires the buffer to be sent after each call,
                // as the loop does below.
                ASSERT_EQ(r.size(), 1u);
                EXPECT_EQ(r[0].colour, 0x56FFAAA6u);
                drawn.push_back(pixels(r[0]));
                // The colour is cleared so the rectangle comparisons test position only.
                drawn.back().colour = 0;
                send_menu_packets();
            }
            EXPECT_EQ(calls, 35);
            EXPECT_EQ(drawn.front(), c.first);
            EXPECT_EQ(drawn.back(), c.last);
            if (c.animation == ui_window_open) {
                EXPECT_EQ(drawn[20], (rect{20, 147, 300, 149, 0})) << "width first, 7 a side per call";
            } else {
                EXPECT_EQ(drawn[14], (rect{20, 147, 300, 149, 0})) << "height first, 5 a side per call";
            }
        }
    }
}

// The fade takes one presented frame per blank, 64 in all.
TEST_F(Framework, FadeFromWhitePresents64FramesEndingAlmostClear)
{
    start("");
    ui_upload_menu_pictures();
    const uint64_t before = blanks();
    ui_fade_from_white();
    EXPECT_EQ(blanks() - before, 64u);
    // The last veil has alpha 2: the background shows through, lifted by a
    // sixty-fourth of the way to white.
    const uint8_t* bg = ui_background.picture->pixels() + (120 * 320 + 160) * 4;
    // The display word holds red, green and blue in its low three bytes, in the same order as the
    // picture's bytes.
    const uint32_t shown = gs_read_display().at(160, 120);
    for (int c = 0; c < 3; ++c) {
        // An alpha of 2 out of the GS's 128 for opaque blends 2/128 of white over the background.
        // With a channel of 64 that gives 64 + 191*2/128 = 66 in integer arithmetic. The tolerance
        // of 1 allows for the hardware's rounding.
        const int expected = bg[c] + (255 - bg[c]) * 2 / 128;
        EXPECT_NEAR(static_cast<int>((shown >> (8 * c)) & 0xFF), expected, 1) << "channel " << c;
    }
}

TEST_F(Framework, MenuPadWordWaitsOneBlankForANewlyStablePad)
{
    // Still being found until blank 5, CROSS held throughout.
    start("0-4:STATE=2,0-:CROSS");
    // STATE=2 on blanks 0-4 keeps the pad not ready, so the read returns 0 without waiting for a
    // blank.
    EXPECT_EQ(pad_read_menu(), 0u);
    EXPECT_EQ(blanks(), 0u) << "no wait for a pad that is not ready";
    gfx_wait_vsync(5);
    const uint64_t stable_at = blanks();
    EXPECT_EQ(pad_read_menu(), ps2pad::cross);
    // The one-blank wait happens only on the first read after the pad becomes stable; the next
    // read costs no blank.
    EXPECT_EQ(blanks(), stable_at + 1) << "the first word comes one blank late";
    EXPECT_EQ(pad_read_menu(), ps2pad::cross) << "a held button reads on every call";
    EXPECT_EQ(blanks(), stable_at + 1);
    EXPECT_EQ(menu_pad_word, ps2pad::cross);
}

TEST_F(Framework, LeftStickAddsDirectionsOnlyOnAnAnalogPad)
{
    struct Case {
        const char* items;
        uint16_t word;
    };
    // On LY the thresholds are ≤63 for up and ≥193 for down, with 64..192 neutral; LX works the
    // same way. The right stick and a digital pad add nothing. Stick and buttons are OR-ed, so
    // LX=255 with LEFT gives both left and right.
    const Case cases[] = {
        {"ANALOG+LY=63", ps2pad::up},       {"ANALOG+LY=64", 0},
        {"ANALOG+LY=192", 0},               {"ANALOG+LY=193", ps2pad::down},
        {"ANALOG+LX=63", ps2pad::left},     {"ANALOG+LX=193", ps2pad::right},
        {"ANALOG+LX=0+LY=255", ps2pad::left | ps2pad::down},
        {"ANALOG+LX=255+LEFT", ps2pad::left | ps2pad::right},
        {"ANALOG+RY=0+RX=0", 0},            {"DIGITAL+LY=0+LX=0", 0},
        {"ANALOG+LY=128+TRIANGLE+SELECT", ps2pad::triangle | ps2pad::select},
    };
    for (const Case& c : cases) {
        start(std::string("0-:") + c.items);
        EXPECT_EQ(pad_read_menu(), c.word) << c.items;
    }
}

TEST_F(Framework, ScrollerMovesOnePixelEverySecondFrameAndDrawsItsTextAsText)
{
    start("");
    // Text from outside the program: drawn glyph by glyph, never as a format.
    put_text(ui_scroller_text, sizeof ui_scroller_text, "%s%n%x 100% sure");
    const auto glyphs_drawn = [] {
        size_t n = 0;
        for (const sprite& s : sprites_in(ui_packet_buffer))
            n += s.y0 == ui_px(224);
        return n;
    };
    ui_draw_menu_scroller();
    EXPECT_EQ(glyphs_drawn(), std::strlen("%s%n%x 100% sure"));
    send_menu_packets();

    const int first_width = text_font_big.widths['%'];
    std::vector<std::pair<int32_t, uint32_t>> seen; // (x, position) after each frame
    // The first 9 pixels take 18 frames; carrying the first glyph's width past the edge takes
    // 2*(width+1) more.
    for (int frame = 0; frame < 2 * 9 + 2 * (first_width + 1); ++frame) {
        ui_draw_menu_scroller();
        send_menu_packets();
        seen.emplace_back(ui_screen.scroller_x, ui_scroller_position);
    }
    // After the first call (x 8, counter 0): x 7 at the 2nd call, 0 at the
    // 16th; the 18th passes the edge, and the next character starts at the
    // width of the one that left.
    EXPECT_EQ(seen[0], (std::pair<int32_t, uint32_t>{7, 0}));
    EXPECT_EQ(seen[14], (std::pair<int32_t, uint32_t>{0, 0}));
    EXPECT_EQ(seen[16], (std::pair<int32_t, uint32_t>{first_width, 1}));

    // The position runs through the whole length and starts over.
    ui_screen.scroller_x = 0;
    ui_screen.scroller_counter = 0;
    ui_scroller_position = UI_SCROLLER_LENGTH;
    ui_draw_menu_scroller();
    EXPECT_EQ(ui_scroller_position, 0u);
    send_menu_packets();
}

TEST_F(Framework, ScreenMovesWithinItsBoundsOnTheOutputInUse)
{
    struct Case {
        bool ntsc;
        uint32_t x, y;
        uint16_t word;
        uint32_t x_after, y_after;
    };
    using namespace ps2pad;
    // On NTSC, a horizontal and a vertical direction together move only x. Both outputs clamp at 0
    // and 255 on each axis.
    const Case cases[] = {
        {true, 80, 26, left, 79, 26},         {true, 80, 26, left | up, 79, 26},
        {true, 80, 26, right | down, 81, 26}, {true, 80, 26, down, 80, 27},
        {true, 0, 26, left, 0, 26},           {true, 255, 26, right, 255, 26},
        {true, 80, 0, up, 80, 0},             {true, 80, 255, down, 80, 255},
        {false, 80, 40, up, 80, 39},          {false, 0, 0, left | up, 0, 0},
        {false, 80, 40, 0, 80, 40},
    };
    for (const Case& c : cases) {
        start("");
        if (c.ntsc) {
            console_screen_offsets.ntsc_x = c.x;
            console_screen_offsets.ntsc_y = c.y;
            console_set_ntsc_mode();
        } else {
            console_screen_offsets.pal_x = c.x;
            console_screen_offsets.pal_y = c.y;
            console_set_pal_mode();
        }
        // A snapshot taken before the move, so the check below can see that the other output's
        // offsets stay unchanged.
        const console_screen_offsets_t other = console_screen_offsets;
        ui_move_screen(c.word);
        const uint32_t x = c.ntsc ? console_screen_offsets.ntsc_x : console_screen_offsets.pal_x;
        const uint32_t y = c.ntsc ? console_screen_offsets.ntsc_y : console_screen_offsets.pal_y;
        EXPECT_EQ(x, c.x_after) << c.ntsc << " " << c.x << "," << c.y << " " << c.word;
        EXPECT_EQ(y, c.y_after) << c.ntsc << " " << c.x << "," << c.y << " " << c.word;
        EXPECT_EQ(c.ntsc ? console_screen_offsets.pal_x : console_screen_offsets.ntsc_x,
                  c.ntsc ? other.pal_x : other.ntsc_x) << "the other output's pair stays";
        // In DISPLAY1, DX (bits 0-11) is the offset times 8 and DY (bits 12-22) is the offset
        // itself. DH (bits 44-54) is the height minus one: 239 for NTSC and 255 for PAL.
        const uint64_t display = gs_priv_read64(gs::DISPLAY1);
        EXPECT_EQ(display & 0xFFF, c.x_after * 8) << "DX";
        EXPECT_EQ((display >> 12) & 0x7FF, c.y_after) << "DY";
        EXPECT_EQ((display >> 44) & 0x7FF, c.ntsc ? 239u : 255u) << "DH";
    }
}

} // namespace
