// The error screens as the console shows them: the "Zevo Error" box drawn
// through the GS stand-in, its START wait on the pad in port 0 (driven by a
// pad script), the fatal forms that stay until the run is ended, and the
// message of the last box that a run records.
#include <cstring>
#include <string>

#include "display_support.h"
#include "frontend/datafile.h"
#include "platform/pad.h"
#include "platform/pcm_output.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"
#include "scratch_folder.h"
#include "sound/vkpcm.h"

using namespace display_test;

namespace {

// Thrown by end_run, so a test can leave a box that waits until the run ends.
struct run_ended {};
// Installed as ee_host.end_handler. It must not return, so it throws run_ended out of the waiting
// code, and the tests catch that.
[[noreturn]] void end_run() { throw run_ended{}; }

// A 320x240 test picture in place of the datafile's background: colour bars
// over a vertical ramp.
iif_image* test_background()
{
    // Built on the first call and kept for the process, so every later call returns the same EE
    // block.
    static iif_image* image = nullptr;
    if (image)
        return image;
    // The header and 320 * 240 * 4 bytes of pixels share one 16-aligned block taken from EE
    // memory.
    image = static_cast<iif_image*>(ee_alloc(sizeof(iif_image) + 320 * 240 * 4, 16));
    std::memcpy(image->magic, "IIF1", 4);
    image->width = 320;
    image->height = 240;
    image->format = 0;
    auto* p = const_cast<uint8_t*>(image->pixels());
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x, p += 4) {
            const uint32_t bar = x / 40, ramp = 40 + y * 200 / 240;
            p[0] = bar & 1 ? static_cast<uint8_t>(ramp) : 0x20;
            p[1] = bar & 2 ? static_cast<uint8_t>(ramp) : 0x20;
            p[2] = bar & 4 ? static_cast<uint8_t>(ramp) : 0x60;
            p[3] = 0x80;
        }
    return image;
}

class ErrorScreen : public ::testing::Test {
protected:
    // Each test starts with an empty pad script and calls start again to set its own.
    void SetUp() override { start(""); }
    void TearDown() override
    {
        // Clears everything start sets and restarts the pad host with an empty script, so later
        // suites find no display, recovery point, background, end handler or pictures left over.
        ui_display_ready = 0;
        ui_recovery_point_set = 0;
        ui_background = {nullptr, 0};
        ee_host.end_handler = nullptr;
        ee_host.end_after_vblanks = 0;
        ee_host.shots.clear();
        pad_host_start({}, false);
    }

    // The console after start-up with its display up, the pad in port 0 open
    // and driven by the script, runs ending at blank `end_after`.
    void start(const std::string& script, uint64_t end_after = 0)
    {
        pad_host_start({script, 2, false}, false);
        power_on();
        ui_display_ready = 1;
        ui_recovery_point_set = 0;
        ui_background = {nullptr, 0};
        // The pad buffer is allocated once for all tests because it is static. padPortOpen must
        // return 1 for the script to reach the box's wait for START.
        static void* pad_buffer = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
        ASSERT_EQ(padPortOpen(0, 0, pad_buffer), 1);
        // When blank end_after is reached the host calls end_run. Its throw is the only way a test
        // gets out of a fatal box.
        ee_host.end_handler = end_run;
        ee_host.end_after_vblanks = end_after;
        ee_host.boxes_shown = 0;
        ee_host.last_box.clear();
    }

    // Vertical blanks since power-on, which these tests use to measure how long a box stayed up.
    static uint64_t blanks() { return ee_kernel_stats().vblanks; }
};

