// The second release's start-up on its own CD folder: the default region from
// the console's region, the first listing by the folder browser, module loads
// without a cache write-back, and its datafile with the folder picture.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_support.h"
#include "core/cart.h"
#include "frontend/console.h"
#include "frontend/main_loop.h"
#include "frontend/datafile.h"
#include "frontend/menus.h"
#include "frontend/video.h"
#include "platform/cdvd_server.h"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "platform/pcm_output.h"
#include "platform/trace.h"
#include "release2/browser.h"
#include "release2/release2.h"
#include "scratch_folder.h"
#include "tools/datafile_io.h"

namespace fs = std::filesystem;
using namespace console_test;

namespace {

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> read_host_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The CD folder is copied into scratch space so tests can rewrite ZEVO.DAT without touching the
// source copy. The memory card's root is a folder beside it.
class Rc2Start : public ::testing::Test {
protected:
    const zevo_test::scratch_folder scratch_;
    const fs::path cd_ = scratch_.path() / "cd";

    void SetUp() override
    {
        fs::copy(ZEVO_CD_DIR, cd_, fs::copy_options::recursive);
        fs::create_directories(cd_ / "card");
        fio_set_device_root("mc0", (cd_ / "card").c_str());
        fio_set_medium("mc0", {true, 8192 * 1024, true});
        fio_set_device_root("cdrom0", cd_.c_str());
        cdvd_host.root = cd_.string();
        // No ROM module is absent by default; NoCacheWriteBackFollowsAModuleLoad marks LIBSD
        // absent.
        iop_set_absent_rom_modules("");
    }
    void TearDown() override
    {
        platform_set_trace_hook({});
        SifIopReset("", 0);
        power_off();
    }

