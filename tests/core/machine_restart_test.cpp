// Starting a cartridge after another: nothing of the previous game's
// interrupts reaches the new one.
#include <gtest/gtest.h>

#include "core/frame_ring.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;

namespace {

TEST(MachineRestart, AnInterruptLeftWaitingByThePreviousGameIsDropped)
{
    // The program loops at 0x200; the level-4 vector points to another loop at 0x300.
    std::vector<uint8_t> image = rom_image(0x1000);
    put_be32(image, 0x70, 0x300);
    for (const size_t at : {size_t{0x200}, size_t{0x300}}) {
        image[at] = 0x60;
        image[at + 1] = 0xFE;
    }
    {
        started_image first(image);
        cpu68k_regs.sr = 0x2700;
        cpu68k_regs.pending_level = 4; // a line interrupt that waits for the mask
    }
    started_image second(image);
    EXPECT_EQ(cpu68k_regs.pending_level, 0);
    reg68k_run(200);
    EXPECT_EQ(cpu68k_regs.pc, 0x200u) << "the new game runs its own code, not the old interrupt";
}

TEST(MachineRestart, ANewGameStartsItsFirstFrameAtLineZero)
{
    std::vector<uint8_t> image = rom_image(0x1000);
    image[0x200] = 0x60; // a loop
    image[0x201] = 0xFE;
    frame_ring.draw = 0; // no display here
    const uint32_t pal = machine_pal;
    machine_pal = 1;
    {
        started_image first(image);
        sched_state.line = 300; // a PAL game that stopped late in its frame
    }
    machine_pal = 0;
    started_image second(image);
    machine_pal = pal;
    ASSERT_EQ(sched_state.line, 0u);
    const uint32_t frame = sched_state.frame;
    sched_run_frame();
    EXPECT_EQ(sched_state.frame, frame + 1) << "the NTSC frame ends";
}

} // namespace
