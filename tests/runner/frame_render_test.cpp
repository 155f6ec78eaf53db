// The frame render glue: lines and frames into the frame ring's current slot,
// colour RAM into its palette, and nothing at all for a frame not drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/frame_ring.h"
#include "frontend/frame_render.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "vdp/vdp.h"

namespace {

// The high byte goes first in memory, so the entry holds the word in big-endian order whatever the
// host's order.
void set_cram(int index, uint16_t word)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&vdp_state.cram[index]);
    bytes[0] = static_cast<uint8_t>(word >> 8);
    bytes[1] = static_cast<uint8_t>(word);
}

class FrameRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ee_host.output = ee_display_output::headless;
        ee_host.png_interval = 0;
        ee_host.region_letter = 'A';
        ee_kernel_reset();
        frontend_options = frontend_options_t{};
        // Timing is set directly, so region_code plays no part in these tests.
        vdp_timing = {53693100, 53693100 / 7, 60, 262, 19, 224, 243, 487};
        console_init_video();
        frame_ring_reset();
        // Frames are drawn unless a test clears this.
        frame_ring.draw = 1;

        // Plane A at 0xC000, 40 cells, 64x32: cell (0, 0) shows tile 1,
        // whose pixels are all colour 1 of palette line 0.
        vdp_state = vdp_state_t{};
        const uint8_t regs[] = {0x04, 0x44, 0x30, 0x3C, 0x07, 0x6C, 0, 0, 0, 0, 0xFF, 0, 0x81, 0x3F, 0, 2, 0x01};
        std::memcpy(vdp_state.regs, regs, sizeof regs);
        vdp_state.vram[0xC000] = 0x00;
        vdp_state.vram[0xC001] = 0x01;
        // Tile 1 is the 32 bytes at 0x20; each byte 0x11 is two pixels of colour 1.
        std::memset(&vdp_state.vram[0x20], 0x11, 32);
        set_cram(1, 0x000E);
    }

    // Copies the current slot's whole picture.
    static std::vector<uint8_t> slot_pixels()
    {
        return {frame_ring.current_pixels, frame_ring.current_pixels + FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT};
    }
    static size_t count_pixels(uint8_t value)
    {
        size_t n = 0;
        for (uint8_t p : slot_pixels())
            n += p == value;
        return n;
    }
};

TEST_F(FrameRender, LineRendererDrawsVisibleRowsIntoTheCurrentSlot)
{
    std::memset(frame_ring.current_pixels, 0xEE, FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT);
    frame_render_line(0);
    // Row 0 goes to picture line 8, from column 16; the tile covers 8 pixels.
    const uint8_t* row = frame_ring.current_pixels + 8 * FRAME_PICTURE_WIDTH;
    for (int x = 16; x < 24; ++x)
        EXPECT_EQ(row[x], 1) << x;
    EXPECT_EQ(row[24], 0) << "the rest of the row shows the backdrop";
    EXPECT_EQ(frame_ring.current_pixels[9 * FRAME_PICTURE_WIDTH + 16], 0xEE) << "only the row asked for";

    // Rows outside the visible lines draw nothing.
    const std::vector<uint8_t> before = slot_pixels();
    // -1 lies above the first visible row, and 224 and 300 lie past the last.
    for (const int r : {-1, 224, 300})
        frame_render_line(r);
    EXPECT_EQ(slot_pixels(), before);
}

