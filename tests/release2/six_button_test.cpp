// The second release's pads and version register: the six-button protocol
// on the pad data ports, its time-out across frame ends, the resets, and a
// 68000 program that reads the pad as games do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "core/machine.h"
#include "frontend/frontend.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/pad.h"
#include "release2/release2.h"
#include "tests/core/cart_fixture.h"

namespace {

using namespace zevo_test;

// Data and control ports of pads 1 and 2, reached with byte accesses.
constexpr uint32_t PORT1 = 0xA10003, CTRL1 = 0xA10009;
constexpr uint32_t PORT2 = 0xA10005, CTRL2 = 0xA1000B;

// One step of a pad port's script: write a byte, read and expect one, set the
// clock count, or end the frame.
struct step {
    // A read checks the port against value. A clock step sets cpu68k_clock_count to value. A frame
    // end ignores value.
    enum kind { write, read, clock, frame_end } what;
    uint32_t value;
};
step W(uint32_t v) { return {step::write, v}; }
step R(uint32_t v) { return {step::read, v}; }
step C(uint32_t v) { return {step::clock, v}; }
step F() { return {step::frame_end, 0}; }

// six is the six_button_mode for the case, pressed lists PAD_ indices set in pad_state, and ctrl
// is written to the control port before the steps run.
struct script_case {
    const char* name;
    uint32_t six;
    std::vector<int> pressed;
    uint8_t ctrl;
    std::vector<step> steps;
    int pad = 0; // 0: port 1, 1: port 2; the other pad presses nothing
};

// Every test starts in three-button mode with region code 0, after a machine reset.
class SixButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_modules_once();
        machine_reset();
        six_button_mode = 0;
        region_code = 0;
    }
    void TearDown() override
    {
        six_button_mode = 0;
        region_code = 0;
    }

    // mem68k_init comes before the buttons are pressed because it clears the port phases, the
    // arming and pad_state's pressed buttons, as ResetsRestartThePhase shows. Pressing first would
    // have those presses undone.
    static void run(const script_case& c)
    {
        mem68k_init();
        six_button_mode = c.six;
        cpu68k_clock_count = 0;
        for (int b : c.pressed)
            pad_state.pad[c.pad][b] = 1;
        const uint32_t port = c.pad == 0 ? PORT1 : PORT2;
        // With 0x40 the CPU drives TH. With 0xFF every line is an output, and a read gives back
        // the byte that was written.
        write68k(1, c.pad == 0 ? CTRL1 : CTRL2, c.ctrl);
        int n = 0;
        for (const step& s : c.steps) {
            switch (s.what) {
            case step::write: write68k(1, port, s.value); break;
            case step::read: EXPECT_EQ(read68k(1, port), s.value) << c.name << ", step " << n; break;
            case step::clock: cpu68k_clock_count = s.value; break;
            // cpu68k_clear_clocks records the current count as the port's frame_base: 5000 in
            // ResetsRestartThePhase.
            case step::frame_end: cpu68k_clear_clocks(); break;
            }
            ++n;
        }
        // Left at zero so that later code sees no stale time.
        cpu68k_clock_count = 0;
    }
};

