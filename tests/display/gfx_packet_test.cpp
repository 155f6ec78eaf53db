// The drawing library's packets: sizes, tags, register values and the
// buffer's bookkeeping.
#include <functional>

#include "display_support.h"
#include "platform/dma.h"
#include "sound/sound.h"

using namespace display_test;

namespace {

class GfxPacket : public ::testing::Test {
protected:
    // Each test gets an 8192-byte, 16-aligned EE block set up as a packet buffer, and the set-up
    // must return 1.
    void SetUp() override
    {
        power_on();
        block = ee_alloc(8192, 16);
        ASSERT_EQ(gfx_packet_init(&buffer, block, 8192), 1);
    }
    void TearDown() override { ee_free(block); }
    void* block = nullptr;
    gif_packet_buffer buffer{};
};

TEST_F(GfxPacket, InitRejectsMisalignedBlocksAndSmallSizes)
{
    // The fields start as 1 to 6 so that the refused calls can be seen to leave them untouched.
    gif_packet_buffer b{1, 2, 3, 4, 5, 6};
    auto* raw = static_cast<uint8_t*>(ee_alloc(8192, 16));
    // A block 8 bytes off 16-byte alignment and a size under 4096 are both refused with 0.
    EXPECT_EQ(gfx_packet_init(&b, raw + 8, 4096), 0);
    EXPECT_EQ(gfx_packet_init(&b, raw, 4095), 0);
    EXPECT_EQ(b.half_a, 1u); // left unset
    EXPECT_EQ(b.write, 6u);
    // 4096 bytes make two halves of 2048. Writing starts 16 bytes into half a, after the slot for
    // the DMA tag, so 2032 bytes are free.
    EXPECT_EQ(gfx_packet_init(&b, raw, 4096), 1);
    EXPECT_EQ(b.half_b, b.half_a + 2048);
    EXPECT_EQ(b.write, b.half_a + 16);
    EXPECT_EQ(gfx_packet_space(&b), 2048u - 16);
    ee_free(raw);
}

TEST_F(GfxPacket, EachPrimitiveHasItsSizePrimAndRegisters)
{
    struct Case {
        const char* name;
        std::function<void(gif_packet_buffer*)> draw;
        uint32_t qwords;
        uint64_t prim;
        std::vector<uint32_t> regs;
    };
    using namespace gs;
    // NOP marks padding. REGLIST writes come in pairs within a qword, so an odd register count
    // ends with a NOP.
    const uint32_t N = NOP;
    // qwords counts the GIF tag plus one qword per pair of registers; for example, rect is 1 + 6 /
    // 2 = 4, and outline is 1 + 8 / 2 = 5 with its NOP.
    const Case cases[] = {
        {"rect", [](auto* b) { gfx_draw_rect(b, 0, 0, 16, 16, 1, 0x80FFFFFF); }, 4, 0x44,
         {PRIM, RGBAQ, XYZ3, XYZ3, XYZ2, XYZ2}},
        {"outline", [](auto* b) { gfx_draw_outline(b, 0, 0, 16, 16, 1, 0x80FFFFFF); }, 5, 0x42,
         {PRIM, RGBAQ, XYZ2, XYZ2, XYZ2, XYZ2, XYZ2, N}},
        {"textured sprite", [](auto* b) { gfx_draw_textured_sprite(b, 0, 0, 0, 0, 16, 16, 16, 16, 1, 0x80808080); }, 4,
         0x156, {PRIM, RGBAQ, UV, XYZ2, UV, XYZ2}},
        {"textured quad",
         [](auto* b) { gfx_draw_textured_quad(b, 0, 0, 0, 0, 1, 16, 0, 16, 0, 2, 0, 16, 0, 16, 3, 16, 16, 16, 16, 4, 1); },
         8, 0x15C, {PRIM, RGBAQ, UV, XYZ3, RGBAQ, UV, XYZ3, RGBAQ, UV, XYZ2, RGBAQ, UV, XYZ2, N}},
        {"line", [](auto* b) { gfx_draw_line(b, 0, 0, 16, 16, 1, 1); }, 3, 1, {PRIM, RGBAQ, XYZ2, XYZ2}},
        {"triangle outline", [](auto* b) { gfx_draw_triangle_outline_gouraud(b, 0, 0, 1, 16, 0, 2, 0, 16, 3, 1); }, 6,
         0x0A, {PRIM, RGBAQ, XYZ2, RGBAQ, XYZ2, RGBAQ, XYZ2, RGBAQ, XYZ2, N}},
        {"gouraud triangle", [](auto* b) { gfx_draw_triangle_gouraud(b, 0, 0, 1, 16, 0, 2, 0, 16, 3, 1); }, 5, 0x0B,
         {PRIM, RGBAQ, XYZ2, RGBAQ, XYZ2, RGBAQ, XYZ2, N}},
        {"triangle", [](auto* b) { gfx_draw_triangle(b, 0, 0, 16, 0, 0, 16, 1, 1); }, 4, 3,
         {PRIM, RGBAQ, XYZ2, XYZ2, XYZ2, N}},
        {"textured triangle", [](auto* b) { gfx_draw_textured_triangle(b, 0, 0, 0, 0, 16, 0, 16, 0, 0, 16, 0, 16, 1, 1); },
         5, 0x153, {PRIM, RGBAQ, UV, XYZ2, UV, XYZ2, UV, XYZ2}},
        {"point", [](auto* b) { gfx_draw_point(b, 8, 8, 1, 1); }, 3, 0x40, {PRIM, RGBAQ, XYZ2, N}},
        {"gradient", [](auto* b) { gfx_draw_rect_gradient(b, 0, 0, 1, 16, 16, 2, 1); }, 6, 0x4C,
         {PRIM, RGBAQ, XYZ3, RGBAQ, XYZ3, RGBAQ, XYZ2, RGBAQ, XYZ2, N}},
        {"gouraud quad", [](auto* b) { gfx_draw_quad_gouraud(b, 0, 0, 1, 16, 0, 2, 0, 16, 3, 16, 16, 4, 1); }, 6, 0x4C,
         {PRIM, RGBAQ, XYZ3, RGBAQ, XYZ3, RGBAQ, XYZ2, RGBAQ, XYZ2, N}},
    };
    for (const auto& c : cases) {
        // Reinitialised for each case so the packet holds only that primitive.
        gfx_packet_init(&buffer, block, 8192);
        c.draw(&buffer);
        const packet_contents p = read_packet(buffer);
        ASSERT_EQ(p.dma_tags.size(), 1u) << c.name;
        // A single END tag whose QWC covers the primitive, and the buffer has grown by that tag
        // plus 16 bytes per qword.
        EXPECT_EQ(p.dma_tags[0].first, uint32_t{dmac::TAG_END}) << c.name;
        EXPECT_EQ(p.dma_tags[0].second, c.qwords) << c.name;
        EXPECT_EQ(buffer.write - buffer.current, 16 + 16 * c.qwords) << c.name;
        EXPECT_EQ(p.gif_tags, std::vector<uint32_t>{gs::GIF_REGLIST}) << c.name;
        std::vector<uint32_t> regs;
        for (const auto& w : p.writes)
            regs.push_back(w.reg);
        EXPECT_EQ(regs, c.regs) << c.name;
        // The first write is PRIM in every case, and its value is compared with the expected
        // primitive word.
        EXPECT_EQ(p.writes[0].value, c.prim) << c.name;
    }
}

TEST_F(GfxPacket, ZTestOperationsWriteTest1)
{
    gfx_ztest_greater(&buffer);
    gfx_ztest_always(&buffer);
    const packet_contents p = read_packet(buffer);
    // Each call adds its own GIF tag and one data qword, so two single writes give a QWC of 4.
    EXPECT_EQ(p.dma_tags[0].second, 4u);
    ASSERT_EQ(p.writes.size(), 2u);
    EXPECT_EQ(p.writes[0].reg, uint32_t{gs::TEST_1});
    EXPECT_EQ(p.writes[0].value, 0x70000u);
    EXPECT_EQ(p.writes[1].value, 0x30000u);
}

TEST_F(GfxPacket, UploadChainsAContinueTagAReferenceAndANewEndTag)
{
    struct Case {
        uint32_t format, width, height, qwords;
    };
    // qwords is the image size in 16-byte units. For example, 320 * 240 * 4 / 16 = 19200, 33
    // pixels of 4 bits (16.5 bytes) round up to 2, and 3 pixels of 32 bits (12 bytes) round up to
    // 1.
    const Case cases[] = {
        {gs::PSMCT32, 320, 240, 19200}, {gs::PSMT8, 512, 256, 8192}, {gs::PSMCT16, 256, 1, 32},
        {gs::PSMT4, 33, 1, 2}, {gs::PSMCT32, 3, 1, 1}, {gs::PSMZ16S, 64, 64, 0},
    };
    auto* pixels = static_cast<uint8_t*>(ee_alloc(320 * 240 * 4, 64));
    for (const auto& c : cases) {
        gfx_packet_init(&buffer, block, 8192);
        gfx_draw_point(&buffer, 0, 0, 1, 1);
        gfx_upload_image(&buffer, 0x100400, 512, 4, 5, c.format, pixels, c.width, c.height);
        const packet_contents p = read_packet(buffer);
        ASSERT_EQ(p.dma_tags.size(), 3u);
        // The point's 3 qwords and the transfer's 6 (a PACKED tag, its four writes and the IMAGE
        // tag) go under a CNT tag. The pixels follow by reference from a REF tag, and a fresh END
        // tag with no data is left open for later writes.
        EXPECT_EQ(p.dma_tags[0], (std::pair<uint32_t, uint32_t>{dmac::TAG_CNT, 3 + 6}));
        EXPECT_EQ(p.dma_tags[1], (std::pair<uint32_t, uint32_t>{dmac::TAG_REF, c.qwords}));
        EXPECT_EQ(p.dma_tags[2], (std::pair<uint32_t, uint32_t>{dmac::TAG_END, 0}));
        EXPECT_EQ(buffer.open_tag, buffer.write - 16);
        // The REF tag sits just before the open END tag, and its second word holds the EE address
        // of the pixels.
        const auto* ref = reinterpret_cast<const uint32_t*>(ee_ptr(buffer.write - 32, 16));
        EXPECT_EQ(ref[1], ee_addr(pixels));
        const auto& w = p.writes;
        ASSERT_EQ(w.size(), 4u + 4u); // the point's four, then the transfer's
        EXPECT_EQ(w[4].reg, uint32_t{gs::BITBLTBUF});
        // Destination base 0x100400 / 256 = 0x1004 at bit 32, buffer width 512 / 64 = 8 at bit 48,
        // and the format at bit 56.
        EXPECT_EQ(w[4].value, uint64_t{0x1004} << 32 | uint64_t{8} << 48 | uint64_t{c.format} << 56);
        // The next write places the destination at x 4 and y 5, the one after carries the width
        // and height, and TRXDIR 0 ends the set-up.
        EXPECT_EQ(w[5].value, uint64_t{4} << 32 | uint64_t{5} << 48);
        EXPECT_EQ(w[6].value, c.width | uint64_t{c.height} << 32);
        EXPECT_EQ(w[7].reg, uint32_t{gs::TRXDIR});
        EXPECT_EQ(w[7].value, 0u);
        EXPECT_EQ(p.gif_tags.back(), uint32_t{gs::GIF_IMAGE});
    }
    ee_free(pixels);
}

TEST_F(GfxPacket, KeepsTheMarginAfterEveryPrimitiveAndFlushesIntoTheOtherHalf)
{
    const uint32_t first = buffer.current;
    uint32_t flushes = 0;
    for (int i = 0; i < 200; ++i) {
        const uint32_t before = buffer.current;
        gfx_set_texture(&buffer, 0x180000, 256, 256, 256, 0, 0, 0, 0); // the largest writer
        // After every call at least GFX_PACKET_MARGIN stays free. A call that changed current has
        // flushed: writing moved to the other half and restarts 16 bytes in, after its tag slot.
        EXPECT_GE(gfx_packet_space(&buffer), GFX_PACKET_MARGIN);
        if (buffer.current != before) {
            ++flushes;
            EXPECT_EQ(buffer.current, before == buffer.half_a ? buffer.half_b : buffer.half_a);
            EXPECT_EQ(buffer.write, buffer.current + 16);
        }
    }
    // 200 set-ups of 9 qwords (144 bytes each) fill a 2048-byte half many times over, so both
    // halves are used more than once.
    EXPECT_GT(flushes, 2u);
    EXPECT_NE(first, 0u);
}

TEST_F(GfxPacket, FlushOfAnEmptyHalfSendsAnEndTagWithNoData)
{
    // Earlier DMA is waited for first so the counters read next are settled.
    gfx_dma_wait_gif();
    const uint64_t sent = dma_stats().gif_qwords;
    const uint32_t transfers = dma_stats().gif_transfers;
    const uint32_t flushes = ee_kernel_stats().flush_cache;
    const uint32_t half = buffer.current;
    gfx_packet_flush(&buffer);
    EXPECT_TRUE(ee_read32(dmac::GIF_CHCR) & dmac::CHCR_STR); // started, not waited for
    gfx_dma_wait_gif();
    // An empty half still costs one transfer and one cache flush, but it sends no data qwords.
    EXPECT_EQ(dma_stats().gif_transfers, transfers + 1);
    EXPECT_EQ(dma_stats().gif_qwords, sent);
    EXPECT_EQ(ee_kernel_stats().flush_cache, flushes + 1);
    // After the transfer TADR points just past the 16-byte END tag at the start of the flushed
    // half, and writing has moved to half b.
    EXPECT_EQ(ee_read32(dmac::GIF_TADR), half + 16);
    EXPECT_EQ(buffer.current, buffer.half_b);
}

TEST_F(GfxPacket, TextureSetUpWords)
{
    struct Case {
        uint32_t address, bw, width, height, format, palette, palette_format;
        uint64_t tex0, clamp;
    };
    // TEX0 holds the base / 256, the buffer width / 64 at bit 14, the format at bit 20, log2 of
    // the width at 26 and of the height at 30, the palette base / 256 at 37 and its format at 51,
    // plus bits 34, 55 and 61 in every case. CLAMP holds 5 with the true width at bit 14 and the
    // true height at 34.
    const Case cases[] = {
        // The presenter's 512x256 8-bit picture with its 16-bit palette.
        {0xD0000, 512, 512, 256, gs::PSMT8, 0xF0000, gs::PSMCT16,
         0xD00 | 8ull << 14 | 0x13ull << 20 | 9ull << 26 | 8ull << 30 | 1ull << 34 | 0xF00ull << 37 | 2ull << 51 |
             1ull << 55 | 1ull << 61,
         5 | 512ull << 14 | 256ull << 34},
        // A 320x240 picture is addressed as 256x128 and clamped.
        {0x100400, 512, 320, 240, gs::PSMCT32, 0, 0,
         0x1004 | 8ull << 14 | 8ull << 26 | 7ull << 30 | 1ull << 34 | 1ull << 55 | 1ull << 61,
         5 | 320ull << 14 | 240ull << 34},
        {0x1C0000, 256, 256, 256, gs::PSMCT32, 0, 0,
         0x1C00 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34 | 1ull << 55 | 1ull << 61,
         5 | 256ull << 14 | 256ull << 34},
    };
    for (const auto& c : cases) {
        gfx_packet_init(&buffer, block, 8192);
        gfx_set_texture(&buffer, c.address, c.bw, c.width, c.height, c.format, c.palette, 0, c.palette_format);
        const packet_contents p = read_packet(buffer);
        // One PACKED tag plus eight writes.
        EXPECT_EQ(p.dma_tags[0].second, 9u);
        EXPECT_EQ(p.gif_tags, std::vector<uint32_t>{gs::GIF_PACKED});
        // The same eight writes in the same order in every case; only TEX0_1 and CLAMP_1 vary.
        const std::vector<std::pair<uint32_t, uint64_t>> expected = {
            {gs::TEXCLUT, 4}, {gs::TEXFLUSH, 0}, {gs::TEXA, 0x8080}, {gs::TEX1_1, 0x40},
            {gs::TEX0_1, c.tex0}, {gs::CLAMP_1, c.clamp}, {gs::ALPHA_1, 0x7F00000044}, {gs::PABE, 0}};
        ASSERT_EQ(p.writes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(p.writes[i].reg, expected[i].first) << i;
            EXPECT_EQ(p.writes[i].value, expected[i].second) << std::hex << c.address << " register " << i;
        }
    }
    // gfx_texture_log2 rounds down, so 2047 gives 10 and 192 gives 7, and 0 gives 0.
    EXPECT_EQ(gfx_texture_log2(0), 0u);
    EXPECT_EQ(gfx_texture_log2(1024), 10u);
    EXPECT_EQ(gfx_texture_log2(2047), 10u);
    EXPECT_EQ(gfx_texture_log2(192), 7u);
}

TEST(GfxCopy, QuadwordLoopsCopyTheLowElementOfEachQuadword)
{
    struct Case {
        void (*copy)(void*, const void*, uint32_t);
        size_t bytes;
    };
    // Each copy covers n quadwords but moves only its element width of each: 16, 8 or 4 bytes from
    // the start of every 16-byte quadword. With n = 2, the bytes from 32 on and the rest of each
    // quadword stay 0.
    for (const Case c : {Case{gfx_copy_qwords128, 16}, Case{gfx_copy_qwords64, 8}, Case{gfx_copy_qwords32, 4}}) {
        uint8_t source[48], destination[48] = {};
        for (int i = 0; i < 48; ++i)
            source[i] = static_cast<uint8_t>(i + 1);
        c.copy(destination, source, 2);
        for (size_t i = 0; i < 48; ++i)
            EXPECT_EQ(destination[i], i < 32 && i % 16 < c.bytes ? source[i] : 0) << c.bytes << " byte " << i;
    }
}

TEST(GfxDisplay, SetDisplayRegisterValues)
{
    power_on();
    struct Case {
        uint32_t x, y, width, height;
        uint32_t dx, magh, dh;
    };
    // The horizontal magnification is 2560 / width: 8 for 320, 4 for 640 and 10 for 256. MAGH
    // holds it minus one and DX is x times it (13 * 10 = 130); DW is always 2559, DH is the height
    // minus one, and DY is y.
    const Case cases[] = {
        {80, 40, 320, 256, 640, 7, 255},
        {80, 26, 320, 240, 640, 7, 239},
        {0, 0, 640, 448, 0, 3, 447},
        {13, 5, 256, 224, 130, 9, 223},
    };
    for (const auto& c : cases) {
        gfx_set_display(c.x, c.y, c.width, c.height);
        const uint64_t d = ee_read64(gs::DISPLAY1);
        EXPECT_EQ(d & 0xFFF, c.dx);
        EXPECT_EQ((d >> 12) & 0x7FF, c.y);
        EXPECT_EQ((d >> 23) & 0xF, c.magh);
        EXPECT_EQ((d >> 32) & 0xFFF, 2559u);
        EXPECT_EQ((d >> 44) & 0x7FF, c.dh);
        EXPECT_EQ(ee_read64(gs::PMODE), 0xFF61u);
        // DISPFB1 carries the width / 64 at bit 9 with a base of 0.
        EXPECT_EQ(ee_read64(gs::DISPFB1), uint64_t{c.width / 64} << 9);
        EXPECT_EQ(ee_read64(gs::BGCOLOR), 0u);
    }
}

TEST(GfxDisplay, EnvironmentPacketsAndDisplayWords)
{
    power_on();
    // The packet for buffer 1 is an END tag of 16 qwords, then a GIF tag with NLOOP 15 and EOP
    // whose register field is A+D, then fifteen qwords of one value and one register each.
    const uint64_t* p = gfx_environment_packet(1);
    EXPECT_EQ(p[0], dmac::tag(dmac::TAG_END, 16));
    EXPECT_EQ(p[2] & 0x7FFF, 15u);                    // NLOOP
    EXPECT_EQ((p[2] >> 15) & 1, 1u);                  // EOP
    EXPECT_EQ(p[3], uint64_t{gs::AD});
    // FRAME_1 has base 0x50000 / 8192 and width 320 / 64 = 5 at bit 16. SCISSOR_1 spans 319 x 255.
    // Then comes a strip of four vertices spanning 5120 / 16 = 320 by 4096 / 16 = 256, drawn with
    // TEST_1 at 0x30000, after which TEST_1 becomes 0x70000.
    const std::pair<uint32_t, uint64_t> expected[15] = {
        {gs::FRAME_1, 0x50000 / 8192 | 5ull << 16}, {gs::XYOFFSET_1, 0}, {gs::ZBUF_1, 0xA0000 / 8192 | 0xAull << 24},
        {gs::PRMODECONT, 1}, {gs::DTHE, 0}, {gs::COLCLAMP, 1}, {gs::TEST_1, 0x30000},
        {gs::SCISSOR_1, 319ull << 16 | 255ull << 48}, {gs::PRIM, 4}, {gs::RGBAQ, 0x3F800000ull << 32},
        {gs::XYZ3, 0}, {gs::XYZ3, 5120}, {gs::XYZ2, 4096ull << 16}, {gs::XYZ2, 5120 | 4096ull << 16},
        {gs::TEST_1, 0x70000}};
    for (int i = 0; i < 15; ++i) {
        // In each A+D qword the value is in the low word and the register in the high word, hence
        // the indices 4 + 2i and 5 + 2i.
        EXPECT_EQ(p[5 + 2 * i], expected[i].first) << i;
        EXPECT_EQ(p[4 + 2 * i], expected[i].second) << i;
    }
    // Buffer 0's frame has base 0, leaving only the width 5. The display words put the width at
    // bit 9 and add buffer 1's base 0x50000 / 8192.
    EXPECT_EQ(gfx_environment_packet(0)[4], 5ull << 16);
    EXPECT_EQ(gfx_display_word(0), 5ull << 9);
    EXPECT_EQ(gfx_display_word(1), 0x50000 / 8192 | 5ull << 9);
}

TEST(GfxDisplay, DmaResetEnablesTheControllerAndLeavesTheGifChannelIdle)
{
    power_on();
    // Non-zero values are planted first so the reset can be seen to clear TADR, CHCR and D_PCR and
    // to set D_CTRL to 1.
    ee_write32(dmac::GIF_TADR, 0x1234);
    ee_write32(dmac::D_PCR, 7);
    gfx_dma_reset();
    EXPECT_EQ(ee_read32(dmac::GIF_TADR), 0u);
    EXPECT_EQ(ee_read32(dmac::GIF_CHCR), 0u);
    EXPECT_EQ(ee_read32(dmac::D_PCR), 0u);
    EXPECT_EQ(ee_read32(dmac::D_CTRL), 1u);
}

TEST(VideoMode, RegionByteChoosesTheOutputMode)
{
    struct Case {
        char letter;
        int region;
        console_video_mode_t mode;
        uint32_t dy, refresh;
    };
    // 'E' gives region 3 with 320 x 256 at 50 Hz, not NTSC, and a vertical offset of 40. 'A' and
    // 'J' both give region 2 with 320 x 240 at 60 Hz, NTSC, and an offset of 26.
    const Case cases[] = {
        {'E', 3, {50, 320, 256, 0}, 40, 50},
        {'A', 2, {60, 320, 240, 1}, 26, 60},
        {'J', 2, {60, 320, 240, 1}, 26, 60},
    };
    for (const auto& c : cases) {
        power_on(c.letter);
        EXPECT_EQ(console_region(), c.region) << c.letter;
        EXPECT_EQ(console_video_mode.refresh, c.mode.refresh);
        EXPECT_EQ(console_video_mode.width, c.mode.width);
        EXPECT_EQ(console_video_mode.height, c.mode.height);
        EXPECT_EQ(console_video_mode.ntsc, c.mode.ntsc);
        EXPECT_EQ((ee_read64(gs::DISPLAY1) >> 12) & 0x7FF, c.dy);
        EXPECT_EQ(ee_kernel_stats().refresh, c.refresh);
        EXPECT_EQ(ee_kernel_stats().imr, 0xFF00u);
        EXPECT_EQ(sound_console_refresh(), c.mode.refresh) << "the sound's samples per frame follow the output";
    }
}

} // namespace
