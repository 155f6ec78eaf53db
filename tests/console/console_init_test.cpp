// Console start-up through the real modules of the build's CD folder: the
// whole start on a good CD in both regions, the calls it makes on the
// console in their order, each failure's fatal box with nothing attempted
// after it, and the wait for a CD server that does not come.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_support.h"
#include "frontend/console.h"
#include "frontend/datafile.h"
#include "frontend/rom_list.h"
#include "frontend/video.h"
#include "platform/cdvd_server.h"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "platform/sif.h"
#include "platform/trace.h"
#include "scratch_folder.h"
#include "tools/datafile_io.h"

namespace fs = std::filesystem;
using namespace console_test;

namespace {

class ConsoleStart : public ::testing::Test {
protected:
    const zevo_test::scratch_folder scratch_;
    const fs::path cd_ = scratch_.path() / "cd";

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
        sif_host_fail_binds(0);
        sif_host_withhold_server(0);
    }
    void TearDown() override
    {
        platform_set_trace_hook({});
        sif_host_fail_binds(0);
        sif_host_withhold_server(0);
        iop_set_absent_rom_modules("");
        SifIopReset("", 0);
        power_off();
    }

    // Starts the console, with `change` made after power-on; returns the
    // fatal box's message, "" when it started.
    std::string start(const std::function<void(const fs::path&)>& change = {}, char region = 'A')
    {
        power_on("", region);
        if (change)
            change(cd_);
        ui_rom_list = {};
        ui_background.loaded = 0;
        return fatal_message([] { EXPECT_EQ(console_init(), 0); }, 200);
    }

