// Rules of the software GS that the scenes rely on: coverage, clipping,
// texture formats and addressing, the colour table load, and DMA faults.
#include "display_support.h"
#include "platform/dma.h"

#include <cstring>

using namespace display_test;

namespace {

// Converts whole pixels into the sixteenths that vertex coordinates are given in, so px(10) is 160
// and a rectangle from px(10) to px(50) spans pixels 10 to 49.
constexpr int px(int v) { return v * 16; }

// Each test starts from a powered-on machine that draws into buffer 0, with the big font set as
// the texture, so state left by one test never reaches the next.
class GsRaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        power_on();
        gfx_draw_to_buffer(0);
        // ALPHA_1 and the texture state as every screen leaves them.
        gfx_set_texture(b, GS_FONT_BIG, 256, 256, 256, gs::PSMCT32, 0, 0, 0);
    }
    // Flushes the queued menu packets before reading, so the read sees everything drawn so far. It
    // masks off alpha so that only the RGB value is compared.
    uint32_t pixel(int x, int y)
    {
        send_menu_packets();
        return gs_read_buffer(GS_FRAME0, 320, gs::PSMCT32, x, y, 1, 1).pixels[0] & 0xFFFFFF;
    }
    gif_packet_buffer* b = &ui_packet_buffer;
};

TEST_F(GsRaster, StripsCoverEachPixelOnce)
{
    // Half-opaque white over black gives 0x7F once, 0xBF twice.
    gfx_draw_rect(b, px(10), px(10), px(50), px(30), 1, 0x40FFFFFF);
    // The quad's bounding box is x 58-100, y 10-39. Any pixel it blends into twice would read
    // 0xBFBFBF, which the loop below rejects.
    gfx_draw_quad_gouraud(b, px(60), px(10), 0x40FFFFFF, px(100), px(14), 0x40FFFFFF, px(58), px(40), 0x40FFFFFF,
                          px(97), px(37), 0x40FFFFFF, 1);
    send_menu_packets();
    const gs_picture p = menu_frame();
    // The rectangle covers [10, 50) x [10, 30) exactly.
    for (int y = 9; y <= 30; ++y)
        for (int x = 9; x <= 50; ++x) {
            // Coverage is half-open: the left and top edges are drawn, the right and bottom edges
            // are not, so x 50 and y 30 stay black.
            const bool inside = x >= 10 && x < 50 && y >= 10 && y < 30;
            ASSERT_EQ(p.at(x, y) & 0xFFFFFF, inside ? 0x7F7F7Fu : 0u) << x << "," << y;
        }
    for (int y = 10; y < 40; ++y)
        for (int x = 58; x < 101; ++x) {
            const uint32_t c = p.at(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0 || c == 0x7F7F7F) << "covered twice at " << x << "," << y;
        }
}