// From reset with A, Z and Mode pressed, the reads follow TH. They start at 0x7F and 0x23; the
// third low phase gives 0x20, and the next high phase gives 0x76 (0x7F with bits 0 and 3 cleared).
// The fourth low phase gives 0x2F, and then the cycle starts over. The time limit is 8192 clocks
// from the last write: 1000 + 8192 is still armed, while 1000 + 8193 starts over. Across a frame
// end the stamp is at 127000 and the frame ends at 127500, so a read at 7600 is 8100 clocks on and
// still armed, while a read at 7700 is 8200 clocks on and times out.
TEST_F(SixButton, AnswersByEdgeCountAndTh)
{
    // Pressed: A, Z and Mode (and X, Y for the three-button cases).
    const std::vector<int> azm = {PAD_A, PAD_Z, PAD_MODE};
    const script_case cases[] = {
        {"three-button pad hides X Y Z Mode", 0, {PAD_A, PAD_X, PAD_Y, PAD_Z, PAD_MODE}, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), R(0x23), W(0x40), R(0x7F), W(0x00), R(0x23), W(0x40), R(0x7F)}},
        {"sequence from reset", 1, azm, 0x40,
         {W(0x40), R(0x7F), W(0x00), R(0x23), W(0x40), R(0x7F), W(0x00), R(0x20), W(0x40), R(0x76), W(0x00),
          R(0x2F), W(0x40), R(0x7F), W(0x00), R(0x23)}},
        {"a repeated TH high counts once", 1, azm, 0x40,
         {W(0x40), W(0x40), W(0x00), W(0x00), W(0x40), W(0x00), R(0x20)}},
        {"8192 clocks after arming still armed", 1, azm, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), C(1000), W(0x40), C(1000 + 8192), R(0x76)}},
        {"8193 clocks after arming starts over", 1, azm, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), C(1000), W(0x40), C(1000 + 8193), R(0x7F), W(0x00), R(0x23),
          W(0x40), W(0x00), W(0x40), W(0x00), R(0x20)}},
        {"writes while armed renew the stamp", 1, azm, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), C(1000), W(0x40), C(9000), W(0x40), C(9000 + 8192), R(0x76)}},
        {"time-out only at a read", 1, azm, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), C(1000), W(0x40), C(20000), W(0x00), R(0x2F)}},
        {"arming across a frame end measures the true time", 1, azm, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), C(127000), W(0x40), C(127500), F(), C(7600), R(0x76), C(7700),
          R(0x7F), W(0x00), R(0x23)}},
        {"outputs pass the data latch", 1, azm, 0xFF,
         {W(0x40), W(0x00), W(0x40), W(0x00), R(0x00), W(0x5A), R(0x5A)}},
        // The second pad answers on its own port with its own buttons and edges.
        {"port 2: three-button pad hides X Y Z Mode", 0, {PAD_A, PAD_X, PAD_Y, PAD_Z, PAD_MODE}, 0x40,
         {W(0x40), W(0x00), W(0x40), W(0x00), R(0x23), W(0x40), R(0x7F), W(0x00), R(0x23), W(0x40), R(0x7F)}, 1},
        {"port 2: sequence from reset", 1, azm, 0x40,
         {W(0x40), R(0x7F), W(0x00), R(0x23), W(0x40), R(0x7F), W(0x00), R(0x20), W(0x40), R(0x76), W(0x00),
          R(0x2F), W(0x40), R(0x7F), W(0x00), R(0x23)}, 1},
    };
    for (const script_case& c : cases)
        run(c);
}

// Five writes hold three rising TH edges.
TEST_F(SixButton, ResetsRestartThePhase)
{
    pad_state.pad[0][PAD_A] = 1;
    six_button_mode = 1;
    for (uint32_t v : {0x40u, 0x00u, 0x40u, 0x00u, 0x40u})
        write68k(1, PORT1, v);
    EXPECT_EQ(six_button.port[0].edges, 3);
    cpu68k_clock_count = 5000;
    cpu68k_clear_clocks();
    EXPECT_EQ(six_button.port[0].frame_base, 5000u);
    // A CPU reset clears frame_base; only mem68k_init clears the edge count, the arming and the
    // pressed buttons.
    cpu68k_reset();
    EXPECT_EQ(six_button.port[0].frame_base, 0u);
    mem68k_init();
    EXPECT_EQ(six_button.port[0].edges, 0);
    EXPECT_EQ(six_button.port[0].armed, 0u);
    EXPECT_EQ(pad_state.pad[0][PAD_A], 0u);
}