    // Packs the CD's datafile again without the entry `name`.
    void drop_datafile_entry(const std::string& name)
    {
        const fs::path file = cd_ / "ZEVO.DAT";
        std::ifstream in(file, std::ios::binary);
        std::vector<datafile_item> items = datafile_unpack({std::istreambuf_iterator<char>(in), {}});
        in.close();
        ASSERT_EQ(std::erase_if(items, [&](const datafile_item& i) { return i.name == name; }), 1u) << name;
        const std::vector<uint8_t> packed = datafile_pack(items);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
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
        ASSERT_EQ(start({}, c.region), "");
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

// Every call of a whole start that reaches the console, in order.  Rows
// marked `fallback` come only on a console whose ROM has no LIBSD.
struct start_row {
    platform_call call;
    bool fallback = false;
};

platform_call load(const std::string& path, const std::string& argument = "")
{
    return {"SifLoadModule", {path, std::to_string(argument.size()), argument}};
}

const std::string cd_server = std::to_string(cdvd_server_id);
const platform_call flush{"FlushCache", {"0"}};
const platform_call bind_cd{"SifBindRpc", {cd_server, "0"}};
platform_call cd_call(int function) { return {"SifCallRpc", {cd_server, std::to_string(function)}}; }

const start_row start_up[] = {
    {{"SifInitRpc", {"0"}}},
    {{"SifIopReset", {"", "0"}}},
    {{"SifInitRpc", {"0"}}},
    {load("rom0:SIO2MAN")}, {flush},
    {load("rom0:PADMAN")}, {flush},
    {load("rom0:LIBSD")}, {flush},
    {load("cdrom0:\\LIBSD.IRX;1"), true}, {flush, true},
    {load("cdrom0:\\VKDATA.IRX;1", std::string("cdrom0:\\ZEVO.DAT;1", 19))}, {flush},
    {load("vkdata:cdvd.irx")}, {flush},
    {load("vkdata:vkpcm.irx")}, {flush},
    {load("vkdata:amigamod.irx")}, {flush},
    {load("rom0:MCMAN")}, {flush},
    {load("rom0:MCSERV")}, {flush},
    {{"padInit", {"0"}}},
    {{"padPortOpen", {"0", "0"}}},
    {{"padGetState", {"0", "0"}}},
    {{"padSetMainMode", {"0", "0", "1", "0"}}},
    {{"padPortOpen", {"1", "0"}}},
    {{"padGetState", {"1", "0"}}},
    {{"padSetMainMode", {"1", "0", "1", "0"}}},
    {{"fioOpen", {"cdrom0:\\ZEVO.DAT;1", "1"}}}, // the datafile check
    {{"mcInit", {"0"}}},
    {bind_cd},
    {{"fioOpen", {"vkdata:zevobg.iif", "1"}}},
    {{"fioOpen", {"vkdata:main_menu_scroller", "1"}}},
    {{"fioOpen", {"vkdata:credits", "1"}}},
    {{"fioOpen", {"vkdata:disclaimer", "1"}}},
    {cd_call(1)}, // find "\RoMs"
    {cd_call(2)}, // list it
    {cd_call(3)},
};

std::vector<platform_call> start_calls(bool rom_has_libsd)
{
    std::vector<platform_call> calls;
    for (const start_row& row : start_up)
        if (!row.fallback || !rom_has_libsd)
            calls.push_back(row.call);
    return calls;
}

// The calls of a start that stops at `last`: those of a whole start up to
// it, with the cache flush that follows every module load.
std::vector<platform_call> start_calls_until(bool rom_has_libsd, const platform_call& last)
{
    std::vector<platform_call> calls = start_calls(rom_has_libsd);
    auto end = std::find(calls.begin(), calls.end(), last);
    EXPECT_NE(end, calls.end()) << "not a call of the start: " << ::testing::PrintToString(last);
    if (end != calls.end())
        end += last.name == "SifLoadModule" ? 2 : 1;
    calls.erase(end, calls.end());
    return calls;
}

// Records the calls that reach the console: those before the first error
// box, and those after it apart.
struct call_recorder {
    std::vector<platform_call> before_box, after_box;
    call_recorder()
    {
        platform_set_trace_hook([this](const platform_call& call) {
            (ee_host.boxes_shown == 0 ? before_box : after_box).push_back(call);
        });
    }
    ~call_recorder() { platform_set_trace_hook({}); }
    call_recorder(const call_recorder&) = delete;
    call_recorder& operator=(const call_recorder&) = delete;
};

TEST_F(ConsoleStart, MakesItsCallsInOrder)
{
    for (const bool rom_has_libsd : {true, false}) {
        SCOPED_TRACE(rom_has_libsd ? "LIBSD in the console's ROM" : "LIBSD only on the CD");
        SetUp();
        iop_set_absent_rom_modules(rom_has_libsd ? "" : "LIBSD");
        call_recorder calls;
        ASSERT_EQ(start(), "");
        EXPECT_EQ(calls.before_box, start_calls(rom_has_libsd));
        EXPECT_EQ(ui_rom_list.count, 1u);
    }
}

TEST_F(ConsoleStart, EachFailureStopsOnItsFatalBox)
{
    const struct {
        const char* absent;   // the console's ROM modules left out
        const char* remove;   // a file or folder taken off the CD
        const char* drop;     // an entry left out of the datafile
        std::function<void(const fs::path& cd)> change; // anything else
        const char* message;
        platform_call last;   // the last call before the box
    } cases[] = {
        {"SIO2MAN", nullptr, nullptr, {}, "Failed to load module: SIO2MAN", load("rom0:SIO2MAN")},
        {"PADMAN", nullptr, nullptr, {}, "Failed to load module: PADMAN", load("rom0:PADMAN")},
        {"LIBSD", "LIBSD.IRX", nullptr, {}, "Failed to load module: LIBSD", load("cdrom0:\\LIBSD.IRX;1")},
        {"", "VKDATA.IRX", nullptr, {}, "Failed to load module: VKDATA",
         load("cdrom0:\\VKDATA.IRX;1", std::string("cdrom0:\\ZEVO.DAT;1", 19))},
        {"", "ZEVO.DAT", nullptr, {}, "Failed to load module: CDVD", load("vkdata:cdvd.irx")},
        {"", nullptr, "cdvd.irx", {}, "Failed to load module: CDVD", load("vkdata:cdvd.irx")},
        {"", nullptr, "vkpcm.irx", {}, "Failed to load module: VKPCM.IRX", load("vkdata:vkpcm.irx")},
        {"", nullptr, "amigamod.irx", {}, "Failed to load module: AMIGAMOD.IRX", load("vkdata:amigamod.irx")},
        {"MCMAN", nullptr, nullptr, {}, "Failed to load module: MCMAN", load("rom0:MCMAN")},
        {"MCSERV", nullptr, nullptr, {}, "Failed to load module: MCSERV", load("rom0:MCSERV")},
        {"", nullptr, nullptr, [](const fs::path&) { pad_host_start({"", 2, false, true}, false); },
         "Failed to open pad port.", {"padPortOpen", {"0", "0"}}},
        {"", nullptr, nullptr,
         [](const fs::path& cd) { std::ofstream(cd / "ZEVO.DAT", std::ios::binary | std::ios::app).put('\0'); },
         "Datafile is damaged\n", {"fioOpen", {"cdrom0:\\ZEVO.DAT;1", "1"}}},
        {"", nullptr, nullptr, [](const fs::path&) { sif_host_fail_binds(cdvd_server_id); }, "CDVD Error!\n",
         bind_cd},
        {"", "RoMs", nullptr, {}, "Failed to find rom directory", cd_call(1)},
        {"", "RoMs/Zevo_Demo.bin", nullptr, {}, "No roms found on CD", cd_call(2)},
        {"", "RoMs/Zevo_Demo.bin", nullptr,
         [](const fs::path& cd) { fs::create_directories(cd / "RoMs" / "More.bin"); }, "No roms found on CD",
         cd_call(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.last) + " " + c.message);
        SetUp();
        iop_set_absent_rom_modules(c.absent);
        if (c.remove != nullptr)
            fs::remove_all(cd_ / c.remove);
        if (c.drop != nullptr)
            drop_datafile_entry(c.drop);
        call_recorder calls;
        EXPECT_EQ(start(c.change), c.message);
        EXPECT_EQ(calls.before_box, start_calls_until(std::string_view(c.absent) != "LIBSD", c.last));
        for (const platform_call& call : calls.after_box)
            EXPECT_EQ(call, flush) << "nothing but the box's pictures after it";
        EXPECT_EQ(ui_rom_list.count, 0u);
    }
}

// A CD server that never registers keeps start-up binding, frame after
// frame, and nothing else is attempted; once it is there, start-up goes on.
TEST_F(ConsoleStart, WaitsForTheCdServer)
{
    constexpr int attempts = 3000; // 20 µs each: 60 ms of console time
    int binds = 0;
    uint64_t first_bind = 0, waited = 0;
    std::vector<platform_call> while_waiting;
    platform_set_trace_hook([&](const platform_call& call) {
        if (call != bind_cd) {
            if (binds > 0 && binds < attempts)
                while_waiting.push_back(call);
            return;
        }
        if (++binds == 1)
            first_bind = blanks();
        if (binds == attempts) {
            waited = blanks() - first_bind;
            sif_host_withhold_server(0); // the server comes up before this bind
        }
    });
    sif_host_withhold_server(cdvd_server_id);
    EXPECT_EQ(start(), "");
    EXPECT_EQ(binds, attempts);
    EXPECT_GE(waited, 3u) << "the wait runs in console time";
    EXPECT_TRUE(while_waiting.empty()) << ::testing::PrintToString(while_waiting);
    EXPECT_EQ(ui_rom_list.count, 1u);
}

} // namespace