// A CRAM component c (0 to 7) becomes 4c normally, 16 + 2c when highlighted and 2c when shadowed,
// in 5-bit fields with red lowest. For example, white with c = 7 gives 28, 30 and 14, so the
// normal entry is 28 | 28 << 5 | 28 << 10 = 0x739C. Highlight entries sit 64 places on and shadow
// entries 128.
TEST_F(FrameRender, FinishConvertsColourRamIntoTheSlotPaletteAndQueuesIt)
{
    struct Case {
        int index;
        uint16_t cram, normal, highlight, shadow;
    } cases[] = {
        {5, 0x0EEE, 0x739C, 0x7BDE, 0x39CE},   // white: 28, 30 and 14 per component
        {6, 0x000E, 0x001C, 0x421E, 0x000E},   // red
        {63, 0x0000, 0x0000, 0x4210, 0x0000},  // black: highlight is mid grey
        {33, 0x0E00, 0x7000, 0x7A10, 0x3800},  // blue
    };
    for (const Case& c : cases)
        set_cram(c.index, c.cram);
    // Marks every entry dirty, so each one is converted and its flag cleared.
    std::memset(vdp_state.cram_dirty, 1, sizeof vdp_state.cram_dirty);
    vdp_state.regs[7] = 0x23; // backdrop: palette line 2, colour 3
    set_cram(35, 0x0246);
    // Taken before frame_finish, which moves write_index on to another slot.
    uint16_t* palette = frame_ring.current_palette;
    const int32_t queued = frame_ring.queued, slot = frame_ring.write_index;

    frame_finish();

    for (const Case& c : cases) {
        EXPECT_EQ(palette[c.index], c.normal) << c.index;
        EXPECT_EQ(palette[64 + c.index], c.highlight) << c.index;
        EXPECT_EQ(palette[128 + c.index], c.shadow) << c.index;
    }
    for (const int line : {0, 16, 32, 48})
        EXPECT_EQ(palette[line], palette[35]) << "colour 0 of line " << line / 16 << " shows the backdrop";
    // CRAM 0x0246 has components 3, 2 and 1 (red, green, blue), so the normal entry is 12, 8 and
    // 4.
    EXPECT_EQ(palette[35], (3 * 4) | (2 * 4) << 5 | (1 * 4) << 10);
    for (const uint8_t d : vdp_state.cram_dirty)
        EXPECT_EQ(d, 0);
    EXPECT_EQ(frame_ring.queued, queued + 1);
    EXPECT_NE(frame_ring.write_index, slot);
}

TEST_F(FrameRender, AFrameNotDrawnLeavesEverythingAlone)
{
    frame_ring.draw = 0;
    std::memset(vdp_state.cram_dirty, 1, sizeof vdp_state.cram_dirty);
    // Each 16-bit entry then reads 0x5A5A.
    std::memset(frame_ring.current_palette, 0x5A, 256 * 2);
    const std::vector<uint8_t> pixels = slot_pixels();
    const int32_t queued = frame_ring.queued, slot = frame_ring.write_index;
    // Both renderers are tried, and neither may touch the pixels, the palette, the dirty flags or
    // the queue.
    for (const uint32_t renderer : {0u, 1u}) {
        frontend_options.renderer = renderer;
        frame_render_line(0);
        frame_finish();
    }
    EXPECT_EQ(slot_pixels(), pixels);
    EXPECT_EQ(frame_ring.current_palette[1], 0x5A5A);
    EXPECT_EQ(vdp_state.cram_dirty[1], 1);
    EXPECT_EQ(frame_ring.queued, queued);
    EXPECT_EQ(frame_ring.write_index, slot);
}

TEST_F(FrameRender, EachRendererDrawsOnlyThroughItsOwnCallback)
{
    // Cell renderer: the lines draw nothing, the frame end draws the frame.
    frontend_options.renderer = 1;
    std::memset(frame_ring.current_pixels, 0xEE, FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT);
    for (int r = 0; r < 224; ++r)
        frame_render_line(r);
    EXPECT_EQ(count_pixels(0xEE), size_t{FRAME_PICTURE_WIDTH} * FRAME_PICTURE_HEIGHT);
    // Kept because frame_finish moves the ring on to the next slot.
    uint8_t* drawn = frame_ring.current_pixels;
    frame_finish();
    EXPECT_EQ(drawn[0], 1) << "the cell renderer's picture starts at the slot's corner";
    // Pixel 8 lies past tile 1's eight pixels, so it shows the backdrop.
    EXPECT_EQ(drawn[8], 0);

    // Line renderer: the frame end leaves the picture as the lines drew it.
    frontend_options.renderer = 0;
    std::memset(frame_ring.current_pixels, 0xEE, FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT);
    const std::vector<uint8_t> before = slot_pixels();
    uint8_t* slot = frame_ring.current_pixels;
    frame_finish();
    // The line renderer's frame end adds nothing to the picture the lines drew.
    EXPECT_EQ(std::vector<uint8_t>(slot, slot + FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT), before);
}

} // namespace
