// The console's output mode: its own region's at start-up and, with MultiMode
// TV, the loaded game's.
#include "console_support.h"
#include "frontend/video.h"

using namespace console_test;

namespace {

class VideoMode : public ::testing::Test {
protected:
    void TearDown() override { power_off(); }
};

struct output {
    uint32_t refresh, width, height, ntsc;
    uint32_t kernel_refresh; // the CRT's, as the kernel was told
    uint32_t display_y, display_h; // DISPLAY1's DY and DH
    bool operator==(const output&) const = default;
};

output current()
{
    const uint64_t display = ee_read64(gs::DISPLAY1);
    return {console_video_mode.refresh, console_video_mode.width,  console_video_mode.height,
            console_video_mode.ntsc,    ee_kernel_stats().refresh, static_cast<uint32_t>(display >> 12 & 0x7FF),
            static_cast<uint32_t>(display >> 44 & 0x7FF)};
}

constexpr output pal{50, 320, 256, 0, 50, 40, 255};
constexpr output ntsc{60, 320, 240, 1, 60, 26, 239};

TEST_F(VideoMode, TheGamesRegionSwitchesTheOutputOnlyWithMultiModeTv)
{
    struct Case {
        char console;   // region letter of the console
        uint32_t multimode, game_pal;
        output at_start, in_game;
    };
    const Case cases[] = {
        {'A', 0, 0, ntsc, ntsc}, {'A', 0, 1, ntsc, ntsc}, {'A', 1, 1, ntsc, pal}, {'A', 1, 0, ntsc, ntsc},
        {'E', 0, 1, pal, pal},   {'E', 0, 0, pal, pal},   {'E', 1, 0, pal, ntsc}, {'E', 1, 1, pal, pal},
        {'J', 1, 1, ntsc, pal},
    };
    for (const Case& c : cases) {
        power_on("", c.console);
        const std::string what = std::string(1, c.console) + " multimode " + std::to_string(c.multimode) +
                                 " game_pal " + std::to_string(c.game_pal);
        EXPECT_EQ(current(), c.at_start) << what;
        frontend_options.multimode_tv = c.multimode;
        machine_pal = c.game_pal;
        ee_write64(gs::DISPFB1, 0);
        console_apply_game_video_mode();
        EXPECT_EQ(current(), c.in_game) << what;
        // A switch shows frame buffer 1 again.
        EXPECT_EQ(ee_read64(gs::DISPFB1) & 0x1FF, c.multimode ? GS_FRAME1 / 8192 : 0u) << what;
        machine_pal = 0;
    }
}

} // namespace
