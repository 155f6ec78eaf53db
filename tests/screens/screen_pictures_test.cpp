// Each menu screen as a person sees it: a scripted headless run stopped at a
// chosen vertical blank, and the displayed picture compared with its stored
// reference (tests/display/ref/screen_*.png).
#include "screens_support.h"

#include "frontend/cdvd.h"
#include "frontend/rom_list.h"
#include "frontend/screen.h"
#include "platform/cdvd_server.h"
#include "platform/sif.h"
#include "scratch_folder.h"

using namespace screens_test;
namespace fs = std::filesystem;

namespace {

// The disclaimer alone runs over a thousand frames: left out of the
// sanitizer run.
class ScreenPicturesLongTest : public ScreenTest {
protected:
    void TearDown() override
    {
        ui_rom_list = {};
        cdvd_server_stop();
        ScreenTest::TearDown();
    }

    scratch_card card_;
    const zevo_test::scratch_folder scratch_;
    const fs::path cd_ = scratch_.path() / "cd";
};

TEST_F(ScreenPicturesLongTest, EachScreenAsShown)
{
    struct Case {
        const char* name;
        const char* script;
        uint64_t end;           // the blank after which the picture is taken
        void (*screen)();
    };
    // Blanks: the main menu fades in over 64 and opens its window over 35,
    // reading the pad from 105 on; the other windows open over 35 (Options:
    // 26); the card browser's loop reads the pad from blank 37 on; the
    // disclaimer's prompt comes 1080 blanks after the fade.  The credits and
    // the disclaimer are reached through the main menu, as in the program.
    // Each picture is taken with the selection's highlight at its brightest.
    const Case cases[] = {
        {"screen_main_menu", "", 162, [] { ui_main_menu(); }},
        {"screen_disclaimer", "", 64 + 1100, [] { ui_disclaimer_pending = 1; ui_main_menu(); }},
        {"screen_credits", "105:DOWN,108:DOWN,111:DOWN,114:CROSS", 550, [] { ui_main_menu(); }},
        {"screen_options", "", 72, [] { ui_options_screen(); }},
        {"screen_card_browser", "41:DOWN", 82, [] { ui_card_browser(); }},
        {"screen_card_delete", "41:DOWN,46:CROSS", 91, [] { ui_card_browser(); }},
    };
    card_.put("100.zvr", save_file(false, "DRAGON'S CASTLE", 64 + 8192));
    card_.put("100.zvs", save_file(true, "DRAGON'S CASTLE", 30000));
    card_.put("200.zvs", save_file(true, "STAR PILOT", 12000));
    card_.put("7.zvs", save_file(true, "SHORT", 65)); // damaged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.script, c.end);
        ui_disclaimer_pending = 0;
        ASSERT_TRUE(run(c.screen)) << "the screen ended before the picture";
        expect_reference(gs_read_display(), c.name);
    }
}

// The ROM list of a CD whose ROM folder holds the free cartridges, listed as
// start-up lists it.
TEST_F(ScreenPicturesLongTest, RomListOfTheFreeCartridges)
{
    const fs::path roms = fs::path(ZEVO_TESTDATA) / "roms";
    const char* const cartridges[] = {"minimusic-sample.bin", "sgdk-console.bin", "sgdk-cube-3D.bin",
                                      "sgdk-hello-world.bin", "sgdk-joy-test.bin", "sgdk-partic.bin",
                                      "witch.bin"};
    fs::remove_all(cd_);
    fs::create_directories(cd_ / "RoMs");
    for (const char* cartridge : cartridges) {
        if (!fs::exists(roms / cartridge))
            GTEST_SKIP() << "cartridge " << cartridge << " absent (free cartridges live in ../shared/testdata/roms)";
        fs::copy_file(roms / cartridge, cd_ / "RoMs" / cartridge);
    }
    start("50:DOWN", 81);
    cdvd_host.root = cd_.string();
    SifInitRpc(0);
    ASSERT_EQ(cdvd_server_start(), 0);
    cdvd_state = {};
    ASSERT_EQ(cdvd_init(), 0);
    ASSERT_FALSE(run(ui_build_rom_list)) << ee_host.last_box;
    ASSERT_EQ(ui_rom_list.count, std::size(cartridges));
    ASSERT_TRUE(run([] { ui_rom_list_screen(); })) << "the screen ended before the picture";
    expect_reference(gs_read_display(), "screen_rom_list");
}

} // namespace
