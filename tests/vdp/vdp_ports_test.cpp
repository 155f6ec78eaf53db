/*
 * Tests the VDP's control and data ports. Each PortCase is a list of Steps, such as control words,
 * data writes, reads with their expected value and status reads, which run_steps performs in
 * order, followed by Checks that expect_checks compares against registers, the code, the address,
 * the pending-word flag and memory. SetUp resets the scheduler and VDP, sets increment 2 and
 * clears the CRAM dirty flags, so each case starts fresh when called again per case. A second test
 * checks what vdp_reset restores.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/sched_doubles.h"
#include "vdp/vdp_test_support.h"

using namespace vdp_test;

namespace {

struct PortCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Check> checks;
};

class VdpPorts : public ::testing::Test {
protected:
    SchedTrace trace;
    TestWorkRam ram;
    void SetUp() override
    {
        sched_test_reset(0);
        set_reg(15, 2);
        // Reset marks every colour dirty, as ResetRestoresPowerOnState shows; clearing here lets a
        // case check that only its own write set a flag.
        std::memset(vdp_state.cram_dirty, 0, sizeof vdp_state.cram_dirty);
    }
};

TEST_F(VdpPorts, TrafficReachesRegistersAndMemories)
{
    // Worked cases: CRAM address 0x0081 reaches colour 0 and advances to 0x0083, and 0x00FE is
    // colour 63. VSRAM 0x004E is the 40th and last word, so the write at 0x0050 is dropped.
    // Increment 4 at 0xFFFE ends at 0x0002. In the register-like case 0x8F05 is taken as the
    // second word, so register 15 keeps 2 and the address becomes 0x4100. Code 9 stores nothing,
    // but its write and read each still add 2.
    const PortCase cases[] = {
        {"register write keeps the address and clears the code",
         setting(VDP_VRAM_WRITE, 0x1234) + std::vector{ctrl(0x8C81)},
         {{At::Reg, 12, 0x81}, {At::Code, 0, 0}, {At::Address, 0, 0x1234}}},
        {"register numbers 25-31 change nothing",
         setting(VDP_VRAM_WRITE, 0x1234) + std::vector{ctrl(0x9955), ctrl(0x9FAA)},
         {{At::Code, 0, VDP_VRAM_WRITE}, {At::Reg, 24, 0}, {At::Address, 0, 0x1234}}},
        {"address set-up in two words",
         setting(VDP_VRAM_WRITE, 0xC000) + std::vector{data(0x1234)},
         {{At::VramByte, 0xC000, 0x12}, {At::VramByte, 0xC001, 0x34}, {At::Address, 0, 0xC002}}},
        {"odd VRAM address lands on the even word, bytes swapped",
         setting(VDP_VRAM_WRITE, 0x0101) + std::vector{data(0x1234)},
         {{At::VramByte, 0x0100, 0x34}, {At::VramByte, 0x0101, 0x12}, {At::Address, 0, 0x0103}}},
        {"CRAM address is masked to a colour and marks it dirty",
         setting(VDP_CRAM_WRITE, 0x0081) + std::vector{data(0x0EEE)},
         {{At::CramWord, 0, 0x0EEE}, {At::CramDirty, 0, 1}, {At::CramDirty, 1, 0}, {At::Address, 0, 0x0083}}},
        {"CRAM address wraps at 128 bytes",
         setting(VDP_CRAM_WRITE, 0x00FE) + std::vector{data(0x0246)},
         {{At::CramWord, 63, 0x0246}, {At::CramDirty, 63, 1}}},
        // VRAM lies right after VSRAM in the state record: a word past the
        // 40th must not land in VRAM's first bytes.
        {"VSRAM keeps 40 words and drops the rest",
         setting(VDP_VSRAM_WRITE, 0x004E) + std::vector{data(0x0123), data(0x0456)},
         {{At::VsramWord, 0x4E, 0x0123}, {At::Address, 0, 0x0052}, {At::VramByte, 0, 0}, {At::VramByte, 1, 0}}},
        {"VSRAM read at 0x50 gives 0 and advances",
         setting(VDP_VRAM_WRITE, 0x0000) + std::vector{data(0xBEEF)} + setting(VDP_VSRAM_READ, 0x0050) +
             std::vector{read(0)},
         {{At::Address, 0, 0x0052}}},
        {"VRAM read ignores address bit 0",
         setting(VDP_VRAM_WRITE, 0x0200) + std::vector{data(0xBEEF)} + setting(VDP_VRAM_READ, 0x0201) +
             std::vector{read(0xBEEF)},
         {{At::Address, 0, 0x0203}, {At::Code, 0, VDP_VRAM_READ}}},
        {"CRAM read",
         setting(VDP_CRAM_WRITE, 0x000A) + std::vector{data(0x0ACE)} + setting(VDP_CRAM_READ, 0x000B) +
             std::vector{read(0x0ACE)},
         {}},
        {"VSRAM read",
         setting(VDP_VSRAM_WRITE, 0x0010) + std::vector{data(0x03FF)} + setting(VDP_VSRAM_READ, 0x0010) +
             std::vector{read(0x03FF)},
         {}},
        {"increment 0 never moves the address",
         std::vector{ctrl(0x8F00)} + setting(VDP_VRAM_WRITE, 0x0300) + std::vector{data(0x1111), data(0x2222)},
         {{At::VramByte, 0x0300, 0x22}, {At::Address, 0, 0x0300}}},
        {"address wraps at 16 bits",
         std::vector{ctrl(0x8F04)} + setting(VDP_VRAM_WRITE, 0xFFFE) + std::vector{data(0xA55A)},
         {{At::VramByte, 0xFFFE, 0xA5}, {At::VramByte, 0xFFFF, 0x5A}, {At::Address, 0, 0x0002}}},
        {"a register-like word while a second word is awaited is the second word",
         std::vector{ctrl(first_word(VDP_VRAM_WRITE, 0x0100)), ctrl(0x8F05)},
         {{At::Reg, 15, 2}, {At::Pending, 0, 0}, {At::Address, 0, 0x4100}, {At::Code, 0, VDP_VRAM_WRITE}}},
        {"a status read abandons a half-done setting",
         setting(VDP_VRAM_WRITE, 0x0800) + std::vector{ctrl(first_word(VDP_CRAM_WRITE, 0x0020)), status(), ctrl(0x8F04)},
         {{At::Reg, 15, 4}, {At::Pending, 0, 0}, {At::Address, 0, 0x0800}, {At::Code, 0, 0}}},
        {"a data write completes a half-done setting with the last second word",
         setting(VDP_VRAM_WRITE, 0x0400) + std::vector{ctrl(first_word(VDP_VRAM_WRITE, 0x0600)), data(0x2222)},
         {{At::VramByte, 0x0600, 0x22}, {At::VramByte, 0x0400, 0x00}, {At::Pending, 0, 0}, {At::Address, 0, 0x0602}}},
        {"a data read completes a half-done setting too",
         setting(VDP_VSRAM_WRITE, 0x0000) + std::vector{data(0x0077)} +
             std::vector{ctrl(first_word(VDP_VSRAM_READ, 0x0000)), read(0x0077)},
         {{At::Pending, 0, 0}, {At::Address, 0, 0x0002}}},
        {"a code without a meaning stores nothing but advances",
         setting(9, 0x0700) + std::vector{data(0x3333), read(0)},
         {{At::VramByte, 0x0700, 0}, {At::CramWord, 0, 0}, {At::Address, 0, 0x0704}}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run_steps(c.steps);
        expect_checks(c.checks);
    }
}

TEST_F(VdpPorts, ResetRestoresPowerOnState)
{
    // Ends with a first control word left pending, so reset must also clear ctrl_pending.
    run_steps(setting(VDP_VRAM_WRITE, 0x1000) + std::vector{data(0x1234)} + setting(VDP_CRAM_WRITE, 0x0012) +
              std::vector{data(0x0EEE), ctrl(0x8174), ctrl(first_word(VDP_VRAM_WRITE, 0))});
    // These flags are set directly, so the status check at 648 shows that reset cleared them.
    vdp_state.vint_pending = vdp_state.vblank = vdp_state.odd_frame = 1;
    vdp_reset();

    EXPECT_EQ(vram_word(0x1000), 0);
    for (uint32_t r = 0; r < 25; ++r)
        EXPECT_EQ(vdp_state.regs[r], 0) << "register " << r;
    for (uint32_t i = 0; i < 64; ++i) {
        // Colours repeat every 8 entries: colour 9 has (9 & 7) × 2 = 2 in each component, giving
        // 0x0222.
        const uint32_t v = (i & 7) * 2;
        EXPECT_EQ(cram_word(i), v << 8 | v << 4 | v) << "colour " << i;
        EXPECT_EQ(vdp_state.cram_dirty[i], 1) << "colour " << i;
    }
    EXPECT_EQ(cram_word(9), 0x0222); // blue = green = red = 1
    EXPECT_EQ(vdp_state.ctrl_pending, 0);
    EXPECT_EQ(vdp_state.address, 0);
    // With the PAL bit masked out, only FIFO empty may remain set.
    EXPECT_EQ(vdp_read_status() & ~VDP_STATUS_PAL, VDP_STATUS_FIFO_EMPTY);
}

} // namespace
