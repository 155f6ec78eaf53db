// 68000 programs that drive the VDP through its ports on the whole machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_ring.h"
#include "core/sched.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

constexpr uint32_t RESULT = 0xFFFFF8, STATUS = 0xFFFFFC;
constexpr uint32_t DONE = 0x444F4E45;

// Writes to VRAM, a DMA fill and a copy from the cartridge, each followed by
// the wait for an empty write FIFO and for DMA busy to clear, as console
// programs do: the waits end and the program finishes in its first frames.
TEST(VdpProgram, WaitsForTheFifoAndDmaAndFinishesWithinTwoFrames)
{
    const std::vector<uint8_t> image = read_testrom("vdp_wait.bin");
    if (image.empty())
        GTEST_SKIP() << "vdp_wait.bin was not built (no m68k-linux-gnu toolchain)";
    frame_ring.draw = 0; // no display here
    started_image cart(image);

    int frames = 0;
    while (frames < 10 && read68k(4, STATUS) != DONE) {
        sched_run_frame();
        ++frames;
    }
    ASSERT_EQ(read68k(4, STATUS), DONE) << "still waiting after 10 frames; PC " << std::hex << cpu68k_regs.pc;
    EXPECT_LE(frames, 2);
    // 0: every wait ended and VRAM holds the words, the fill and the copy
    // (other values name the failed check, see testroms/vdp/vdp_wait.c).
    EXPECT_EQ(read68k(4, RESULT), 0u);
}

// Fill requests for CRAM and VSRAM, and a VRAM one with a register write
// before its data word, each waited out on DMA busy: the waits end within
// the first frame and the program paints the backdrop.
TEST(VdpProgram, FillRequestsWithoutAVramWriteEndWithinAFrame)
{
    const std::vector<uint8_t> image = read_testrom("vdp_fill_end.bin");
    if (image.empty())
        GTEST_SKIP() << "vdp_fill_end.bin was not built (no m68k-linux-gnu toolchain)";
    frame_ring.draw = 0; // no display here
    started_image cart(image);

    int frames = 0;
    while (frames < 10 && read68k(4, STATUS) != DONE) {
        sched_run_frame();
        ++frames;
    }
    ASSERT_EQ(read68k(4, STATUS), DONE) << "still waiting after 10 frames; PC " << std::hex << cpu68k_regs.pc;
    EXPECT_EQ(frames, 1);
    // 0: the data words landed where they should (other values name the
    // failed check, see testroms/vdp/vdp_fill_end.c).
    EXPECT_EQ(read68k(4, RESULT), 0u);
    const auto* cram = reinterpret_cast<const uint8_t*>(vdp_state.cram);
    EXPECT_EQ(vdp_state.regs[7], 0x2B);
    EXPECT_EQ(cram[2 * 0x2B] << 8 | cram[2 * 0x2B + 1], 0x0C6A);
}

} // namespace
