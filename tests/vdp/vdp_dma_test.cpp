/*
 * Tests the VDP's DMA, copies from 68000 memory (the cartridge image or work RAM) into VRAM, CRAM
 * or VSRAM, fills armed by the control port, VRAM-to-VRAM copies, and reset during a transfer.
 * Each case calls SetUp again for a fresh machine, loads the length into registers 19/20 and the
 * source or type into 21-23, then issues a control-port setting with the DMA flag, which starts or
 * arms the transfer. Checks then read memory, the address, registers, dma_busy, dma_bytes_left and
 * the 68000 clock stall. TestImage installs a patterned cartridge image for one scope and puts the
 * previous one back when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/cart.h"
#include "core/sched_doubles.h"
#include "vdp/vdp_test_support.h"

using namespace vdp_test;

namespace {

// A cartridge image whose word at byte offset o is o / 2 + 0x100 (so a word
// tells where it was read from), followed by the zero bytes every image has.
struct TestImage {
    std::vector<uint8_t> bytes;
    cart_image_t saved = cart_image;
    // The vector zero-fills the CART_IMAGE_PAD bytes past the image; reads past the end meet these
    // zeros.
    explicit TestImage(uint32_t length) : bytes(length + CART_IMAGE_PAD)
    {
        // The bound o + 1 < length stops before an odd final byte. For example, offset 0x200 holds
        // word 0x0200 and offset 0x202 holds 0x0201.
        for (uint32_t o = 0; o + 1 < length; o += 2) {
            bytes[o] = static_cast<uint8_t>((o / 2 + 0x100) >> 8);
            bytes[o + 1] = static_cast<uint8_t>(o / 2 + 0x100);
        }
        // An odd last byte gets 0xEE, which the "odd length keeps the last byte" case expects to
        // see as 0xEE00.
        if (length & 1)
            bytes[length - 1] = 0xEE;
        cart_image = {bytes.data(), length, 0};
    }
    ~TestImage() { cart_image = saved; }
};

// Computes the word the image holds at an offset, so expectations need no image; it agrees with
// the constructor only below the image length.
uint16_t image_word(uint32_t offset) { return static_cast<uint16_t>(offset / 2 + 0x100); }

class VdpDma : public ::testing::Test {
protected:
    SchedTrace trace;
    TestWorkRam ram;
    void SetUp() override
    {
        sched_test_reset(0);
        // Display enabled, DMA enabled, 40-cell mode, increment 2.
        set_reg(1, 0x54);
        set_reg(12, 0x81);
        set_reg(15, 2);
    }
    // Splits a length into its low byte (register 19) and high byte (register 20).
    static void set_length(uint32_t n)
    {
        set_reg(19, n & 0xFF);
        set_reg(20, n >> 8);
    }
    // A copy from 68000 memory: the source as a 68000 byte address.
    static void set_68k_source(uint32_t address)
    {
        set_reg(21, (address >> 1) & 0xFF);
        set_reg(22, (address >> 9) & 0xFF);
        set_reg(23, (address >> 17) & 0x7F);
    }
};

TEST_F(VdpDma, CopyFrom68kMemory)
{
    TestImage image(0x40000);
    // The mixed pattern makes neighbouring RAM words differ, so a word read from the wrong offset
    // shows.
    for (uint32_t i = 0; i < 0x10000; ++i)
        ram.bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    auto ram_word = [&](uint32_t o) { return static_cast<uint16_t>(ram.bytes[o] << 8 | ram.bytes[o + 1]); };

    struct Case {
        const char* name;
        uint32_t code, target_address, source, length;
        uint32_t first_read;   // image or RAM offset of the first word
        uint32_t second_read;  // and of the second, showing the wrap
        uint32_t source_after; // registers 21/22 afterwards
        int32_t stall_bytes;
    };
    // Worked source_after: source 0x3FFFE is word address 0x1FFFF, so registers 21/22 hold 0xFFFF.
    // Two words later they wrap to 0x0001 while register 23 stays the same, and the second read
    // comes from 0x20000, the start of the same 128 KB block.
    const Case cases[] = {
        {"image to VRAM", VDP_VRAM_WRITE, 0x2000, 0x000200, 3, 0x200, 0x202, 0x0103, 6},
        {"image to odd VRAM address", VDP_VRAM_WRITE, 0x2001, 0x000200, 2, 0x200, 0x202, 0x0102, 4},
        {"image to CRAM", VDP_CRAM_WRITE, 0x0004, 0x000200, 2, 0x200, 0x202, 0x0102, 2},
        {"image to VSRAM", VDP_VSRAM_WRITE, 0x0010, 0x000200, 2, 0x200, 0x202, 0x0102, 2},
        {"image index wraps within its 128 KB block", VDP_VRAM_WRITE, 0x0000, 0x03FFFE, 2, 0x3FFFE, 0x20000, 0x0001, 4},
        {"work RAM from 0xFF0000 reads offset 0", VDP_VRAM_WRITE, 0x0000, 0xFF0000, 2, 0, 2, 0x8002, 4},
        {"work RAM index wraps within 64 KB", VDP_VRAM_WRITE, 0x0000, 0xFFFFFE, 2, 0xFFFE, 0, 0x0001, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Sources from 0xE00000 up are expected to come from work RAM; first_read and second_read
        // are then RAM offsets.
        const bool from_ram = c.source >= 0xE00000;
        set_length(c.length);
        set_68k_source(c.source);
        // Kept to show that the copy advances only registers 21/22, never 23.
        const uint32_t reg23 = vdp_state.regs[23];
        // The copy runs and stalls the 68000 inside set_address, so the clock must be read before
        // that call.
        const uint32_t clock = cpu68k_clock_count;
        set_address(c.code, c.target_address, true);

        const uint16_t w0 = from_ram ? ram_word(c.first_read) : image_word(c.first_read);
        const uint16_t w1 = from_ram ? ram_word(c.second_read) : image_word(c.second_read);
        switch (c.code) {
        case VDP_VRAM_WRITE: {
            const uint32_t a = c.target_address & ~1u;
            // An odd target stores the word at the even address with its bytes swapped: target
            // 0x2001 with w0 = 0x0200 leaves 0x0002 at 0x2000.
            EXPECT_EQ(vram_word(a), (c.target_address & 1) ? (w0 >> 8 | (w0 & 0xFF) << 8) : w0);
            EXPECT_EQ(vram_word(a + 2), (c.target_address & 1) ? (w1 >> 8 | (w1 & 0xFF) << 8) : w1);
            break;
        }
        case VDP_CRAM_WRITE:
            // CRAM is indexed by colour, half the byte address.
            EXPECT_EQ(cram_word(c.target_address / 2), w0);
            EXPECT_EQ(cram_word(c.target_address / 2 + 1), w1);
            break;
        default:
            EXPECT_EQ(vsram_word(c.target_address), w0);
            EXPECT_EQ(vsram_word(c.target_address + 2), w1);
            break;
        }
        // With increment 2 the address moves two bytes per word and is compared as 16 bits.
        EXPECT_EQ(vdp_state.address, static_cast<uint16_t>(c.target_address + 2 * c.length));
        EXPECT_EQ(vdp_state.regs[19], 0);
        EXPECT_EQ(vdp_state.regs[20], 0);
        EXPECT_EQ(vdp_state.regs[21] | vdp_state.regs[22] << 8, c.source_after);
        EXPECT_EQ(vdp_state.regs[23], reg23);
        EXPECT_EQ(vdp_state.dma_busy, 0);
        // At a line start on a displayed 40-cell line 18 bytes move per line.
        EXPECT_EQ(cpu68k_clock_count - clock, static_cast<uint32_t>(c.stall_bytes / 18.0f * 487));
        EXPECT_EQ(cpu68k_hold, 0u);
    }
}

TEST_F(VdpDma, CopyNeverReadsPastTheImage)
{
    struct Case {
        const char* name;
        uint32_t image_length, source, length;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {"runs off the end into zeros", 0x104, 0x000100, 4, {image_word(0x100), image_word(0x102), 0, 0}},
        {"odd length keeps the last byte", 0x103, 0x000100, 3, {image_word(0x100), 0xEE00, 0}},
        {"a block beyond the image reads 0", 0x20000, 0x7E0000, 2, {0, 0}},
        {"no image at all reads 0", 0, 0x000000, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Built after SetUp and destroyed at the end of each iteration, so every case gets its own
        // image length.
        TestImage image(c.image_length);
        // Replaces the image TestImage installed with none at all; the destructor still restores
        // the saved one.
        if (c.image_length == 0)
            cart_image = {nullptr, 0, 0};
        // With these bytes preset to 0xFF, a word that reads 0 proves the copy wrote zeros rather
        // than skipping the write.
        std::memset(vdp_state.vram, 0xFF, 0x100);
        set_length(c.length);
        set_68k_source(c.source);
        set_address(VDP_VRAM_WRITE, 0, true);
        for (uint32_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(vram_word(2 * i), c.words[i]) << "word " << i;
    }
}

TEST_F(VdpDma, CopyOfNothingOrToNowhere)
{
    TestImage image(0x1000);
    struct Case {
        const char* name;
        uint32_t code, length;
        bool dma_enabled;
    };
    const Case cases[] = {
        {"length 0 copies nothing and does not stall", VDP_VRAM_WRITE, 0, true},
        {"a read code copies nothing", VDP_VRAM_READ, 4, true},
        {"DMA disabled only sets the address", VDP_VRAM_WRITE, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // 0x44 is 0x54 with bit 4 cleared; in SetUp's comment that bit is what enables DMA.
        if (!c.dma_enabled)
            set_reg(1, 0x44);
        set_length(c.length);
        set_68k_source(0x000100);
        set_address(c.code, 0x0400, true);
        EXPECT_EQ(vram_word(0x0400), 0);
        EXPECT_EQ(vdp_state.address, 0x0400);
        EXPECT_EQ(vdp_state.code, c.code);
        EXPECT_EQ(vdp_state.dma_busy, 0);
        // sched_test_reset(0) starts the clock at 0, so any stall would show here.
        EXPECT_EQ(cpu68k_clock_count, 0u);
        // None of these cases uses up the length registers.
        EXPECT_EQ(vdp_state.regs[19] | vdp_state.regs[20] << 8, c.length);
    }
}

// A fill armed by the control port lasts until the next data-port write: a
// VRAM write runs it, any other write ends it as an empty fill would.  Either
// way DMA busy clears at the next line's countdown.
TEST_F(VdpDma, ArmedFillEndsAtTheNextDataWrite)
{
    struct Case {
        const char* name;
        uint32_t increment, length, address;
        std::vector<Step> before_data; // traffic between arming and the data write
        std::vector<Check> checks;
        uint32_t code = VDP_VRAM_WRITE; // of the setting that arms the fill
    };
    // Worked trace of the first case: the data write puts 0xAB at 0x1000 and 0x00 at 0x1001,
    // leaving the address at 0x1001. Each of the four fill steps then writes 0xAB at the address
    // with bit 0 flipped and advances by 1, hitting 0x1000, 0x1003, 0x1002 and 0x1005 and ending
    // at 0x1005. In every fill case here, dma_bytes_left is the length plus one.
    const Case cases[] = {
        {"four steps of increment 1", 1, 4, 0x1000, {},
         {{At::VramByte, 0x1000, 0xAB}, {At::VramByte, 0x1001, 0x00}, {At::VramByte, 0x1002, 0xAB},
          {At::VramByte, 0x1003, 0xAB}, {At::VramByte, 0x1004, 0x00}, {At::VramByte, 0x1005, 0xAB},
          {At::VramByte, 0x1006, 0x00}, {At::Address, 0, 0x1005}, {At::DmaLeft, 0, 5}, {At::DmaBusy, 0, 1},
          {At::Reg, 19, 0}, {At::Reg, 20, 0}}},
        {"increment 2 fills every other byte", 2, 3, 0x2000, {},
         {{At::VramByte, 0x2000, 0xAB}, {At::VramByte, 0x2001, 0x00}, {At::VramByte, 0x2002, 0x00},
          {At::VramByte, 0x2003, 0xAB}, {At::VramByte, 0x2005, 0xAB}, {At::VramByte, 0x2007, 0xAB},
          {At::VramByte, 0x2009, 0x00}, {At::Address, 0, 0x2008}, {At::DmaLeft, 0, 4}}},
        {"length 0 writes only the data word", 2, 0, 0x3000, {},
         {{At::VramByte, 0x3000, 0xAB}, {At::VramByte, 0x3003, 0x00}, {At::Address, 0, 0x3002}, {At::DmaLeft, 0, 1},
          {At::DmaBusy, 0, 1}}},
        {"a CRAM write ends the armed fill; a VRAM write before the countdown runs another", 1, 2, 0x4000,
         setting(VDP_CRAM_WRITE, 0x0002) + std::vector{data(0x0EEE)} + setting(VDP_VRAM_WRITE, 0x4000),
         {{At::CramWord, 1, 0x0EEE}, {At::VramByte, 0x4000, 0xAB}, {At::VramByte, 0x4001, 0x00},
          {At::VramByte, 0x4002, 0x00}, {At::VramByte, 0x4003, 0xAB}, {At::DmaLeft, 0, 3}}},
        // Not VRAM: the word is stored as any such write is, nothing is filled.
        {"a CRAM fill request ends at its data write", 2, 4, 0x0010, {},
         {{At::CramWord, 8, 0xAB00}, {At::CramWord, 9, 0x0222}, {At::VramByte, 0x0013, 0x00}, {At::Address, 0, 0x0012},
          {At::DmaLeft, 0, 1}, {At::DmaBusy, 0, 1}, {At::Reg, 19, 4}},
         VDP_CRAM_WRITE},
        {"a VSRAM fill request ends at its data write", 2, 4, 0x0004, {},
         {{At::VsramWord, 4, 0xAB00}, {At::VsramWord, 6, 0}, {At::VramByte, 0x0007, 0x00}, {At::Address, 0, 0x0006},
          {At::DmaLeft, 0, 1}, {At::DmaBusy, 0, 1}, {At::Reg, 19, 4}},
         VDP_VSRAM_WRITE},
        {"a register write in between leaves a data write that stores nothing and ends the fill", 2, 4, 0x5000,
         {ctrl(reg_word(1, 0x54))},
         {{At::Code, 0, 0}, {At::VramByte, 0x5000, 0x00}, {At::VramByte, 0x5003, 0x00}, {At::Address, 0, 0x5002},
          {At::DmaLeft, 0, 1}, {At::DmaBusy, 0, 1}, {At::Reg, 19, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_reg(15, c.increment);
        set_length(c.length);
        set_reg(23, 0x80);
        set_address(c.code, c.address, true);
        // Arming sets busy without counting any bytes; the count begins only with the data write.
        EXPECT_EQ(vdp_state.dma_busy, 1);
        EXPECT_EQ(vdp_state.dma_bytes_left, 0) << "armed, not run";
        run_steps(c.before_data);
        vdp_data_write(0xAB00);
        expect_checks(c.checks);
        // The fill consumes registers 19/20 but leaves the type in register 23.
        EXPECT_EQ(vdp_state.regs[23], 0x80);

        // At most 18 bytes are left, one displayed line's worth.
        cpu68k_clock_count = line_events[LINE_HBLANK];
        sched_run_due_events();
        EXPECT_EQ(vdp_state.dma_busy, 0) << "after the countdown";
        EXPECT_EQ(vdp_read_status() & VDP_STATUS_DMA, 0);
    }
}

TEST_F(VdpDma, VramCopy)
{
    // This pattern gives neighbouring bytes different values, so a byte copied from the wrong
    // source shows.
    for (uint32_t i = 0; i < 0x10000; ++i)
        vdp_state.vram[i] = static_cast<uint8_t>(i ^ (i >> 8));
    // Each case restores VRAM from this snapshot, because copies change it and expectations index
    // into it.
    std::vector<uint8_t> before(vdp_state.vram, vdp_state.vram + 0x10000);

    struct Case {
        const char* name;
        uint32_t source, address, length, increment;
        std::vector<Check> checks;
    };
    // Copy lengths count bytes, and dma_bytes_left starts at twice the length: 3 gives 6, and
    // length 0 means 65536 bytes, so 131072. In the overlap case each byte written at 0x1001
    // onward is read back as the next source byte, so before[0x1000] repeats.
    const Case cases[] = {
        {"a plain copy", 0x1000, 0x8000, 3, 1,
         {{At::VramByte, 0x8000, before[0x1000]}, {At::VramByte, 0x8002, before[0x1002]},
          {At::VramByte, 0x8003, before[0x8003]}, {At::Address, 0, 0x8003}, {At::Reg, 21, 0x03}, {At::Reg, 22, 0x10},
          {At::DmaLeft, 0, 6}, {At::DmaBusy, 0, 1}, {At::Reg, 19, 0}, {At::Reg, 20, 0}}},
        {"overlapping ranges repeat copied bytes", 0x1000, 0x1001, 4, 1,
         {{At::VramByte, 0x1001, before[0x1000]}, {At::VramByte, 0x1002, before[0x1000]},
          {At::VramByte, 0x1004, before[0x1000]}, {At::VramByte, 0x1005, before[0x1005]}}},
        {"source wraps at 64 KB", 0xFFFF, 0x2000, 2, 2,
         {{At::VramByte, 0x2000, before[0xFFFF]}, {At::VramByte, 0x2002, before[0x0000]}, {At::Reg, 21, 0x01},
          {At::Reg, 22, 0x00}, {At::Address, 0, 0x2004}}},
        {"length 0 copies 65536 bytes", 0x0000, 0x0000, 0, 1,
         {{At::DmaLeft, 0, 131072}, {At::Address, 0, 0x0000}, {At::Reg, 21, 0}, {At::Reg, 22, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::memcpy(vdp_state.vram, before.data(), before.size());
        set_reg(15, c.increment);
        set_length(c.length);
        set_reg(21, c.source & 0xFF);
        set_reg(22, c.source >> 8);
        // 0xC0 in register 23 selects a VRAM copy, with the source in 21/22 as a plain VRAM byte
        // address.
        set_reg(23, 0xC0);
        set_address(VDP_VRAM_WRITE, c.address, true);
        expect_checks(c.checks);
    }
}

TEST_F(VdpDma, VramWriteDuringCopyCountdownRunsAnEmptyFill)
{
    set_reg(15, 1);
    set_length(8);
    set_reg(23, 0xC0);
    set_address(VDP_VRAM_WRITE, 0x0100, true);
    // Length 8 gives a countdown of 16.
    ASSERT_EQ(vdp_state.dma_bytes_left, 16);
    vdp_data_write(0x5A5A);
    EXPECT_EQ(vdp_state.dma_bytes_left, 1);
    EXPECT_EQ(vdp_state.dma_busy, 1);
    // The copy's 8 steps take the address from 0x0100 to 0x0108, and the data write's increment of
    // 1 makes 0x0109.
    EXPECT_EQ(vdp_state.address, 0x0109);
}

// Only a fill that the control port armed ends at a write that is not to
// VRAM; a count already running is left to the scheduler.
TEST_F(VdpDma, OtherWritesLeaveARunningCountdownAlone)
{
    struct Case {
        const char* name;
        std::vector<Step> start; // the transfer, then the setting of the CRAM write
        int32_t left;            // its count, which the CRAM write keeps
    };
    const auto fill = std::vector{ctrl(reg_word(23, 0x80))} + setting(VDP_VRAM_WRITE, 0x1000, true);
    const auto copy = std::vector{ctrl(reg_word(23, 0xC0))} + setting(VDP_VRAM_WRITE, 0x2000, true);
    // Only register 19 is written: 0x40 gives a copy count of 0x80 and a run fill count of 0x41.
    const auto length = std::vector{ctrl(reg_word(19, 0x40))};
    const auto to_cram = setting(VDP_CRAM_WRITE, 0x0000);
    const Case cases[] = {
        {"a VRAM copy", length + copy + to_cram, 0x80},
        {"a fill that has run", length + fill + std::vector{data(0xAB00)} + to_cram, 0x41},
        {"a VRAM copy requested over an armed fill", fill + length + copy + to_cram, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run_steps(c.start);
        ASSERT_EQ(vdp_state.dma_bytes_left, c.left);
        vdp_data_write(0x0EEE);
        expect_checks({{At::CramWord, 0, 0x0EEE}, {At::DmaLeft, 0, static_cast<uint32_t>(c.left)}, {At::DmaBusy, 0, 1}});
    }
}

// A reset in the middle of a transfer leaves nothing armed: the next game's
// first VRAM write must not run a stale fill over its VRAM.
TEST_F(VdpDma, ResetDisarmsTransfers)
{
    // Register 23 values: 0x80 arms a fill, and 0xC0 starts a VRAM copy whose countdown is still
    // running at reset.
    for (const uint32_t type : {0x80u, 0xC0u}) { // an armed fill, a VRAM copy being counted down
        SCOPED_TRACE(type);
        SetUp();
        set_length(0x10);
        set_reg(23, type);
        set_address(VDP_VRAM_WRITE, 0x0200, true);
        ASSERT_EQ(vdp_state.dma_busy, 1);
        vdp_reset();
        EXPECT_EQ(vdp_state.dma_busy, 0);
        EXPECT_EQ(vdp_state.code, 0u);
        EXPECT_EQ(vdp_state.dma_bytes_left, 0);
        EXPECT_EQ(vdp_read_status() & VDP_STATUS_DMA, 0);

        // The next game: increment 2, a length in registers 19/20, one VRAM word.
        set_reg(15, 2);
        set_length(0x20);
        set_address(VDP_VRAM_WRITE, 0x0000);
        vdp_data_write(0xFFFF);
        EXPECT_EQ(vram_word(0), 0xFFFF);
        // A 0x20-step fill with increment 2 would reach into these bytes.
        for (uint32_t a = 2; a < 0x80; ++a)
            ASSERT_EQ(vdp_state.vram[a], 0) << "stale fill at " << a;
        // The address moves only by the one word's increment.
        EXPECT_EQ(vdp_state.address, 2);
    }
}

} // namespace
