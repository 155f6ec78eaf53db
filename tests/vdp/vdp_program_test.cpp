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

// Starts the test program rom and runs frames until it is done, at most 10;
// then checks that main returned 0 (other values name the check that failed,
// see the program's source in testroms/vdp/) and calls check with the
// number of frames run, while the machine still holds the program.
template <class Check> void run_program(const char* rom, Check check)
{
    const std::vector<uint8_t> image = read_testrom(rom);
    if (image.empty())
        GTEST_SKIP() << rom << " was not built (no m68k-linux-gnu toolchain)";
    frame_ring.draw = 0; // no display here
    started_image cart(image);

    int frames = 0;
    while (frames < 10 && read68k(4, STATUS) != DONE) {
        sched_run_frame();
        ++frames;
    }
    ASSERT_EQ(read68k(4, STATUS), DONE) << "still waiting after 10 frames; PC " << std::hex << cpu68k_regs.pc;
    EXPECT_EQ(read68k(4, RESULT), 0u);
    check(frames);
}

// Writes to VRAM, a DMA fill and a copy from the cartridge, each followed by
// the wait for an empty write FIFO and for DMA busy to clear, as console
// programs do: the waits end and the program finishes in its first frames,
// with VRAM holding the words, the fill and the copy.
TEST(VdpProgram, WaitsForTheFifoAndDmaAndFinishesWithinTwoFrames)
{
    run_program("vdp_wait.bin", [](int frames) { EXPECT_LE(frames, 2); });
}

// Fill requests for CRAM and VSRAM, and a VRAM one with a register write
// before its data word, each waited out on DMA busy: the waits end within
// the first frame, the data words landed where they should, and the program
// paints the backdrop.
TEST(VdpProgram, FillRequestsWithoutAVramWriteEndWithinAFrame)
{
    run_program("vdp_fill_end.bin", [](int frames) {
        EXPECT_EQ(frames, 1);
        const auto* cram = reinterpret_cast<const uint8_t*>(vdp_state.cram);
        EXPECT_EQ(vdp_state.regs[7], 0x2B);
        EXPECT_EQ(cram[2 * 0x2B] << 8 | cram[2 * 0x2B + 1], 0x0C6A);
    });
}

} // namespace
