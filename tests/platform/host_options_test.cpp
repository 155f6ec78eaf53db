// The console program's host options from the environment, and the end of a
// run that they ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/pcm_output.h"
#include "platform/trace.h"
#include "scratch_folder.h"

namespace {

// Every variable the tests set. clear unsets them all, so a value from one case or test never
// reaches the next.
constexpr const char* variables[] = {"ZEVO_HEADLESS",   "ZEVO_END_AFTER_VBLANKS", "ZEVO_SHOTS",
                                     "ZEVO_PAD_SCRIPT", "ZEVO_KEYBOARD_PADS",     "ZEVO_PAD_OPEN_FAILS",
                                     "ZEVO_WAV",        "ZEVO_TRACE_CALLS"};

class HostOptions : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    // Puts back the host state the tests change that clear does not reset: display output, pad
    // host, WAV path and trace hook.
    void TearDown() override
    {
        clear();
        ee_host.output = ee_display_output::headless;
        pad_host_start({}, false);
        pcm_output_set_wav_path("");
        platform_set_trace_hook({});
    }
    // Resets the ee_host fields that ee_host_apply_environment fills, so a value taken in one case
    // cannot show in the next.
    static void clear()
    {
        for (const char* v : variables)
            unsetenv(v);
        ee_host.end_after_vblanks = 0;
        ee_host.shots.clear();
        ee_host.pad = pad_host_options{};
        ee_host.end_handler = nullptr;
    }
};

TEST_F(HostOptions, GoodValuesAreTakenAndBadOnesRefused)
{
    struct Case {
        const char* variable;
        const char* value;
        bool ok;
    };
    // Vblank counts must be non-negative numbers. Shots are a comma list of vblank:path, with a
    // vblank of at least 1 and a non-empty path. Pad scripts must use known button names, and an
    // "@" value names a script file, which must exist.
    const Case cases[] = {
        {"ZEVO_END_AFTER_VBLANKS", "600", true}, {"ZEVO_END_AFTER_VBLANKS", "ten", false},
        {"ZEVO_END_AFTER_VBLANKS", "-5", false}, {"ZEVO_SHOTS", "1:a.png,600:b.png", true},
        {"ZEVO_SHOTS", "0:a.png", false},        {"ZEVO_SHOTS", "5:", false},
        {"ZEVO_SHOTS", "a.png", false},          {"ZEVO_KEYBOARD_PADS", "1", true},
        {"ZEVO_KEYBOARD_PADS", "3", false},      {"ZEVO_PAD_SCRIPT", "10:START,2@0-:ABSENT", true},
        {"ZEVO_PAD_SCRIPT", "10:JUMP", false},   {"ZEVO_PAD_SCRIPT", "@/nonexistent/script", false},
    };
    for (const Case& c : cases) {
        clear();
        setenv(c.variable, c.value, 1);
        // A refused value must be reported on stderr with its variable's name. An accepted one
        // must print nothing that names it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ee_host_apply_environment(ee_display_output::headless), c.ok) << c.variable << "=" << c.value;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find(c.variable) != std::string::npos, !c.ok) << err;
    }
    clear();
    // Several variables applied together are all kept, and shots stay in their given order, so the
    // second is 600:b.png.
    setenv("ZEVO_END_AFTER_VBLANKS", "600", 1);
    setenv("ZEVO_SHOTS", "1:a.png,600:b.png", 1);
    setenv("ZEVO_KEYBOARD_PADS", "1", 1);
    setenv("ZEVO_PAD_OPEN_FAILS", "1", 1);
    ASSERT_TRUE(ee_host_apply_environment(ee_display_output::headless));
    EXPECT_TRUE(ee_host.pad.open_fails);
    EXPECT_EQ(ee_host.end_after_vblanks, 600u);
    ASSERT_EQ(ee_host.shots.size(), 2u);
    EXPECT_EQ(ee_host.shots[1].vblank, 600u);
    EXPECT_EQ(ee_host.shots[1].path, "b.png");
    EXPECT_EQ(ee_host.pad.keyboard_pads, 1);
}

