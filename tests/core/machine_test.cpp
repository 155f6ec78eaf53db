/*
 * Checks the order in which zevo_main starts the machine's modules and machine_reset resets them,
 * and how a failure in one of them stops the run. SetUp swaps machine_modules for recorders that
 * append their name to calls. A recorder returns fail_code only when its name equals failing.
 * TearDown puts machine_modules_default back. Expected call lists are compared whole, so any
 * extra, missing or reordered call fails the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine.h"
#include "frontend/frontend.h"

namespace {

// Every module entry point records its name; a few can be told to fail.
std::vector<std::string> calls;
// Returned by the recorder whose name matches failing; every other recorder returns 0.
int fail_code = 0;
// Empty means no recorder fails.
std::string failing;

// Name is the address of one of the arrays below, so each name gets its own function. failing ==
// Name compares the text, not the address.
template <const char* Name> int record_int()
{
    calls.emplace_back(Name);
    return failing == Name ? fail_code : 0;
}
// Recorder for entry points that return nothing, so it cannot fail.
template <const char* Name> void record_void() { calls.emplace_back(Name); }

// Named arrays with static storage, because a string literal cannot serve as a pointer template
// argument.
constexpr char console_init_name[] = "console_init";
constexpr char mem68k_init_name[] = "mem68k_init";
constexpr char memz80_init_name[] = "memz80_init";
constexpr char vdp_init_name[] = "vdp_init";
constexpr char cpu68k_init_name[] = "cpu68k_init";
constexpr char cpuz80_init_name[] = "cpuz80_init";
constexpr char sound_init_name[] = "sound_init";
constexpr char vdp_reset_name[] = "vdp_reset";
constexpr char cpu68k_reset_name[] = "cpu68k_reset";
constexpr char cpuz80_reset_name[] = "cpuz80_reset";
constexpr char sound_reset_name[] = "sound_reset";
constexpr char ui_main_loop_name[] = "ui_main_loop";

class MachineOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        failing.clear();
        // By position, the list holds the console start, the named initialisers in start-up order,
        // the reset steps (which begin by rerunning mem68k's initialiser), and the main loop last.
        machine_modules = {
            record_int<console_init_name>,
            {
                {"mem68k", record_int<mem68k_init_name>},
                {"memz80", record_int<memz80_init_name>},
                {"vdp", record_int<vdp_init_name>},
                {"cpu68k", record_int<cpu68k_init_name>},
                {"cpuz80", record_int<cpuz80_init_name>},
                {"sound", record_int<sound_init_name>},
            },
            record_int<mem68k_init_name>,
            record_void<vdp_reset_name>,
            record_void<cpu68k_reset_name>,
            record_void<cpuz80_reset_name>,
            record_int<sound_reset_name>,
            record_void<ui_main_loop_name>,
        };
    }
    void TearDown() override { machine_modules = machine_modules_default; }
};

TEST_F(MachineOrder, StartUpRunsEachModuleOnceThenTheMainLoop)
{
    // With nothing failing, start-up runs no reset step and returns 0 after the main loop.
    EXPECT_EQ(zevo_main(0, nullptr), 0);
    const std::vector<std::string> expected = {"console_init", "mem68k_init", "memz80_init", "vdp_init",
                                               "cpu68k_init",  "cpuz80_init", "sound_init",  "ui_main_loop"};
    EXPECT_EQ(calls, expected);
}

TEST_F(MachineOrder, AFailingModuleStopsStartUpWithItsMessage)
{
    struct Case { const char* module; int code; std::string message; size_t calls_made; };
    // calls_made counts the console start and every initialiser up to and including the failing
    // one, so mem68k, first in the list, makes 2 calls. The exit code is 1 whatever the module
    // returned, even -2, while the message quotes that value.
    const Case cases[] = {
        {mem68k_init_name, 3, "Failed to initialise mem68k module (3)", 2},
        {memz80_init_name, 1, "Failed to initialise memz80 module (1)", 3},
        {vdp_init_name, -2, "Failed to initialise vdp module (-2)", 4},
        {cpu68k_init_name, 1, "Failed to initialise cpu68k module (1)", 5},
        {cpuz80_init_name, 9, "Failed to initialise cpuz80 module (9)", 6},
        {sound_init_name, 1, "Failed to initialise sound module (1)", 7},
    };
    for (const auto& c : cases) {
        calls.clear();
        failing = c.module;
        fail_code = c.code;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(zevo_main(0, nullptr), 1) << c.module;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message + "\n");
        EXPECT_EQ(calls.size(), c.calls_made) << c.module;
        EXPECT_EQ(calls.back(), c.module);
    }
}

TEST_F(MachineOrder, AFailingConsoleEndsTheProgramAtOnce)
{
    failing = console_init_name;
    fail_code = 5;
    // A failing console returns its own code, 5, and nothing after it runs.
    EXPECT_EQ(zevo_main(0, nullptr), 5);
    EXPECT_EQ(calls, std::vector<std::string>{"console_init"});
}

TEST_F(MachineOrder, ResetOrderAndSoundFailure)
{
    machine_reset();
    const std::vector<std::string> expected = {"mem68k_init", "vdp_reset", "cpu68k_reset", "cpuz80_reset",
                                               "sound_reset"};
    // Reset runs its list in order, without the console start or the main loop.
    EXPECT_EQ(calls, expected);

    failing = sound_reset_name;
    fail_code = 1;
    try {
        // A nonzero sound reset surfaces as an EmulationError rather than as a return value.
        machine_reset();
        FAIL() << "no emulation error";
    } catch (const EmulationError& e) {
        EXPECT_STREQ(e.what(), "sound failure");
    }
}

} // namespace
