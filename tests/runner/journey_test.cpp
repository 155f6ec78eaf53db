// zevo-rc1 as a person uses it, through the built program: headless, a pad
// script, a fresh card folder and pictures of chosen vertical blanks.  Power
// on, the disclaimer, the ROM list, the demo played, saved to the card, the
// options changed, the demo started again and the state loaded back, then a
// cartridge that dies on an undefined instruction, and a clean game after it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "display/display_support.h"
#include "journey_support.h"

using namespace runner_test;

namespace {

std::string rc1_path() { return std::string(ZEVO_TESTROMS) + "/../zevo-rc1"; }

TEST(Journey, FirstReleaseFromPowerOnToAnEmulationErrorAndBack)
{
    if (!fs::exists(rc1_path()) || !fs::exists(std::string(ZEVO_CD_DIR) + "/RoMs/Zevo_Demo.bin") ||
        !fs::exists(std::string(ZEVO_CD_DIR) + "/RoMs/Illegal_Instruction_Test.bin"))
        GTEST_SKIP() << "zevo-rc1 or its CD folder is not built";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const fs::path card = dir / "card";
    fs::create_directories(card);
    journey_script j;

    // Power on: the console starts, the main menu fades in and the disclaimer
    // scrolls until "Press X to Continue" shows (blank 1145).  The pictures of
    // menus are taken with the highlight at its brightest.
    j.press(1160, "CROSS");
    j.press(70, "CROSS");                       // main menu: "Rom List"
    j.press(80, "DOWN");                        // the CD's list: the demo is second
    const fs::path rom_list = j.shot(dir, "journey_rom_list", 21);
    j.press(22, "CROSS");
    const fs::path first_start = j.shot(dir, "first-start", 90);
    j.press(100, "LEFT+UP", 51);                // the big ball into the corner
    j.press(61, "SELECT");                      // the in-game menu
    j.press_times(3, 50, "DOWN");
    const fs::path save_menu = j.shot(dir, "journey_ingame_menu", 17);
    j.press(18, "CROSS");                        // "MC Save State"
    const fs::path saved = j.shot(dir, "journey_saved", 55);
    j.press(65, "RIGHT+DOWN", 41);              // the ball away again
    j.press(50, "SELECT");
    j.press_times(7, 40, "DOWN");
    j.press(11, "CROSS");                       // "Return to Main Menu": the ROM list comes back
    j.press(195, "TRIANGLE");                   // to the main menu
    j.press(70, "DOWN");
    j.press(10, "CROSS");                       // "Options"
    j.press_times(4, 50, "DOWN");
    j.press(8, "CROSS");                        // "MultiMode TV: Yes"
    const fs::path options = j.shot(dir, "journey_options", 21);
    j.press(23, "TRIANGLE");                    // written to the card on the way out
    j.press(60, "UP");
    j.press(10, "CROSS");                       // "Rom List", the demo still highlighted
    j.press(70, "CROSS");
    j.press(90, "SELECT");
    const fs::path before_load = j.shot(dir, "before-load", -1);
    j.press_times(4, 45, "DOWN");
    j.press(8, "CROSS");                        // "MC Load State"
    const std::vector<fs::path> after_load = j.shots(dir, "after-load", 50, 58);
    j.press(85, "SELECT");
    j.press_times(7, 40, "DOWN");
    j.press(11, "CROSS");                       // "Return to Main Menu"
    j.press(215, "UP");
    j.press(10, "CROSS");                       // the cartridge that runs ILLEGAL
    const fs::path error = j.shot(dir, "journey_error", 209);
    j.press(210, "START");                      // back to the main menu, here the ROM list
    j.press(120, "DOWN");
    j.press(10, "CROSS");                       // the demo once more
    const std::vector<fs::path> clean_start = j.shots(dir, "clean-start", 86, 94);
    j.press(100, "SELECT");
    j.press_times(2, 45, "DOWN");
    j.press(8, "CROSS");                        // "Quick Load State" in a game that saved nothing
    const uint64_t end = j.now() + 60;

    const run_result r = run_journey(rc1_path(), ZEVO_CD_DIR, card, j, end, "fioOpen");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Zevo Error: Illegal instruction @ 424"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zevo: last box: No state in buffer."), std::string::npos)
        << "the game after the error must start with an empty quick-save slot\n" << r.output;
    EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << "a headless run opened the sound device\n" << r.output;

    // The menu music: tune 1 after power-on, the next one after each game;
    // the failed game took tune 4's turn at its start, so tune 5 follows it.
    std::vector<std::string> tunes;
    for (size_t at = 0; (at = r.output.find("fioOpen(vkdata:", at)) != std::string::npos; ++at) {
        const size_t name = at + 15, end = r.output.find(".mod,", name);
        if (end != std::string::npos && end < r.output.find('\n', name))
            tunes.push_back(r.output.substr(name, end - name));
    }
    EXPECT_EQ(tunes, (std::vector<std::string>{"guardian-dragon", "demons", "polarbj", "stardust-memories"}));

    for (const fs::path& p : {rom_list, save_menu, saved, options, error})
        display_test::expect_reference(picture(p), p.stem().string());

    // The state loaded from the card shows the picture of the save again.
    EXPECT_FALSE(same_game_picture(picture(before_load), picture(saved))) << "the fresh game looks like the save";
    EXPECT_TRUE(shown_in(after_load, picture(saved)))
        << "the game after \"MC Load State\" never shows the picture of the save";

    // After the error the next game starts as the first one did after power-on.
    EXPECT_TRUE(shown_in(clean_start, picture(first_start))) << "the game after the error does not start afresh";

    for (const char* name : {"icon.sys", "zozaz.ico", "options.cfg"})
        EXPECT_TRUE(fs::exists(card / "zevo" / name)) << name;
    size_t states = 0;
    for (const auto& e : fs::directory_iterator(card / "zevo"))
        states += e.path().extension() == ".zvs";
    EXPECT_EQ(states, 1u) << "one saved state for the demo";
    std::ifstream cfg(card / "zevo" / "options.cfg", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(cfg), {}};
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[6], 1) << "MultiMode TV as the Options screen left it";
}

// A window needs a display: without one the program must not run on unseen.
TEST(Journey, WithoutADisplayTheProgramSaysSoAndEnds)
{
    if (!fs::exists(rc1_path()))
        GTEST_SKIP() << "zevo-rc1 is not built";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const run_result r = run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ZEVO_HEADLESS=0 ZEVO_CDROM0_ROOT=" +
                                     quote(ZEVO_CD_DIR) + " ZEVO_CDFS_ROOT=" + quote(ZEVO_CD_DIR) + " ZEVO_MC0_ROOT=" +
                                     quote(dir.string()) + " ZEVO_END_AFTER_VBLANKS=600 timeout 60 " + quote(rc1_path()));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("zevo: no display to open a window on"), std::string::npos) << r.output;
}

} // namespace