TEST_F(HostOptions, HeadlessReplacesTheProgramsWindow)
{
    struct Case {
        const char* value; // nullptr: unset
        ee_display_output output;
    };
    // The caller asks for a window. Unset or "0" keeps it, and only "1" switches to headless.
    for (const Case c : {Case{nullptr, ee_display_output::window}, Case{"1", ee_display_output::headless},
                         Case{"0", ee_display_output::window}}) {
        clear();
        if (c.value)
            setenv("ZEVO_HEADLESS", c.value, 1);
        ee_host.pad.controllers = false;
        ASSERT_TRUE(ee_host_apply_environment(ee_display_output::window));
        EXPECT_EQ(ee_host.output, c.output) << (c.value ? c.value : "unset");
    }
}

// Headless means no window and no sound device: the sound goes to ZEVO_WAV
// when it is given, else nowhere.  SDL's dummy driver stands in for a sound
// card, so a device that is opened shows.
TEST_F(HostOptions, HeadlessRunsNeverOpenTheSoundDevice)
{
    struct Case {
        const char* headless;
        bool wav;
        bool device;
    };
    const zevo_test::scratch_folder scratch;
    const std::string wav = (scratch.path() / "sound.wav").string();
    // SDL's dummy audio driver lets the non-headless case open a device on a machine without sound
    // hardware. It is unset at the end.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Case c : {Case{"1", false, false}, Case{"1", true, false}, Case{"0", false, true}}) {
        clear();
        // The old WAV is removed, so the file check reflects only this case.
        std::remove(wav.c_str());
        setenv("ZEVO_HEADLESS", c.headless, 1);
        if (c.wav)
            setenv("ZEVO_WAV", wav.c_str(), 1);
        pcm_output_set_live();
        ee_host.pad.controllers = false;
        ASSERT_TRUE(ee_host_apply_environment(ee_display_output::window));
        // Four stereo frames are written, so a WAV file is produced when a path is set.
        const int16_t left[4] = {100, 200, 300, 400}, right[4] = {-1, -2, -3, -4};
        pcm_output_open(pcm_source::stream);
        pcm_output_set_playing(pcm_source::stream, true);
        pcm_output_write(pcm_source::stream, left, right, 4);
        // Only ZEVO_HEADLESS=0 opens the device. With or without ZEVO_WAV, a headless run never
        // does.
        EXPECT_EQ(pcm_output_live_open(), c.device) << "ZEVO_HEADLESS=" << c.headless << (c.wav ? " with" : " without") << " ZEVO_WAV";
        pcm_output_close(pcm_source::stream);
        EXPECT_EQ(std::ifstream(wav).good(), c.wav);
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(HostOptions, ChosenConsoleCallsArePrinted)
{
    // padInit is not listed and mcInit is never called, so only the padGetState call is printed,
    // with its arguments.
    setenv("ZEVO_TRACE_CALLS", "padGetState,mcInit", 1);
    ASSERT_TRUE(ee_host_apply_environment(ee_display_output::headless));
    testing::internal::CaptureStderr();
    padInit(0);
    padGetState(1, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zevo: call padGetState(1, 0)\n");
}

TEST_F(HostOptions, AScriptFileDrivesThePads)
{
    const zevo_test::scratch_folder scratch;
    const std::string path = (scratch.path() / "pads.txt").string();
    // The first line holds CROSS on port 0. The second marks the pad on port 1 absent; the test
    // expects PAD_STATE_DISCONN there.
    std::ofstream(path) << "0-:CROSS\n2@0-:ABSENT\n";
    // The "@" prefix makes the value a file path, as in the refused "@/nonexistent/script" case.
    setenv("ZEVO_PAD_SCRIPT", ("@" + path).c_str(), 1);
    ASSERT_TRUE(ee_host_apply_environment(ee_display_output::headless));
    ee_kernel_reset();
    void* buffer = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
    ASSERT_EQ(padPortOpen(0, 0, buffer), 1);
    ASSERT_EQ(padPortOpen(1, 0, buffer), 1);
    unsigned char report[PAD_REPORT_SIZE];
    ASSERT_EQ(padRead(0, 0, report), 1);
    // The report byte is active-low: a held button clears its bit, so CROSS alone gives 0xFF with
    // only the cross bit cleared.
    EXPECT_EQ(report[3], 0xFF ^ ps2pad::cross);
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_DISCONN);
    ee_free(buffer);
}

} // namespace