// Follows the same formula as the timing test: region << 6 | 0x20.
TEST_F(SixButton, VersionRegisterFollowsTheRegion)
{
    const struct { uint32_t region, version; } cases[] = {{0, 0x20}, {1, 0x60}, {2, 0xA0}, {3, 0xE0}};
    for (const auto& c : cases) {
        region_code = c.region;
        EXPECT_EQ(read68k(1, 0xA10001), c.version) << c.region;
    }
}

// The pad in port 0 driven by a script, as the console program's pads are.
class ModeButton : public SixButton {
protected:
    // The pad host is stopped with an empty script before the buffer is freed.
    void TearDown() override
    {
        pad_host_start({}, false);
        ee_free(buffer_);
        SixButton::TearDown();
    }
    void start_pads(const std::string& script)
    {
        ee_host.output = ee_display_output::headless;
        pad_host_start({script, 0, false}, false);
        ee_kernel_reset();
        ASSERT_EQ(padInit(0), 1);
        // Allocated once and reused by each case's padPortOpen; freed in TearDown.
        if (buffer_ == nullptr)
            buffer_ = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
        ASSERT_EQ(padPortOpen(0, 0, buffer_), 1);
    }
    void* buffer_ = nullptr;
};

// Holding L2 at reset makes pad_mode_held report 1, and machine_reset then turns six-button mode
// off. SELECT, or L1, R1 and TRIANGLE held together, leave it on.
TEST_F(ModeButton, HeldAtResetTurnsSixButtonModeOff)
{
    const struct { const char* script; int held; uint32_t mode_after_reset; } cases[] = {
        {"0-:L2", 1, 0},
        {"0-:SELECT", 0, 1},
        {"0-:L1+R1+TRIANGLE", 0, 1},
    };
    for (const auto& c : cases) {
        start_pads(c.script);
        EXPECT_EQ(pad_mode_held(), c.held) << c.script;
        six_button_mode = 1;
        machine_reset();
        EXPECT_EQ(six_button_mode, c.mode_after_reset) << c.script;
    }
}

// A file that cannot be opened gives an empty vector, which ProgramReadsThePadAsGamesDo takes as
// "not built".
std::vector<uint8_t> read_program(const std::string& name)
{
    std::ifstream in(std::string(ZEVO_TESTROMS) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SixButton, ProgramReadsThePadAsGamesDo)
{
    std::vector<uint8_t> image = read_program("sixbutton");
    if (image.empty())
        GTEST_SKIP() << "the 68000 test programs were not built (no m68k-linux-gnu toolchain)";
    // Up, C, Start, Y and Mode pressed.
    constexpr uint32_t six_read = 0x01 | 0x20 | 0x80 | 0x200 | 0x800 | 0x8000;
    // The three-button read lacks Y, Mode and bit 15, which marks the six-button pad.
    constexpr uint32_t three_read = 0x01 | 0x20 | 0x80;
    // The expected long holds the same read in both of its halves.
    const struct { uint32_t six; uint32_t expected; } cases[] = {
        {1, six_read | six_read << 16},
        {0, three_read | three_read << 16},
    };
    for (const auto& c : cases) {
        started_image cart(image);
        six_button_mode = c.six;
        for (int b : {PAD_UP, PAD_C, PAD_START, PAD_Y, PAD_MODE})
            pad_state.pad[0][b] = 1;
        // Runs in chunks of 2000 until the long at 0xFFFFFC holds the program's end marker, for at
        // most 1000 chunks.
        for (int i = 0; i < 1000 && read68k(4, 0xFFFFFC) != 0x444F4E45; ++i)
            reg68k_run(2000);
        // On failure the message shows the PC where the program stopped.
        ASSERT_EQ(read68k(4, 0xFFFFFC), 0x444F4E45u) << "PC " << std::hex << cpu68k_regs.pc;
        EXPECT_EQ(read68k(4, 0xFFFFF8), c.expected) << std::hex << read68k(4, 0xFFFFF8);
    }
}

} // namespace
