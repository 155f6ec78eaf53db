// zevo-rc2 as a person uses it, through the built program on its own CD:
// headless, a pad script, a fresh card folder and pictures of chosen blanks.
// Into a folder of the ROM browser, the six-button test cartridge read with
// the second release's buttons, back up the folder tree to the demo, saved to
// the card, "Soft Reset", and the state loaded back.
#include <filesystem>

#include "display/display_support.h"
#include "runner/journey_support.h"
#include "six_button_support.h"

using namespace runner_test;

namespace {

// The rows of the picture above zevo-rc2's frame counter.
constexpr size_t rows_above_counter = 200;

TEST(Journey, SecondReleaseThroughTheFolderTree)
{
    const std::string cd = ZEVO_CD_DIR;
    if (!fs::exists(ZEVO_RC2_PROGRAM) || !fs::exists(cd + "/RoMs/Zevo_Demo.bin") ||
        !fs::exists(cd + "/RoMs/Pads/Six_Button_Pad_Test.bin"))
        GTEST_SKIP() << "zevo-rc2 or its CD folder is not built";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const fs::path card = dir / "card";
    fs::create_directories(card);
    journey_script j;

    j.press(1160, "CROSS");                    // the disclaimer's "Press X to Continue"
    j.press(70, "CROSS");                      // main menu: "Rom List"
    const fs::path root = j.shot(dir, "journey_rc2_root", 68);
    j.press(80, "CROSS");                      // into "Pads"
    j.press(30, "DOWN");
    const fs::path pads = j.shot(dir, "journey_rc2_pads", 21);
    j.press(22, "CROSS");                      // the six-button test cartridge
    j.press(100, "L1+TRIANGLE+L2+UP+CIRCLE", 60);
    const fs::path six = j.shot(dir, "six", 50);
    j.press(70, "SELECT");
    j.press(40, "UP");                         // the menu wraps round to "Return to Main Menu"
    j.press(8, "CROSS");                       // the browser comes back in "Pads"
    j.press(215, "UP");                        // ".."
    j.press(10, "CROSS");
    j.press(30, "L2");                         // the last entry of the root: the demo
    j.press(20, "CROSS");
    const fs::path demo_start = j.shot(dir, "demo-start", 90);
    j.press(100, "LEFT+UP", 51);
    j.press(61, "SELECT");
    j.press_times(3, 50, "DOWN");
    j.press(18, "CROSS");                      // "MC Save State"
    const fs::path saved = j.shot(dir, "saved", 55);
    j.press(65, "RIGHT+DOWN", 41);
    j.press(50, "SELECT");
    j.press_times(2, 40, "UP");
    j.press(8, "CROSS");                       // "Soft Reset"
    const std::vector<fs::path> after_reset = j.shots(dir, "after-reset", 64, 74);
    j.press(150, "SELECT");
    j.press_times(4, 45, "DOWN");
    j.press(8, "CROSS");                       // "MC Load State"
    const std::vector<fs::path> after_load = j.shots(dir, "after-load", 48, 58);
    const uint64_t end = j.now() + 80;

    const run_result r = run_journey(ZEVO_RC2_PROGRAM, cd, card, j, end);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("zevo: no box shown"), std::string::npos) << r.output;

    for (const fs::path& p : {root, pads})
        display_test::expect_reference(picture(p), p.stem().string());
    using namespace six_button;
    EXPECT_EQ(bits_shown(picture(six)), SIX_BUTTON | X | Z | MODE | UP | C)
        << "L1, TRIANGLE and L2 reach the cartridge as X, Z and Mode";
    EXPECT_TRUE(shown_in(after_reset, picture(demo_start), rows_above_counter))
        << "after \"Soft Reset\" the demo does not start over";
    EXPECT_FALSE(same_game_picture(picture(after_reset.back()), picture(saved), rows_above_counter));
    EXPECT_TRUE(shown_in(after_load, picture(saved), rows_above_counter))
        << "the game after \"MC Load State\" never shows the picture of the save";
    for (const char* name : {"icon.sys", "zozaz.ico"})
        EXPECT_TRUE(fs::exists(card / "zevo" / name)) << name;
    size_t states = 0;
    for (const auto& e : fs::directory_iterator(card / "zevo"))
        states += e.path().extension() == ".zvs";
    EXPECT_EQ(states, 1u) << "one saved state for the demo";
}

} // namespace
