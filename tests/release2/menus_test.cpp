// zevo-rc2's menus in virtual time with a scripted pad: the Options screen's
// region items, the in-game menu's ten items with wrap-around, the Region
// item, "Soft Reset", the picture moved while SELECT is held, the message
// box at the top of the picture, the frame counter of NTSC output, the 96
// credits lines, and the reference pictures of the two menus.
#include "screens/screens_support.h"

#include <optional>

#include "core/cart_fixture.h"
#include "core/sched.h"
#include "frontend/card.h"
#include "frontend/ingame_menu.h"
#include "frontend/main_loop.h"
#include "frontend/video.h"
#include "release2/release2.h"

using namespace screens_test;

namespace {

// The Options window opens in 26 frames; its loop reads the pad from blank
// 27 on, frame n of the loop after blank 27 + n.
std::string options_frame(uint64_t base, int frame) { return std::to_string(base + 26 + 1 + frame); }

class Rc2Menus : public ScreenTest {
protected:
    void SetUp() override
    {
        // clr.l $FF0000; then for ever addq.l #1, $FF0000.  SRAM at 0x200001.
        std::vector<uint8_t> image = zevo_test::rom_image(0x1000);
        const uint8_t program[] = {0x42, 0xB9, 0x00, 0xFF, 0x00, 0x00, 0x52, 0xB9, 0x00, 0xFF, 0x00, 0x00, 0x60, 0xF8};
        std::copy(std::begin(program), std::end(program), image.begin() + 0x200);
        zevo_test::put_sram(image, 0x200001, 0x203FFF);
        game_.emplace(image);
    }
    void TearDown() override
    {
        game_.reset();
        game_running = 0;
        ui_quick_slot_valid = 0;
        region_code = 0;
        region_default = 2;
        ScreenTest::TearDown();
    }
    // The console after start-up, the regions as given (automatic choice off).
    void start_with(const std::string& script, uint64_t end_after, uint32_t region = 0, uint32_t preferred = 2)
    {
        start(script, end_after);
        frontend_options.region_auto = 0;
        region_code = region;
        region_default = preferred;
        ui_ingame = {};
        game_running = 1;
    }
    // Runs the in-game menu (over the menu pictures); true when it was left
    // before the run's end.
    static bool menu_left()
    {
        ui_upload_menu_pictures();
        return !run([] { ui_ingame_menu(); });
    }
    // Each presented frame clears the next frame buffer and its depth.
    static void clear_both_frame_buffers()
    {
        ui_present();
        ui_present();
    }
    static uint64_t display_x() { return (gs_priv_read64(gs::DISPLAY1) & 0xFFF) / 8; }
    static uint64_t display_y() { return (gs_priv_read64(gs::DISPLAY1) >> 12) & 0x7FF; }

