// The Options screen in virtual time: changing settings with CROSS, moving
// the picture while CROSS is held on "Reposition Screen", and the options
// file written whenever TRIANGLE leaves.
#include "screens_support.h"

#include "frontend/video.h"

using namespace screens_test;

namespace {

// The window opens and closes in 26 frames each.  The screen's loop reads
// the pad from blank 27 on (after one blank's wait for the newly stable
// pad); frame n of the loop reads it after blank 27 + n.
constexpr int animation = 26;
std::string at(int frame) { return std::to_string(animation + 1 + frame); }

class Options : public ScreenTest {
protected:
    scratch_card card_;
};

TEST_F(Options, CrossCyclesTheRegionAndTogglesTheOthers)
{
    struct Case {
        const char* script; // presses from loop frame 10 on, 3 frames apart
        uint32_t region_auto, pal, default_pal, renderer, sound, multimode, counter;
    };
    // Power-on: AUTO; the cycle runs PAL -> NTSC -> AUTO -> PAL.
    const Case cases[] = {
        {"X", 0, 1, 0, 0, 1, 0, 1},
        {"XX", 0, 0, 0, 0, 1, 0, 1},
        {"XXX", 1, 0, 0, 0, 1, 0, 1},
        {"XXXX", 0, 1, 0, 0, 1, 0, 1},
        {"DX", 1, 0, 1, 0, 1, 0, 1},
        {"DXX", 1, 0, 0, 0, 1, 0, 1},
        {"DDX", 1, 0, 0, 1, 1, 0, 1},
        {"DDDX", 1, 0, 0, 0, 0, 0, 1},
        {"DDDDX", 1, 0, 0, 0, 1, 1, 1},
        {"DDDDDX", 1, 0, 0, 0, 1, 0, 1}, // "Reposition Screen": a press does nothing
        {"DDDDDDX", 1, 0, 0, 0, 1, 0, 0},
        {"DDDDDDDDX", 1, 0, 0, 0, 1, 0, 0}, // no further than the last item
        {"DDUUX", 0, 1, 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        std::string script;
        int frame = 10;
        for (const char* k = c.script; *k; ++k, frame += 3)
            script += at(frame) + ":" + (*k == 'X' ? "CROSS" : *k == 'D' ? "DOWN" : "UP") + ",";
        script += at(frame) + ":TRIANGLE";
        start(script);
        frontend_options = frontend_options_t{};
        ui_options_screen();
        const frontend_options_t& o = frontend_options;
        EXPECT_EQ(o.region_auto, c.region_auto) << c.script;
        EXPECT_EQ(machine_pal, c.pal) << c.script;
        EXPECT_EQ(o.default_pal, c.default_pal) << c.script;
        EXPECT_EQ(o.renderer, c.renderer) << c.script;
        EXPECT_EQ(o.sound_on, c.sound) << c.script;
        EXPECT_EQ(o.multimode_tv, c.multimode) << c.script;
        EXPECT_EQ(o.frame_counter, c.counter) << c.script;
        EXPECT_EQ(blanks(), animation + 1u + frame + animation) << c.script << ": TRIANGLE closes the window";
    }
    frontend_options = frontend_options_t{};
}

TEST_F(Options, HeldCrossOnRepositionMovesThePictureInsteadOfTheCursor)
{
    struct Case {
        const char* moves; // held from loop frame 10 to 19 with CROSS
        bool pal;
        int dx, dy;
    };
    const Case cases[] = {
        {"LEFT", false, -10, 0},  {"RIGHT", false, 10, 0}, {"UP", false, 0, -10},
        {"DOWN", true, 0, 10},    {"LEFT+UP", true, -10, 0}, {"UP+DOWN", false, 0, -10},
    };
    for (const Case& c : cases) {
        // CROSS held over the moves; afterwards DOWN moves the cursor again.
        start(at(8) + "-" + at(21) + ":CROSS," + at(10) + "-" + at(19) + ":" + c.moves + "," + at(25) + ":DOWN," +
              at(30) + ":TRIANGLE");
        if (c.pal)
            console_set_pal_mode();
        ui_options_state.cursor = 5;
        ui_options_screen();
        const console_screen_offsets_t o = console_screen_offsets, d{};
        const int x = static_cast<int>(c.pal ? o.pal_x : o.ntsc_x), y = static_cast<int>(c.pal ? o.pal_y : o.ntsc_y);
        EXPECT_EQ(x, static_cast<int>(c.pal ? d.pal_x : d.ntsc_x) + c.dx) << c.moves;
        EXPECT_EQ(y, static_cast<int>(c.pal ? d.pal_y : d.ntsc_y) + c.dy) << c.moves;
        EXPECT_EQ(ui_options_state.cursor, 6u) << c.moves << ": the cursor stayed until CROSS was let go";
        const uint64_t display = gs_priv_read64(gs::DISPLAY1);
        EXPECT_EQ(display & 0xFFF, static_cast<uint64_t>(x) * 8) << c.moves;
        EXPECT_EQ((display >> 12) & 0x7FF, static_cast<uint64_t>(y)) << c.moves;
    }
}

TEST_F(Options, TriangleWritesTheOptionsEvenWithoutAChange)
{
    start(at(5) + ":TRIANGLE");
    ui_options_screen();
    ASSERT_TRUE(card_.has("options.cfg"));
    EXPECT_EQ(std::filesystem::file_size(card_.folder() / "options.cfg"), 16u);

    // Without a card the screen is left all the same, silently.
    fio_set_medium("mc0", {false, 0, true});
    start(at(5) + ":TRIANGLE");
    ee_host.boxes_shown = 0;
    ui_options_screen();
    EXPECT_EQ(ee_host.boxes_shown, 0u);
}

} // namespace