    // Starts the console; returns the fatal box's message, "" when it started.
    std::string start(char region = 'A', const std::string& script = "")
    {
        // The browser count, the background flag and the folder picture are cleared after
        // power_on, so the checks see only what console_init sets.
        power_on(script, region);
        ui_rom_browser.count = 0;
        ui_background.loaded = 0;
        ui_folder_picture = nullptr;
        return fatal_message([] { EXPECT_EQ(console_init(), 0); }, 200);
    }
};

// Region letter 'E' gives default region 3 and 256 PAL lines; 'A' and 'J' give region 2 and 240
// NTSC lines.
TEST_F(Rc2Start, TheDefaultRegionFollowsTheConsole)
{
    const struct {
        char letter;
        uint32_t default_region, pal, height;
    } cases[] = {{'E', 3, 1, 256}, {'A', 2, 0, 240}, {'J', 2, 0, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        // Cleared so that the value checked can only come from this start.
        region_default = 0;
        ASSERT_EQ(start(c.letter), "");
        EXPECT_EQ(region_default, c.default_region);
        EXPECT_EQ(console_pal, c.pal);
        EXPECT_EQ(console_video_mode.height, c.height);
    }
}

TEST_F(Rc2Start, TheBrowserListsTheRootOfItsCd)
{
    ASSERT_EQ(start(), "");
    EXPECT_EQ(ui_background.loaded, 1u);
    ASSERT_NE(ui_folder_picture, nullptr);
    EXPECT_STREQ(ui_rom_browser.path, "/RoMs");
    EXPECT_EQ(ui_rom_browser.depth, 0u);
    std::vector<std::string> rows;
    for (uint32_t i = 0; i < ui_rom_browser.count; ++i)
        rows.push_back(ui_rom_browser.table[i].name);
    EXPECT_EQ(rows, (std::vector<std::string>{"Pads", "Tests", "Zevo Demo"}));
    // Its images open through the CD's device.
    const int fd = fioOpen((std::string("cdfs:") + ui_rom_browser.table[2].path).c_str(), FIO_O_RDONLY);
    EXPECT_GT(fd, 0);
    fioClose(fd);
}

TEST_F(Rc2Start, NoCacheWriteBackFollowsAModuleLoad)
{
    std::vector<std::string> calls;
    // Only module loads and cache write-backs are recorded, in the order they happen.
    platform_set_trace_hook([&](const platform_call& c) {
        if (c.name == "SifLoadModule" || c.name == "FlushCache")
            calls.push_back(c.name);
    });
    iop_set_absent_rom_modules("LIBSD"); // the failed first attempt included
    ASSERT_EQ(start(), "");
    const auto loads = std::count(calls.begin(), calls.end(), "SifLoadModule");
    // The count of 10 loads includes the failed attempt at LIBSD.
    EXPECT_EQ(loads, 10);
    const auto first = std::find(calls.begin(), calls.end(), "SifLoadModule");
    // base() of the reverse iterator points one past the last load, so [first, last) spans every
    // call from the first load to the last.
    const auto last = std::find(calls.rbegin(), calls.rend(), "SifLoadModule").base();
    EXPECT_EQ(std::count(first, last, "FlushCache"), 0) << "between the first and the last load";
}

TEST_F(Rc2Start, ItsOwnDatafileIsCheckedWithItsOwnCount)
{
    const std::vector<uint8_t> file = read_host_file(cd_ / "ZEVO.DAT");
    // The count of zero bytes the start-up check expects must equal the count in the file as
    // shipped.
    EXPECT_EQ(datafile_shipped_zeros(), datafile_count_zero_bytes(file));
    const std::vector<datafile_item> items = datafile_unpack(file);
    const auto entry = [&](const std::string& name) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const datafile_item& i) { return i.name == name; });
        return it == items.end() ? std::vector<uint8_t>{} : it->data;
    };
    // The credits: 96 lines of 40 characters.
    const std::vector<uint8_t> credits = entry("credits");
    // 96 × 40 = 3840 bytes. The string compare passes only if a zero byte follows "ZEVO" in the
    // first line.
    ASSERT_EQ(credits.size(), 96u * 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credits.data())), "ZEVO");
    // The folder picture: 16 x 16, IIF1, with clear texels around the folder.
    const std::vector<uint8_t> folder = entry("zevo-folder.iif");
    // A 16-byte header followed by 16 × 16 texels of 4 bytes: 16 + 1024 = 1040.
    ASSERT_EQ(folder.size(), 16u + 16u * 16u * 4u);
    EXPECT_EQ(std::memcmp(folder.data(), "IIF1\x10\0\0\0\x10\0\0\0\0\0\0\0", 16), 0);
    // Alpha is byte 3 of each texel. The corner texel (15, 15) is clear, while (5, 5) inside the
    // folder is 0x80.
    const auto alpha = [&](int x, int y) { return folder[16 + (y * 16 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(15, 15), 0);
    EXPECT_EQ(alpha(5, 5), 0x80);

    // One byte more than what the build packed: damaged.
    std::ofstream(cd_ / "ZEVO.DAT", std::ios::binary | std::ios::app).put('\0');
    // The extra zero byte raises the zero count above the expected count, so start-up stops with
    // the damaged message.
    EXPECT_EQ(start(), "Datafile is damaged\n");
}

// Each case repacks the datafile with the folder entry dropped, one byte short, resized as a
// consistent 8 × 8 picture, or with its fourth magic byte changed.
TEST_F(Rc2Start, TheFolderPictureIsCheckedAsTheOthersAre)
{
    const std::vector<uint8_t> file = read_host_file(cd_ / "ZEVO.DAT");
    const std::vector<datafile_item> shipped = datafile_unpack(file);
    const struct {
        const char* what;
        void (*change)(std::vector<uint8_t>& picture); // null: no entry
    } cases[] = {
        {"missing", nullptr},
        {"cut short", [](std::vector<uint8_t>& p) { p.resize(p.size() - 1); }},
        {"8 x 8", [](std::vector<uint8_t>& p) { p[4] = p[8] = 8; p.resize(16 + 8 * 8 * 4); }},
        {"not IIF1", [](std::vector<uint8_t>& p) { p[3] = '2'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<datafile_item> items;
        // Items are copied, so shipped stays unchanged for the next case.
        for (datafile_item item : shipped) {
            if (item.name == "zevo-folder.iif") {
                if (c.change == nullptr)
                    continue;
                c.change(item.data);
            }
            items.push_back(item);
        }
        const std::vector<uint8_t> packed = datafile_pack(items);
        std::ofstream(cd_ / "ZEVO.DAT", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        // The check passes on the count of this datafile: what stops start-up is the picture.
        power_on();
        // The expected count is taken from the repacked file, so the datafile check passes and
        // only the picture check can fail.
        datafile_expected_zeros = datafile_count_zero_bytes(packed);
        SifIopReset("", 0);
        // The argument is passed with its size, which includes its terminating zero byte.
        static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
        ASSERT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0);
        EXPECT_EQ(fatal_message(datafile_load_pictures), "Failed to read folder texture!\n");
    }
}

// With multimode_tv set, bit 0 of the region code gives 256 lines and a clear bit gives 240. With
// it clear, region 3 still gives 240.
TEST_F(Rc2Start, TheGamesOutputModeFollowsBit0OfTheRegionCode)
{
    power_on();
    const struct {
        uint32_t multimode, region;
        uint32_t height; // from NTSC output
    } cases[] = {{1, 0, 240}, {1, 1, 256}, {1, 2, 240}, {1, 3, 256}, {0, 3, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.multimode) + " " + std::to_string(c.region));
        // Each case starts from NTSC output, so the height depends only on that case's settings.
        console_set_ntsc_mode();
        frontend_options.multimode_tv = c.multimode;
        region_code = c.region;
        console_apply_game_video_mode();
        EXPECT_EQ(console_video_mode.height, c.height);
    }
    // These globals are set by this test itself, so they are reset here.
    region_code = 0;
    frontend_options.multimode_tv = 0;
}

TEST_F(Rc2Start, TheCdModuleHearsOfTheCartridgeBeforeTheGameStarts)
{
    // The main menu's first item opens the list; L2 goes to its last row, the
    // demo at the root, and CROSS loads it.
    pcm_output_set_wav_path(""); // the menu music is not played
    // CROSS at blank 120 opens the list, L2 held over blanks 200–249 reaches the last row, and L2
    // with CROSS at 250 loads it.
    ASSERT_EQ(start('A', "120:CROSS,200-249:L2,250:L2+CROSS"), "");
    ui_disclaimer_pending = 0;
    std::vector<std::string> seen; // the loaded image's size and whether its game runs, at each call
    platform_set_trace_hook([&](const platform_call& c) {
        // The first matching RPC records the loaded image's length and whether the game is
        // running, then ends the run. That leaves at most one entry.
        if (c.name == "SifCallRpc" && c.args == std::vector<std::string>{std::to_string(cdvd_file_system_id), "4"}) {
            seen.push_back(std::to_string(cart_image.length) + (game_running ? " running" : " loaded"));
            end_run();
        }
    });
    // Bounds the run at 600 blanks from now in case the RPC never comes; ui_main_loop must still
    // end with run_ended.
    ee_host.end_after_vblanks = blanks() + 600;
    EXPECT_THROW(ui_main_loop(), run_ended);
    platform_set_trace_hook({});
    ui_recovery_point_set = 0;
    const auto demo = fs::file_size(cd_ / "RoMs" / "Zevo_Demo.bin");
    // One entry, with the demo's size and "loaded": the call comes after the load and before the
    // game starts.
    EXPECT_EQ(seen, std::vector<std::string>{std::to_string(demo) + " loaded"});
}

} // namespace