    std::optional<zevo_test::started_image> game_;
    scratch_card card_;
};

TEST_F(Rc2Menus, OptionsCrossStepsTheRegionAndTheDefaultRegion)
{
    struct Case {
        const char* presses; // X on Region, D down to Default Region and X on it
        uint32_t automatic, region, preferred;
        const char* region_text;
    };
    // From Japan (automatic choice off), default region USA.
    const Case cases[] = {
        {"", 0, 0, 2, "Region: Japan"},
        {"X", 0, 2, 2, "Region: USA"},
        {"XX", 0, 3, 2, "Region: Europe"},
        {"XXX", 1, 3, 2, "Region: Auto"},
        {"XXXX", 0, 0, 2, "Region: Japan"},
        {"DX", 0, 0, 3, "Region: Japan"},
        {"DXX", 0, 0, 0, "Region: Japan"},
        {"DXXX", 0, 0, 2, "Region: Japan"},
    };
    for (const Case& c : cases) {
        std::string script;
        int frame = 10;
        for (const char* k = c.presses; *k; ++k, frame += 3)
            script += options_frame(0, frame) + ":" + (*k == 'X' ? "CROSS" : "DOWN") + ",";
        start_with(script + options_frame(0, frame) + ":TRIANGLE", 1000);
        ui_options_screen();
        EXPECT_EQ(frontend_options.region_auto, c.automatic) << c.presses;
        EXPECT_EQ(region_code, c.region) << c.presses;
        EXPECT_EQ(region_default, c.preferred) << c.presses;
        EXPECT_STREQ(region_text(), c.region_text) << c.presses;
    }
    // A region code of 1 (from a file) is shown as such; the next step is USA.
    region_code = 1;
    frontend_options.region_auto = 0;
    EXPECT_STREQ(region_text(), "Region: INVALID");
    region_step();
    EXPECT_EQ(region_code, 2u);
}

TEST_F(Rc2Menus, InGameCursorWrapsAroundTenItems)
{
    struct Case {
        std::vector<std::string> buttons;
        uint32_t selected;
    };
    const Case cases[] = {
        {{"UP"}, 9},
        {{"UP", "UP"}, 8},
        {{"UP", "DOWN"}, 0},
        {std::vector<std::string>(9, "DOWN"), 9},
        {std::vector<std::string>(10, "DOWN"), 0},
        {std::vector<std::string>(11, "DOWN"), 1},
    };
    for (const Case& c : cases) {
        start_with(ingame_presses(c.buttons), ingame_first_press + 4 * 12);
        EXPECT_FALSE(menu_left());
        EXPECT_EQ(ui_ingame.selected, c.selected) << ingame_presses(c.buttons);
    }
}

TEST_F(Rc2Menus, RegionItemStepsTheRegionAndStaysInTheMenu)
{
    struct Case {
        int crosses;
        uint32_t automatic, region, version;
    };
    const Case cases[] = {{1, 0, 2, 0xA0}, {2, 0, 3, 0xE0}, {3, 1, 3, 0xE0}, {4, 0, 0, 0x20}};
    for (const Case& c : cases) {
        std::vector<std::string> buttons = {"UP", "UP", "UP"}; // Region is the eighth item
        buttons.insert(buttons.end(), c.crosses, "CROSS");
        start_with(ingame_presses(buttons), ingame_first_press + 4 * 10);
        EXPECT_FALSE(menu_left()) << c.crosses;
        EXPECT_EQ(ui_ingame.selected, 7u);
        EXPECT_EQ(frontend_options.region_auto, c.automatic) << c.crosses;
        EXPECT_EQ(region_code, c.region) << c.crosses;
        // The console's version register follows at once.
        EXPECT_EQ(zevo_test::read68k(1, 0xA10001), c.version) << c.crosses;
    }
}

TEST_F(Rc2Menus, SoftResetRestartsTheCartridgeKeepingItsSram)
{
    start_with(ingame_presses({"UP", "UP", "CROSS"}), 1000);
    ASSERT_EQ(cart_sram.mapped, 1u);
    ui_menu_active = 0;
    for (int i = 0; i < 3; ++i)
        sched_run_frame();
    const uint32_t counted = zevo_test::read68k(4, 0xFF0000);
    ASSERT_GT(counted, 0u);
    zevo_test::write68k(1, 0x200001, 0x5A);
    const uint64_t blank = blanks();
    ui_ingame = {};
    drive_pad(ingame_presses({"UP", "UP", "CROSS"}, static_cast<int>(blank) + ingame_first_press));
    ASSERT_TRUE(menu_left());
    EXPECT_EQ(cpu68k_regs.pc, 0x200u) << "the 68000 starts the cartridge over";
    EXPECT_EQ(game_running, 1u);
    EXPECT_EQ(ui_menu_active, 0u);
    EXPECT_EQ(zevo_test::read68k(1, 0x200001), 0x5Au) << "SRAM is kept";
    sched_run_frame();
    EXPECT_LT(zevo_test::read68k(4, 0xFF0000), counted) << "the program counts from 0 again";
}

TEST_F(Rc2Menus, SelectHeldMovesThePictureInsteadOfTheCursor)
{
    struct Case {
        const char* held; // with SELECT for ten frames; DOWN is pressed meanwhile too
        bool pal;
        uint32_t x, y;    // the offsets before
        int dx, dy;
    };
    const Case cases[] = {
        {"RIGHT", false, 80, 26, 10, 0},
        {"LEFT+UP", true, 80, 40, -10, 0},
        {"UP", false, 80, 26, 0, -10},
        {"DOWN", true, 80, 250, 0, 5},   // held at 255
        {"LEFT", false, 3, 26, -3, 0},   // held at 0
    };
    for (const Case& c : cases) {
        start_with("60-69:SELECT+" + std::string(c.held) + ",62:DOWN", ingame_first_press + 20);
        console_screen_offsets_t& o = console_screen_offsets;
        (c.pal ? o.pal_x : o.ntsc_x) = c.x;
        (c.pal ? o.pal_y : o.ntsc_y) = c.y;
        if (c.pal)
            console_set_pal_mode();
        const auto frames_before = frame_ring;
        EXPECT_FALSE(menu_left());
        const int x = static_cast<int>(c.pal ? o.pal_x : o.ntsc_x), y = static_cast<int>(c.pal ? o.pal_y : o.ntsc_y);
        EXPECT_EQ(x, static_cast<int>(c.x) + c.dx) << c.held;
        EXPECT_EQ(y, static_cast<int>(c.y) + c.dy) << c.held;
        EXPECT_EQ(display_x(), static_cast<uint64_t>(x)) << c.held;
        EXPECT_EQ(display_y(), static_cast<uint64_t>(y)) << c.held;
        EXPECT_EQ(ui_ingame.selected, 0u) << c.held << ": the cursor stays while SELECT is held";
        EXPECT_EQ(frame_ring.write_index, frames_before.write_index) << "the frame ring is left as it was";
        EXPECT_EQ(frame_ring.queued, frames_before.queued);
    }
}

TEST_F(Rc2Menus, MenuShowsThePictureLastShown)
{
    // The ring is not emptied on entry: the menu goes over the slot on screen.
    for (const int shown : {0, 2}) {
        start_with("", ingame_first_press);
        for (int slot = 0; slot < FRAME_RING_SLOTS; ++slot) {
            std::fill_n(frame_ring.pixels[slot], FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT, slot == shown ? 1 : 0);
            std::fill_n(frame_ring.palettes[slot], 256, 0);
            frame_ring.palettes[slot][1] = 0x7FFF; // white
        }
        frame_ring.display_index = shown;
        frame_ring.write_index = (shown + 1) % FRAME_RING_SLOTS;
        EXPECT_FALSE(menu_left());
        EXPECT_EQ(gs_read_display().at(10, 10) & 0xFFFFFF, 0xF8F8F8u) << "slot " << shown;
        EXPECT_EQ(frame_ring.display_index, shown);
    }
}

TEST_F(Rc2Menus, PictureMovedInTheGameStaysWhereTheOptionsScreenShowsAndSavesIt)
{
    start_with("60-69:SELECT+RIGHT,80:CROSS", 1000);
    ASSERT_TRUE(menu_left());
    ASSERT_EQ(console_screen_offsets.ntsc_x, 90u);
    // The Options screen on "Reposition Screen" with CROSS held: the display
    // is set again from the same offsets, then moved on from them.
    const uint64_t base = blanks();
    ui_options_state.cursor = 5;
    drive_pad(options_frame(base, 5) + "-" + options_frame(base, 20) + ":CROSS," + options_frame(base, 12) + "-" +
              options_frame(base, 14) + ":RIGHT," + options_frame(base, 25) + ":TRIANGLE");
    ee_host.end_after_vblanks = base + 200;
    ui_options_screen();
    EXPECT_EQ(console_screen_offsets.ntsc_x, 93u);
    EXPECT_EQ(display_x(), 93u);
    // Leaving saved the offsets: the next start-up's options put the picture there.
    ASSERT_TRUE(card_.has("options.cfg"));
    console_screen_offsets = {};
    card_load_options();
    EXPECT_EQ(console_screen_offsets.ntsc_x, 93u);
    EXPECT_EQ(console_screen_offsets.ntsc_y, 26u);
    EXPECT_EQ(display_x(), 93u);
}

TEST_F(Rc2Menus, MessageBoxSitsAtTheTopOfThePicture)
{
    start_with("", 1000);
    ui_upload_menu_pictures();
    ui_ingame_enter();
    // The window: a header band (73, 30)-(250, 46) over the body down to 214.
    ui_draw_ingame_menu();
    const std::vector<rect> drawn = rects_in(ui_packet_buffer);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(pixels(drawn[0]), (rect{73, 30, 250, 46, 0x73AB726F}));
    EXPECT_EQ(pixels(drawn[1]), (rect{73, 46, 250, 214, 0x73FFAAA6}));
    send_menu_packets();
    // Over a black game picture, the box covers rows 0 to 26 above the window.
    for (int slot = 0; slot < FRAME_RING_SLOTS; ++slot) {
        std::fill_n(frame_ring.pixels[slot], FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT, 0);
        std::fill_n(frame_ring.palettes[slot], 256, 0);
    }
    ui_ingame_enter();
    clear_both_frame_buffers();
    ui_show_busy_message("Writing saved state...");
    gfx_wait_vsync(1); // the display takes the new frame buffer at the next blank
    const gs_picture screen = gs_read_display();
    for (uint32_t y = 0; y < 30; ++y)
        EXPECT_EQ((screen.at(60, y) & 0xFFFFFF) != 0, y <= 26) << "row " << y;
}

TEST_F(Rc2Menus, NtscFrameCounterSixteenPixelsHigher)
{
    // The top row of the counter's text in each output, over a black picture.
    auto counter_top = [](char region) {
        display_test::power_on(region);
        text_upload_font(&ui_packet_buffer, &text_font_small, 192);
        send_menu_packets();
        frontend_options.frame_counter = 1;
        for (int slot = 0; slot < FRAME_RING_SLOTS; ++slot) {
            std::fill_n(frame_ring.pixels[slot], FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT, 0);
            std::fill_n(frame_ring.palettes[slot], 256, 0);
        }
        for (int i = 0; i < 2; ++i) { // drawn at one blank, shown at the next
            frame_ring.queued = 1;
            gfx_wait_vsync(1);
        }
        const gs_picture screen = gs_read_display();
        for (uint32_t y = 0; y < screen.height; ++y)
            for (uint32_t x = 0; x < 100; ++x)
                if (screen.at(x, y) & 0xFFFFFF)
                    return std::pair{static_cast<int>(y), static_cast<int>(screen.height)};
        return std::pair{-1, static_cast<int>(screen.height)};
    };
    const auto [pal, pal_height] = counter_top('E');
    const auto [ntsc, ntsc_height] = counter_top('A');
    EXPECT_EQ(pal_height, 256);
    EXPECT_EQ(ntsc_height, 240);
    EXPECT_GE(pal, 224);
    EXPECT_EQ(ntsc, pal - 16);
}

TEST_F(Rc2Menus, CreditsWrapAfterTheNinetySixthLine)
{
    start_with("", 1000);
    const struct {
        int top, after;
    } cases[] = {{94, 95}, {95, 0}};
    for (const auto& c : cases) {
        ui_text_scroll& s = ui_main_menu_state.credits;
        s = {};
        s.top_line = c.top;
        s.offset = 1;
        s.counter = 0;
        ui_draw_credits_text();
        EXPECT_EQ(s.top_line, c.after) << c.top;
        send_menu_packets();
    }
}

// The two menus as a person sees them (tests/display/ref/screen_rc2_*.png):
// the in-game menu over a frozen test card with "Region: Europe" selected,
// the same with a card save's box at the top, and the Options screen.
TEST_F(Rc2Menus, MenuPictures)
{
    auto test_card = [] {
        uint16_t* palette = frame_ring.palettes[0];
        for (int i = 0; i < 256; ++i)
            palette[i] = static_cast<uint16_t>((i & 31) << 10 | ((i >> 3) & 31) << 5 | 8);
        uint8_t* pixels = frame_ring.pixels[0];
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                pixels[y * 512 + x] = static_cast<uint8_t>(((x - 16) / 16 + (y - 8) / 16) & 1 ? 40 + y / 4 : 200);
    };
    start_with(ingame_presses({"UP", "UP", "UP"}), ingame_first_press + 4 * 3 + 7, 3); // the highlight at its brightest
    test_card();
    EXPECT_FALSE(menu_left());
    expect_reference(gs_read_display(), "screen_rc2_ingame_menu");

    start_with("", 1000, 3);
    test_card();
    ui_ingame.selected = 3; // "MC Save State", highlighted
    ui_ingame.pulse.value = 114;
    ui_upload_menu_pictures();
    ui_ingame_enter();
    clear_both_frame_buffers();
    ui_show_busy_message("Writing saved state...");
    gfx_wait_vsync(1);
    expect_reference(gs_read_display(), "screen_rc2_ingame_busy");

    start_with("", 72, 2, 3);
    EXPECT_TRUE(run([] { ui_options_screen(); }));
    expect_reference(gs_read_display(), "screen_rc2_options");
}

} // namespace