TEST_F(ErrorScreen, BoxesAsAPersonSeesThem)
{
    struct Case {
        const char* reference;
        bool background;
        bool recovery_point;
        int kind; // 0 ui_show_error fatal, 1 ui_show_error, 2 ui_emulation_error
        const char* message;
    };
    const Case cases[] = {
        {"error_fatal", false, false, 0, "Unable to locate datafile"},
        {"error_continue", true, false, 1, "Failed to read the memory card"},
        {"error_emulation", true, true, 2, "Invalid opcode 4AFC at 000204"},
    };
    for (const Case& c : cases) {
        // START from blank 10: a box that waits for it closes there; a fatal
        // one is still up when the run ends at blank 20.
        start("10-:START", 20);
        if (c.background)
            ui_background = {test_background(), 1};
        ui_recovery_point_set = c.recovery_point;
        bool ended = false;
        // ui_emulation_error throws EmulationError once its box closes, so for kind 2
        // ui_show_error is never reached. Kinds 0 and 1 go straight to ui_show_error, and only
        // kind 0 ends in run_ended.
        try {
            if (c.kind == 2)
                ui_emulation_error("%s", c.message);
            ui_show_error(c.message, c.kind == 0);
        } catch (const run_ended&) {
            ended = true;
        } catch (const EmulationError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(ended, c.kind == 0) << c.reference << ": only the fatal box stays";
        // The fatal box lasts until the run ends at blank 20; the other two close at blank 10,
        // when START first appears.
        EXPECT_EQ(blanks(), c.kind == 0 ? 20u : 10u) << c.reference;
        EXPECT_EQ(ee_host.last_box, c.message);
        // A fatal box leaves ui_menu_active at 1, while a box that closes leaves it at 0.
        EXPECT_EQ(ui_menu_active, c.kind == 0 ? 1u : 0u) << c.reference;
        expect_reference(gs_read_display(), c.reference);
    }
}

TEST_F(ErrorScreen, StartHeldWhenTheBoxOpensClosesItAfterOneFrame)
{
    // Runs once with ui_show_error and once with ui_emulation_error after the recovery point,
    // where the latter returns by throwing.
    for (const bool emulation : {false, true}) {
        start("0-:START");
        ui_recovery_point_set = 1;
        if (emulation)
            EXPECT_THROW(ui_emulation_error("sound failure"), EmulationError);
        else
            ui_show_error("Failed to write options", 0);
        // START held from blank 0 still costs one frame, so exactly one blank passes before the
        // box closes.
        EXPECT_EQ(blanks(), 1u) << emulation;
        EXPECT_EQ(ee_host.boxes_shown, 1u);
    }
}

TEST_F(ErrorScreen, StartIsReadOnlyFromAStablePadInPortZero)
{
    // START on pad 2 from blank 2, on pad 1 from 5 while the pad is still
    // being found, then stable from blank 8.
    start("2@2-:START,5-:START,0-7:STATE=2");
    // Neither pad 2 nor the unsettled pad 1 counts, so the box closes only at blank 8 although
    // START appears from blank 2.
    ui_show_error("Card removed", 0);
    EXPECT_EQ(blanks(), 8u);
}

TEST_F(ErrorScreen, EmulationErrorBeforeTheRecoveryPointIsAFatalBox)
{
    start("0-:START", 30);
    // start cleared ui_recovery_point_set, so this emulation error becomes a fatal box. Only the
    // run ending at blank 30 leaves it.
    EXPECT_THROW(ui_emulation_error("Failed to initialise %s module (%d)", "vdp", -1), run_ended);
    EXPECT_EQ(blanks(), 30u) << "START does not close it";
    EXPECT_EQ(ee_host.last_box, "Failed to initialise vdp module (-1)");
    const gs_picture emulation = gs_read_display();

    start("", 30);
    EXPECT_THROW(ui_show_error("Failed to initialise vdp module (-1)", 1), run_ended);
    const gs_picture fatal = gs_read_display();
    EXPECT_TRUE(emulation.pixels == fatal.pixels) << "the same box as a fatal front-end error: no prompt";
}

TEST_F(ErrorScreen, EmulationErrorPausesThePcmOutputOnlyWithSoundOn)
{
    const zevo_test::scratch_folder scratch;
    const std::string wav = (scratch.path() / "pcm.wav").string();
    // Sends the PCM output to a wav file in the scratch folder. The PCM server and vkpcm are
    // started once, before the loop, so the error path has a server to call in both runs.
    pcm_output_set_wav_path(wav);
    SifInitRpc(0);
    ASSERT_EQ(pcm_server_start(), 0);
    ASSERT_EQ(vkpcm_init(), 0);
    std::vector<pcm_server_call> trace;
    for (const uint32_t sound : {1u, 0u}) {
        start("0-:START");
        ui_recovery_point_set = 1;
        frontend_options.sound_on = sound;
        // Every server call made during the error is recorded in trace, which is detached again
        // before the check.
        pcm_server_state.trace = &trace;
        trace.clear();
        EXPECT_THROW(ui_emulation_error("bad cartridge"), EmulationError);
        pcm_server_state.trace = nullptr;
        // With sound on the error makes exactly one server call, {4, 0}; with sound off it makes
        // none.
        if (sound)
            EXPECT_EQ(trace, (std::vector<pcm_server_call>{{4, 0}}));
        else
            EXPECT_TRUE(trace.empty());
    }
    // Restores what the test changed: vkpcm uninitialised, sound on and no wav path.
    vkpcm_state.initialised = 0;
    frontend_options.sound_on = 1;
    pcm_output_set_wav_path("");
}

TEST_F(ErrorScreen, LongMessagesAreCutAndWithoutDisplayOnlyThrown)
{
    const std::string long_text(5000, 'x');
    for (const uint32_t display : {0u, 1u}) {
        start("0-:START");
        // With display 0 the error is only thrown. With 1 it shows one box that START closes after
        // one blank.
        ui_display_ready = display;
        ui_recovery_point_set = 1;
        try {
            ui_emulation_error("%s", long_text.c_str());
            FAIL();
        } catch (const EmulationError& e) {
            // The text is cut to its first 4095 characters; the 5000 'x' come back as 4095.
            EXPECT_EQ(std::string(e.what()), long_text.substr(0, 4095)) << display;
        }
        EXPECT_EQ(ee_host.boxes_shown, display) << "no box before the display is up";
        EXPECT_EQ(blanks(), display) << "no frame either";
    }
}

TEST_F(ErrorScreen, RunEndingWritesThePicturesAskedForAndTheLastBox)
{
    const zevo_test::scratch_folder scratch;
    const std::string shot = (scratch.path() / "blank-15.png").string();
    start("", 40);
    // Asks for a PNG of the display at blank 15, well before the run ends at blank 40.
    ee_host.shots = {{15, shot}};
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(ui_show_error("Datafile is damaged\n", 1), run_ended);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("zevo: end at vertical blank 40\nzevo: last box: Datafile is damaged\n"), std::string::npos)
        << out;
    gs_picture picture;
    ASSERT_TRUE(png_read(shot, picture));
    // The box does not change between blank 15 and the end, so the picture written then equals the
    // final display.
    EXPECT_EQ(picture.pixels, gs_read_display().pixels) << "the box as shown at blank 15";
}

} // namespace
