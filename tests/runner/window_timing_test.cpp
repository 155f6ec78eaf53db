// The runner's frame loop with a stand-in for its window, in console time:
// how many blanks a pressed button takes to reach the window, and a window
// whose drawing takes longer than a frame while the emulation keeps up.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/machine.h"
#include "frontend/frontend.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/fileio.h"
#include "platform/gs.h"
#include "platform/pcm_output.h"
#include "release2/six_button_support.h"
#include "tools/run_frame.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t frame_ns = 1'000'000'000 / 60;

struct read_out_t {
    uint64_t vblank;
    uint32_t bits; // what the cartridge shows it read (six_button::bits_shown)
};

struct stand_in_t {
    std::vector<read_out_t> read_outs;
    uint64_t busy_ns = 0; // how long each read-out keeps the host
};
stand_in_t stand_in;

void record(const gs_picture& picture, uint64_t vblank)
{
    stand_in.read_outs.push_back({vblank, six_button::bits_shown(picture)});
    ee_host_busy(stand_in.busy_ns);
}

// The runner's start-up on the cartridge that shows what it reads from the
// pad, every frame (testroms/sixbutton/sixbutton_show.c).
class RunnerWindowTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path rom = fs::path(ZEVO_TESTROMS) / "sixbutton_show.bin";
        if (!fs::exists(rom))
            GTEST_SKIP() << "the 68000 test programs were not built (no m68k-linux-gnu toolchain)";
        ee_host.output = ee_display_output::headless;
        ee_host.png_interval = 0;
        ee_host.shots.clear();
        ee_host.region_letter = 'A';
        ee_kernel_reset();
        pcm_output_set_wav_path("");
        frontend_options = frontend_options_t{};
        console_init_video();
        frame_ring_reset();
        frame_ring.skipped = 0;
        for (const machine_module& m : machine_modules.startup)
            ASSERT_EQ(m.init(), 0) << m.name;
        ASSERT_EQ(fio_set_device_root("cdfs", rom.parent_path().c_str()), 0);
        char name[] = "cdfs:sixbutton_show.bin";
        cart_load_file(name);
        ui_menu_active = 0;
        pad_state = pad_state_t{};
        stand_in = stand_in_t{};
        ee_host.window_stand_in = record;
    }
    void TearDown() override
    {
        ee_host.window_stand_in = nullptr;
        cart_unload();
    }
};

TEST_F(RunnerWindowTiming, APressShowsAsSoonAsTheRingAndTheGameAllow)
{
    // C is pressed at a known blank; each emulated frame takes `work` of
    // console time, which sets how far ahead of the display the ring runs.
    // The cartridge reads the pad at the blank of one frame and shows it in
    // the next; the GS shows a frame one blank after the presenter took it.
    // So the window shows the press (frames queued ahead when the press is
    // read) + 3 blanks later: 5 with the ring full.
    struct Case {
        uint64_t work_ns;
        int queued_ahead;
        int blanks;
    };
    const Case cases[] = {{0, 2, 5}, {frame_ns / 2, 2, 5}, {frame_ns - 1000, 1, 4}};
    for (const Case& c : cases) {
        SetUp();
        const uint64_t press = 300;
        int queued_ahead = -1;
        while (ee_kernel_stats().vblanks < press + 20) {
            run_frame([&] {
                const bool down = ee_kernel_stats().vblanks >= press;
                if (down && !pad_state.pad[0][PAD_C])
                    queued_ahead = frame_ring.queued;
                pad_state.pad[0][PAD_C] = down;
            });
            ee_advance_time(c.work_ns);
        }
        int blanks = -1;
        for (const read_out_t& r : stand_in.read_outs) {
            if (r.bits == 0xFFFFFFFFu) { // not the cartridge's picture (yet)
                ASSERT_LT(r.vblank, 10u);
                continue;
            }
            if (r.vblank < press) {
                EXPECT_FALSE(r.bits & six_button::C) << "blank " << r.vblank;
            } else if (blanks < 0 && (r.bits & six_button::C)) {
                blanks = static_cast<int>(r.vblank - press);
            }
        }
        EXPECT_EQ(queued_ahead, c.queued_ahead) << "work " << c.work_ns;
        EXPECT_EQ(blanks, c.blanks) << "work " << c.work_ns;
        EXPECT_EQ(blanks, queued_ahead + 3) << "work " << c.work_ns;
        TearDown();
    }
}

TEST_F(RunnerWindowTiming, ASlowWindowNeverStarvesTheEmulation)
{
    // Each window update keeps the host for a frame and a half.  Every blank
    // still runs the presenter, which always finds a frame queued.
    stand_in.busy_ns = frame_ns * 3 / 2;
    frontend_options.frame_counter = 1;
    long frames = 0;
    while (ee_kernel_stats().vblanks < 600) {
        run_frame([] {});
        ++frames;
    }
    const uint64_t blanks = ee_kernel_stats().vblanks;
    EXPECT_EQ(frame_ring.skipped, 0u) << "a blank found the ring empty";
    EXPECT_GE(frames, static_cast<long>(blanks));
    EXPECT_EQ(frame_presenter.frames_per_second, 60) << "frames shown in the last second";
    // The window is updated once for the blanks that came due meanwhile.
    const auto& r = stand_in.read_outs;
    EXPECT_GT(r.size(), blanks / 3);
    EXPECT_LE(r.size(), blanks * 2 / 3 + 1);
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_GT(r[i].vblank, r[i - 1].vblank) << "read-out " << i;
}

} // namespace
