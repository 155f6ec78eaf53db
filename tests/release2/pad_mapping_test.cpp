// zevo-rc2's pads in a game and in the menus: twelve buttons per emulated pad
// (L1, R1, TRIANGLE and L2 giving X, Y, Z and Mode), and a PlayStation 2 pad
// that reports state 2 read like a stable one.
#include <array>
#include <string>

#include "console/console_support.h"
#include "frontend/pads.h"
#include "frontend/screen.h"

using namespace console_test;

namespace {

// A B C X Y Z Up Down Left Right Start Mode
using flags = std::array<uint32_t, PAD_BUTTONS>;

class Rc2Pads : public ::testing::Test {
protected:
    void TearDown() override { power_off(); }

    void start(const std::string& script)
    {
        power_on(script);
        pad_input = {};
        ui_screen = {};
        open_pad_ports();
    }

    static flags pad(int i)
    {
        flags f;
        for (int b = 0; b < PAD_BUTTONS; ++b)
            f[b] = pad_state.pad[i][b];
        return f;
    }
};

TEST_F(Rc2Pads, TwelveButtonsPerPad)
{
    struct Case {
        const char* script; // held for good from blank 0
        flags pad1, pad2;
    };
    const flags none{};
    const Case cases[] = {
        {"0-:L1+R1+TRIANGLE+L2", {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1}, none},
        {"0-:SQUARE+CROSS+CIRCLE+START", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, none},
        {"0-:UP+LEFT+R1", {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}, none},
        {"2@0-:TRIANGLE+DOWN+RIGHT", none, {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0}},
        {"0-:L2,2@0-:L1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        // R2, L3 and R3 drive nothing; the stick adds directions.
        {"0-:R2+L3+R3", none, none},
        {"0-:ANALOG+L1+LX=0+LY=255", {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0}, none},
        // State 2 counts as ready; other states that are not 6 do not.
        {"0-:STATE=2+L1+CROSS", {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, none},
        {"0-:STATE=5+L1+CROSS", none, none},
        {"0-:STATE=3+L1+CROSS", none, none},
    };
    for (const Case& c : cases) {
        start(c.script);
        pad_ingame_input(); // finds the pads ready (pausing for them) and reads nothing yet
        EXPECT_EQ(pad(0), none) << c.script;
        gfx_wait_vsync(1);
        pad_ingame_input();
        EXPECT_EQ(pad(0), c.pad1) << c.script;
        EXPECT_EQ(pad(1), c.pad2) << c.script;
    }
}

TEST_F(Rc2Pads, MenusReadAPadInState2)
{
    const struct {
        const char* script;
        uint16_t word;
    } cases[] = {
        {"0-:CROSS", ps2pad::cross},
        {"0-:STATE=2+CROSS+L1", ps2pad::cross | ps2pad::l1},
        {"0-:STATE=5+CROSS", 0},
        {"0-:STATE=7+CROSS", 0},
    };
    for (const auto& c : cases) {
        start(c.script);
        const uint64_t before = blanks();
        EXPECT_EQ(pad_read_menu(), c.word) << c.script;
        EXPECT_EQ(blanks() - before, c.word ? 1u : 0u) << c.script << ": a pad newly ready is read a blank later";
    }
}

} // namespace
