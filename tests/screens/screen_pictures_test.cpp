// Each menu screen as a person sees it: a scripted headless run stopped at a
// chosen vertical blank, and the displayed picture compared with its stored
// reference (tests/display/ref/screen_*.png).
#include "screens_support.h"

#include "frontend/rom_list.h"
#include "frontend/screen.h"

using namespace screens_test;

namespace {

// The disclaimer alone runs over a thousand frames: left out of the
// sanitizer run.
class ScreenPicturesLongTest : public ScreenTest {
protected:
    void TearDown() override
    {
        ui_rom_list = {};
        ScreenTest::TearDown();
    }

    scratch_card card_;
    rom_entry roms_[4] = {};
};

TEST_F(ScreenPicturesLongTest, EachScreenAsShown)
{
    struct Case {
        const char* name;
        const char* script;
        uint64_t end;           // the blank after which the picture is taken
        void (*screen)();
    };
    // The credits and the disclaimer are opened by the main menu, which has
    // put the background and the fonts in place.  Blanks: the main menu fades in over 64 and opens its window over 35;
    // the other windows open over 35 (Options: 26); the card browser's loop
    // reads the pad from blank 37 on; the disclaimer's prompt comes at 1080.
    // Each picture is taken with the selection's highlight at its brightest.
    const Case cases[] = {
        {"screen_main_menu", "", 162, [] { ui_main_menu(); }},
        {"screen_disclaimer", "", 1100, [] { ui_upload_menu_pictures(); ui_disclaimer_screen(); }},
        {"screen_credits", "", 400, [] { ui_upload_menu_pictures(); ui_credits_screen(); }},
        {"screen_options", "", 72, [] { ui_options_screen(); }},
        {"screen_rom_list", "50:DOWN", 81, [] { ui_rom_list_screen(); }},
        {"screen_card_browser", "41:DOWN", 82, [] { ui_card_browser(); }},
        {"screen_card_delete", "41:DOWN,46:CROSS", 91, [] { ui_card_browser(); }},
    };
    const char* const games[] = {"Dragon's Castle", "Star Pilot", "Puzzle Towers", "Road Racer"};
    for (size_t i = 0; i < std::size(games); ++i) {
        std::snprintf(roms_[i].name, sizeof roms_[i].name, "%s", games[i]);
        std::snprintf(roms_[i].path, sizeof roms_[i].path, "/RoMs/%zu.bin", i);
    }
    card_.put("100.zvr", save_file(false, "DRAGON'S CASTLE", 64 + 8192));
    card_.put("100.zvs", save_file(true, "DRAGON'S CASTLE", 30000));
    card_.put("200.zvs", save_file(true, "STAR PILOT", 12000));
    card_.put("7.zvs", save_file(true, "SHORT", 65)); // damaged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.script, c.end);
        ui_disclaimer_pending = 0;
        ui_rom_list = {roms_, static_cast<uint32_t>(std::size(games))};
        ASSERT_TRUE(run(c.screen)) << "the screen ended before the picture";
        expect_reference(gs_read_display(), c.name);
    }
}

} // namespace
