// The pads in a game: the ports opened at start-up and each frame's reports
// turned into the two emulated pads, driven through the pad stand-in by
// scripts.
#include <array>
#include <string>
#include <vector>

#include "console_support.h"
#include "frontend/pads.h"
#include "platform/trace.h"

using namespace console_test;

namespace {

using flags = std::array<uint32_t, 8>; // A B C Up Down Left Right Start

class PadInput : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform_set_trace_hook({});
        power_off();
    }

    // Powers on with the script and opens both ports as start-up does.
    void start(const std::string& script)
    {
        power_on(script);
        pad_input = {};
        open_pad_ports();
    }

    // The first release's eight buttons of pad i; it never sets X, Y, Z or Mode.
    static flags pad(int i)
    {
        constexpr pad_button order[] = {PAD_A, PAD_B, PAD_C, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_START};
        flags f;
        for (size_t k = 0; k < f.size(); ++k)
            f[k] = pad_state.pad[i][order[k]];
        for (pad_button b : {PAD_X, PAD_Y, PAD_Z, PAD_MODE})
            EXPECT_EQ(pad_state.pad[i][b], 0u) << "pad " << i << " button " << b;
        return f;
    }

    // One emulated frame: the pads' input, then the frame's vertical blank.
    // Returns the blanks that the input itself waited.
    static uint64_t frame()
    {
        const uint64_t before = blanks();
        pad_ingame_input();
        const uint64_t waited = blanks() - before;
        gfx_wait_vsync(1);
        return waited;
    }
};

TEST_F(PadInput, ReportsBecomeTheEmulatedPads)
{
    struct Case {
        const char* script; // held for good from blank 0
        flags pad1, pad2;
    };
    const flags none{};
    const Case cases[] = {
        {"0-:SQUARE+CROSS+CIRCLE+START", {1, 1, 1, 0, 0, 0, 0, 1}, none},
        {"0-:UP+LEFT", {0, 0, 0, 1, 0, 1, 0, 0}, none},
        {"0-:DOWN+RIGHT", {0, 0, 0, 0, 1, 0, 1, 0}, none},
        {"0-:TRIANGLE+L1+R1+L2+R2+L3+R3", none, none},
        {"2@0-:SQUARE+DOWN+START", none, {1, 0, 0, 0, 1, 0, 0, 1}},
        {"0-:CIRCLE,2@0-:CROSS+UP", {0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 0}},
        // The analog stick's thresholds: below 64 and above 192 press.
        {"0-:ANALOG+LX=63+LY=193", {0, 0, 0, 0, 1, 1, 0, 0}, none},
        {"0-:ANALOG+LX=64+LY=192", none, none},
        {"0-:ANALOG+LX=192+LY=64", none, none},
        {"0-:ANALOG+LX=193+LY=63", {0, 0, 0, 1, 0, 0, 1, 0}, none},
        {"2@0-:ANALOG+LX=0+LY=255", none, {0, 0, 0, 0, 1, 1, 0, 0}},
        // A stick direction adds to the d-pad's, never takes one away.
        {"0-:ANALOG+LEFT+LX=255", {0, 0, 0, 0, 0, 1, 1, 0}, none},
        {"0-:ANALOG+UP+LY=128", {0, 0, 0, 1, 0, 0, 0, 0}, none},
        // A digital pad's stick bytes are not looked at; neither is the right stick.
        {"0-:DIGITAL+LX=0+LY=0,2@0-:DIGITAL+LX=255+LY=255", none, none},
        {"0-:ANALOG+RX=0+RY=0", none, none},
    };
    for (const Case& c : cases) {
        start(c.script);
        EXPECT_EQ(frame(), 2u) << c.script << ": the first frame finds each pad stable and pauses for it";
        EXPECT_EQ(pad(0), none) << c.script << ": and reads no pad";
        EXPECT_EQ(frame(), 0u) << c.script;
        EXPECT_EQ(pad(0), c.pad1) << c.script;
        EXPECT_EQ(pad(1), c.pad2) << c.script;
    }
}

TEST_F(PadInput, OpeningWaitsForEachPortAtMostFiftyOnePolls)
{
    struct Case {
        const char* script;
        std::vector<int> polls;   // padGetState calls per port while opening
        std::vector<int> analog;  // padSetMainMode(port, 0, 1, 0) made
        uint64_t blanks;          // what opening both ports cost
    };
    const Case cases[] = {
        {"", {1, 1}, {1, 1}, 0},
        {"2@0-:ABSENT", {1, 51}, {1, 0}, 50},
        {"0-:ABSENT,2@0-:ABSENT", {51, 51}, {0, 0}, 100},
        // A pad still being found answers after a few blanks; one in error
        // (state 7) has answered but is not put into analog mode.
        {"0-3:STATE=1", {5, 1}, {1, 1}, 4},
        {"2@0-:STATE=7", {1, 1}, {1, 0}, 0},
        {"2@0-:STATE=5", {1, 51}, {1, 0}, 50},
    };
    for (const Case& c : cases) {
        std::vector<int> polls(2), analog(2);
        platform_set_trace_hook([&](const platform_call& call) {
            if (call.name == "padGetState")
                ++polls.at(std::stoi(call.args[0]));
            if (call.name == "padSetMainMode" && call.args == std::vector<std::string>{call.args[0], "0", "1", "0"})
                ++analog.at(std::stoi(call.args[0]));
        });
        start(c.script);
        platform_set_trace_hook({});
        EXPECT_EQ(polls, c.polls) << c.script;
        EXPECT_EQ(analog, c.analog) << c.script;
        EXPECT_EQ(blanks(), c.blanks) << c.script;
    }
}

TEST_F(PadInput, APadPluggedInMidGameDrivesItsPadFromTheNextFrame)
{
    // Pad 2 holds SQUARE all along but is plugged in only at blank 300; pad 1
    // holds CROSS and is pulled out from blank 400 to 409.
    start("2@0-299:ABSENT,2@0-:SQUARE,0-:CROSS,1@400-409:ABSENT");
    ASSERT_EQ(blanks(), 50u) << "opening the empty port";
    constexpr int frames = 400;
    std::vector<uint64_t> waits, pad1_b, pad2_a;
    for (int f = 0; f < frames; ++f) {
        waits.push_back(frame());
        pad1_b.push_back(pad(0)[PAD_B]);
        pad2_a.push_back(pad(1)[PAD_A]);
    }
    // Frame 0 (blank 50) finds pad 1 stable and pauses: frame f then starts at
    // blank 51 + f.  Frame 249 (blank 300) finds pad 2 stable and pauses:
    // from frame 250 on, blank 52 + f.  Frame 348 (blank 400) reads pad 1 as
    // pulled out; frame 358 (blank 410) finds it back and pauses.
    auto ranges = [](std::initializer_list<std::pair<int, int>> set) {
        std::vector<uint64_t> v(frames, 0);
        for (auto [first, last] : set)
            for (int f = first; f <= last; ++f)
                v[f] = 1;
        return v;
    };
    EXPECT_EQ(waits, ranges({{0, 0}, {249, 249}, {358, 358}}));
    EXPECT_EQ(pad2_a, ranges({{250, frames - 1}}));
    EXPECT_EQ(pad1_b, ranges({{1, 347}, {359, frames - 1}}));
}

} // namespace
