// The six-button cartridge run by zevo-rc2 itself, headless, from power-on
// through the disclaimer, the main menu and the ROM list into the game, with
// the pads driven by a pad script: what the cartridge shows that it read
// (testroms/sixbutton/sixbutton_show.c) for buttons held on the PlayStation 2
// pad.  Over a thousand menu frames per run: left out of the sanitizer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png.h"
#include "scratch_folder.h"
#include "six_button_support.h"

namespace {

namespace fs = std::filesystem;
using namespace six_button;

// The blanks of the way into the game: CROSS held through the disclaimer's
// end, "Rom List" chosen in the main menu, the only cartridge chosen in the
// list (its load and reset at blank 1320); the game then runs.
constexpr const char* into_the_game = "1000-1150:CROSS,1230:CROSS,1320:CROSS";

class SixButtonProgramLongTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path rom = fs::path(ZEVO_TESTROMS) / "sixbutton_show.bin";
        if (!fs::exists(rom))
            GTEST_SKIP() << "the 68000 test programs were not built (no m68k-linux-gnu toolchain)";
        fs::create_directories(root_ / "cd" / "RoMs");
        fs::create_directories(root_ / "card");
        fs::copy_file(rom, root_ / "cd" / "RoMs" / "Six_Button_Test.bin");
    }
    // Runs zevo-rc2 with the pad script and returns the 16 bits the cartridge
    // shows at each blank given.
    std::vector<uint32_t> run(const std::string& script, const std::vector<int>& blanks)
    {
        std::string shots;
        for (int b : blanks)
            shots += (shots.empty() ? "" : ",") + std::to_string(b) + ":" + (root_ / (std::to_string(b) + ".png")).string();
        const std::string command = "ZEVO_HEADLESS=1 ZEVO_CDROM0_ROOT=" ZEVO_CD_DIR " ZEVO_CDFS_ROOT=" +
                                    (root_ / "cd").string() + " ZEVO_MC0_ROOT=" + (root_ / "card").string() +
                                    " ZEVO_WAV=" + (root_ / "sound.wav").string() + " ZEVO_PAD_SCRIPT='" + script +
                                    "' ZEVO_SHOTS=" + shots +
                                    " ZEVO_END_AFTER_VBLANKS=" + std::to_string(blanks.back() + 1) + " " +
                                    ZEVO_RC2_PROGRAM + " > " + (root_ / "log.txt").string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<uint32_t> shown;
        for (int b : blanks) {
            gs_picture picture;
            EXPECT_TRUE(png_read((root_ / (std::to_string(b) + ".png")).string(), picture)) << "blank " << b;
            shown.push_back(picture.width ? bits_shown(picture) : 0xFFFFFFFF);
        }
        return shown;
    }

    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

TEST_F(SixButtonProgramLongTest, HeldButtonsReachTheCartridgeAsASixButtonPad)
{
    // L1, R1, TRIANGLE and L2 give X, Y, Z and Mode; SQUARE, CROSS, CIRCLE
    // give A, B, C.
    const std::vector<uint32_t> shown =
        run(std::string(into_the_game) + ",1400-1460:L1+TRIANGLE+L2+UP+CIRCLE,1480-1560:R1+SQUARE+CROSS+START+LEFT",
            {1390, 1450, 1550});
    const std::vector<uint32_t> expected = {
        SIX_BUTTON,
        SIX_BUTTON | X | Z | MODE | UP | C,
        SIX_BUTTON | Y | A | B | START | LEFT,
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(SixButtonProgramLongTest, ModeHeldAsTheCartridgeStartsGivesAThreeButtonPad)
{
    // L2 held over the load: the game sees a three-button pad, and the
    // buttons only a six-button pad has stay hidden.
    const std::vector<uint32_t> shown =
        run(std::string(into_the_game) + ",1310-1460:L2,1400-1460:L1+R1+TRIANGLE+SQUARE+DOWN", {1450});
    EXPECT_EQ(shown, std::vector<uint32_t>{A | DOWN});
}

} // namespace