TEST_F(GsRaster, ScissorKeepsDrawingInsideTheFrameBuffer)
{
    // Without the scissor, columns 320-339 of row 10 would land in row 11.
    gfx_draw_rect(b, px(300), px(10), px(340), px(11), 1, 0x80FFFFFF);
    // This rectangle runs from row 250 to row 299, so only rows 250-255 may be drawn.
    gfx_draw_rect(b, px(0), px(250), px(10), px(300), 1, 0x80FFFFFF);
    // Alpha 0x80 counts as fully opaque under ALPHA_1, so covered pixels read plain white.
    EXPECT_EQ(pixel(319, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(5, 11), 0u);
    EXPECT_EQ(pixel(5, 255), 0xFFFFFFu);
    // Reads the first row of GS_FRAME1, where rows past 255 of GS_FRAME0 would land if the scissor
    // let them through.
    EXPECT_EQ(gs_read_buffer(GS_FRAME1, 320, gs::PSMCT32, 5, 0, 1, 1).pixels[0], 0u) << "nothing past row 255";
}

TEST_F(GsRaster, TextureFormatsAndClampedAddressing)
{
    // A 4-bit picture with a 16-colour table, a 16-bit picture and a 32-bit
    // one, each 8x8, drawn 1:1 and beyond their edge (clamped).
    auto* t4 = static_cast<uint8_t*>(ee_alloc(32, 64));
    auto* clut = static_cast<uint16_t*>(ee_alloc(512, 64));
    auto* c16 = static_cast<uint16_t*>(ee_alloc(128, 64));
    // Packs two 4-bit indices per byte, low nibble first, so byte 0 holds indices 0 and 1. An
    // 8-texel row takes 4 bytes, so row 0 holds indices 0-7, row 1 holds 8-15, and row 2 starts
    // again at 0.
    for (int i = 0; i < 32; ++i)
        t4[i] = static_cast<uint8_t>((2 * i) & 15) | static_cast<uint8_t>(((2 * i + 1) & 15) << 4);
    // Red (bits 0-4) is 31 and blue (bits 10-14) is the index. After expansion to 8 bits red reads
    // 0xF8, and index 3 gives blue 3 << 3 in bits 16-23, which is 3 << 19.
    for (int i = 0; i < 16; ++i)
        clut[i] = static_cast<uint16_t>(i << 10 | 31);
    // Red is (x * 4) in bits 0-4 and green is (y * 4) in bits 5-9. For texel (5, 2) that is red 20
    // and green 8, read back as 20 << 3 and 8 << 11.
    for (int i = 0; i < 64; ++i)
        c16[i] = static_cast<uint16_t>((i % 8) * 4 | (i / 8) * 4 << 5);
    gfx_upload_image(b, 0x200000, 64, 0, 0, gs::PSMT4, t4, 8, 8);
    gfx_upload_image(b, 0x0F0000, 256, 0, 0, gs::PSMCT16, clut, 16, 1);
    gfx_upload_image(b, 0x210000, 64, 0, 0, gs::PSMCT16, c16, 8, 8);
    gfx_set_texture(b, 0x200000, 64, 8, 8, gs::PSMT4, 0x0F0000, 0, gs::PSMCT16);
    // The sprite is 16 pixels wide but its u also runs to 16 over an 8-texel picture, so pixels
    // 8-15 repeat clamped texel 7 while pixels 0-7 are 1:1.
    gfx_draw_textured_sprite(b, px(0), px(0), 0, 0, px(16), px(8), px(16), px(8), 1, 0x80808080);
    gfx_set_texture(b, 0x210000, 64, 8, 8, gs::PSMCT16, 0, 0, 0);
    // Drawn at rows 20-27 with u and v 0-8, so pixel (5, 22) shows texel (5, 2).
    gfx_draw_textured_sprite(b, px(0), px(20), 0, 0, px(8), px(28), px(8), px(8), 1, 0x80808080);
    send_menu_packets();
    struct Case {
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x0000F8},                   // index 0: red 31, blue 0
        {3, 0, 3u << 19 | 0xF8},            // index 3
        {7, 1, 15u << 19 | 0xF8},           // index 15 at the end of row 1
        {12, 0, 7u << 19 | 0xF8},           // beyond the 8 texels: clamped to texel 7
        {5, 22, (5 * 4u) << 3 | (2 * 4u) << 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    ee_free(t4);
    ee_free(clut);
    ee_free(c16);
}

TEST_F(GsRaster, TheColourTableIsLoadedWhenTex0IsWritten)
{
    auto* index = static_cast<uint8_t*>(ee_alloc(16, 64));
    auto* first = static_cast<uint16_t*>(ee_alloc(512, 64));
    auto* second = static_cast<uint16_t*>(ee_alloc(512, 64));
    first[0] = 0x001F;  // red
    second[0] = 0x7C00; // blue
    gfx_upload_image(b, 0x200000, 64, 0, 0, gs::PSMT8, index, 16, 1);
    gfx_upload_image(b, 0x0F0000, 256, 0, 0, gs::PSMCT16, first, 256, 1);
    gfx_set_texture(b, 0x200000, 64, 16, 1, gs::PSMT8, 0x0F0000, 0, gs::PSMCT16);
    // Overwrites the table's memory after TEX0 was written. The sprite must still come out red,
    // because the table was taken in when TEX0 was written.
    gfx_upload_image(b, 0x0F0000, 256, 0, 0, gs::PSMCT16, second, 256, 1);
    gfx_draw_textured_sprite(b, 0, 0, 0, 0, px(4), px(1), px(4), px(1), 1, 0x80808080);
    EXPECT_EQ(pixel(0, 0), 0x0000F8u) << "the table loaded with TEX0 stays";
    // Writing TEX0 again loads the table from memory afresh, so the next sprite reads the blue
    // entry (0x7C00 gives 0xF80000).
    gfx_set_texture(b, 0x200000, 64, 16, 1, gs::PSMT8, 0x0F0000, 0, gs::PSMCT16);
    gfx_draw_textured_sprite(b, 0, 0, 0, 0, px(4), px(1), px(4), px(1), 2, 0x80808080);
    EXPECT_EQ(pixel(0, 0), 0xF80000u);
    ee_free(index);
    ee_free(first);
    ee_free(second);
}

TEST_F(GsRaster, DownloadReadsARectangleBackThroughVif1)
{
    // A drawn 32-bit rectangle and an uploaded 8-bit picture come back as
    // they are stored.
    auto* indices = static_cast<uint8_t*>(ee_alloc(64 * 4, 64));
    // Multiplying by 37 spreads the bytes so that a misplaced or swapped byte changes the
    // comparison.
    for (int i = 0; i < 64 * 4; ++i)
        indices[i] = static_cast<uint8_t>(i * 37);
    gfx_draw_rect_gradient(b, 0, 0, 0x80FF0000, px(32), px(8), 0x800000FF, 1);
    gfx_upload_image(b, 0x200000, 64, 0, 0, gs::PSMT8, indices, 64, 4);
    send_menu_packets();
    auto* out = static_cast<uint8_t*>(ee_alloc(256, 64));
    testing::internal::CaptureStdout();
    // Reads 8 x 4 pixels starting at (4, 2). Each 32-bit row is 32 bytes long, which is the stride
    // used below.
    gfx_download_image(GS_FRAME0, 320, 4, 2, gs::PSMCT32, out, 8, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GIF_STAT: OPH = 0, DIR = 1\ntransfer started..\n");
    // Afterwards BUSDIR reads 0 again: the download does not leave the bus turned toward the host.
    EXPECT_EQ(ee_read64(gs::BUSDIR), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t got;
            std::memcpy(&got, out + y * 32 + x * 4, 4);
            EXPECT_EQ(got, gs_read_buffer(GS_FRAME0, 320, gs::PSMCT32, 4 + x, 2 + y, 1, 1).pixels[0]) << x << "," << y;
        }
    testing::internal::CaptureStdout();
    // Reads 32 x 3 bytes starting at (16, 1) of the 64-wide 8-bit picture. Output byte (x, y) must
    // match indices[(1 + y) * 64 + 16 + x].
    gfx_download_image(0x200000, 64, 16, 1, gs::PSMT8, out, 32, 3);
    // Only discards what the download prints.
    testing::internal::GetCapturedStdout();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(out[y * 32 + x], indices[(1 + y) * 64 + 16 + x]) << x << "," << y;
    ee_free(out);
    ee_free(indices);
}

TEST_F(GsRaster, AChainThatPointsOutsideMainMemoryStopsWithABusError)
{
    // Drains earlier GIF work first, so the error count taken next can only change because of this
    // chain.
    gfx_dma_wait_gif();
    const uint32_t errors = dma_stats().errors;
    gfx_upload_image(b, 0x200000, 64, 0, 0, gs::PSMCT32, nullptr, 8, 8); // a reference to address 0
    gfx_packet_flush(b);
    gfx_dma_wait_gif();
    EXPECT_EQ(dma_stats().errors, errors + 1);
    // Bit 15 of D_STAT is the bus-error flag, and the channel's STR bit must be clear afterwards:
    // the transfer stopped instead of running on.
    EXPECT_TRUE(ee_read32(dmac::D_STAT) & (1u << 15));
    EXPECT_FALSE(ee_read32(dmac::GIF_CHCR) & dmac::CHCR_STR);
}

} // namespace
