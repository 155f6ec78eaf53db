// Console start-up through the real modules of the build's CD folder: the
// whole start on a good CD in both regions, and each failure's fatal box,
// with nothing attempted after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/console_support.h"
#include "frontend/console.h"
#include "frontend/datafile.h"
#include "frontend/rom_list.h"
#include "frontend/video.h"
#include "platform/cdvd_server.h"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "platform/trace.h"

namespace fs = std::filesystem;
using namespace console_test;

namespace {

class ConsoleStart : public ::testing::Test {
protected:
    fs::path cd_ = fs::temp_directory_path() / ("zevo_console_start_" + std::to_string(::getpid()));

    void SetUp() override
    {
        fs::remove_all(cd_);
        fs::create_directories(cd_ / "RoMs");
        for (const char* name : {"VKDATA.IRX", "LIBSD.IRX", "ZEVO.DAT"})
            fs::copy_file(fs::path(ZEVO_CD_DIR) / name, cd_ / name);
        fs::copy_file(fs::path(ZEVO_TESTROMS) / "demo.bin", cd_ / "RoMs" / "Zevo_Demo.bin");
        fio_set_device_root("cdrom0", cd_.c_str());
        cdvd_host.root = cd_.string();
        iop_set_absent_rom_modules("");
    }
    void TearDown() override
    {
        iop_set_absent_rom_modules("");
        SifIopReset("", 0);
        power_off();
        fs::remove_all(cd_);
    }

    // Starts the console; returns the fatal box's message, "" when it started.
    std::string start(char region = 'A')
    {
        power_on("", region);
        ui_rom_list = {};
        ui_background.loaded = 0;
        return fatal_message([] { EXPECT_EQ(console_init(), 0); }, 200);
    }
};

TEST_F(ConsoleStart, AGoodCdStartsInTheConsolesOwnMode)
{
    const struct {
        char region;
        uint32_t pal, height, refresh;
    } cases[] = {{'A', 0, 240, 60}, {'J', 0, 240, 60}, {'E', 1, 256, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        ASSERT_EQ(start(c.region), "");
        EXPECT_EQ(console_pal, c.pal);
        EXPECT_EQ(frontend_options.default_pal, c.pal);
        EXPECT_EQ(console_video_mode.height, c.height);
        EXPECT_EQ(console_video_mode.refresh, c.refresh);
        EXPECT_EQ(ui_display_ready, 1u);
        EXPECT_EQ(ui_menu_active, 1u);
        EXPECT_EQ(ui_background.loaded, 1u);
        ASSERT_EQ(ui_rom_list.count, 1u);
        EXPECT_STREQ(ui_rom_list.table[0].name, "Zevo Demo");
        // The modules out of the datafile are running: the CD's device serves the listed image.
        const int fd = fioOpen((std::string("cdfs:") + ui_rom_list.table[0].path).c_str(), FIO_O_RDONLY);
        EXPECT_GT(fd, 0);
        fioClose(fd);
    }
}

TEST_F(ConsoleStart, EachFailureStopsOnItsFatalBox)
{
    const struct {
        const char* absent;   // the console's ROM modules left out
        const char* remove;   // a file taken off the CD
        bool damage_datafile; // one zero byte appended
        const char* message;
    } cases[] = {
        {"SIO2MAN", nullptr, false, "Failed to load module: SIO2MAN"},
        {"PADMAN", nullptr, false, "Failed to load module: PADMAN"},
        {"LIBSD", "LIBSD.IRX", false, "Failed to load module: LIBSD"},
        {"MCMAN", nullptr, false, "Failed to load module: MCMAN"},
        {"MCSERV", nullptr, false, "Failed to load module: MCSERV"},
        {"", "VKDATA.IRX", false, "Failed to load module: VKDATA"},
        {"", "ZEVO.DAT", false, "Failed to load module: CDVD"},
        {"", nullptr, true, "Datafile is damaged\n"},
        {"", "RoMs", false, "Failed to find rom directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        iop_set_absent_rom_modules(c.absent);
        if (c.remove != nullptr)
            fs::remove_all(cd_ / c.remove);
        if (c.damage_datafile)
            std::ofstream(cd_ / "ZEVO.DAT", std::ios::binary | std::ios::app).put('\0');
        EXPECT_EQ(start(), c.message);
        EXPECT_EQ(ui_rom_list.count, 0u) << "nothing is attempted after the box";
    }
}

TEST_F(ConsoleStart, LibsdFromTheCdWhenTheConsoleHasNone)
{
    iop_set_absent_rom_modules("LIBSD");
    EXPECT_EQ(start(), "");
    EXPECT_EQ(ui_rom_list.count, 1u);
}

TEST_F(ConsoleStart, AFolderOfSubfoldersOnlyIsNoRomsFound)
{
    fs::remove(cd_ / "RoMs" / "Zevo_Demo.bin");
    fs::create_directories(cd_ / "RoMs" / "More");
    EXPECT_EQ(start(), "No roms found on CD");
}

} // namespace
