// Text layout: glyph sprites, advances, line breaks, clipping and centring.
#include "display_support.h"

using namespace display_test;

namespace {

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        power_on();
        block = ee_alloc(65536, 16);
        gfx_packet_init(&buffer, block, 65536);
    }
    void TearDown() override { ee_free(block); }
    std::vector<sprite> draw(const text_font* font, int x, int right, int y, const char* s)
    {
        gfx_packet_init(&buffer, block, 65536);
        text_draw(&buffer, font, x, right, y, 3, 0x80808080, "%s", s);
        return sprites_in(buffer);
    }
    std::vector<sprite> centred(const text_font* font, int x0, int x1, const char* s)
    {
        gfx_packet_init(&buffer, block, 65536);
        text_draw_centred(&buffer, font, x0, x1, 0, 3, 0x80808080, "%s", s);
        return sprites_in(buffer);
    }
    void* block = nullptr;
    gif_packet_buffer buffer{};
};

TEST_F(TextLayout, FontRecordsAndScaledSmallWidths)
{
    struct Case {
        uint8_t code;
        uint8_t big, small;
    };
    const Case cases[] = {{'A', 12, 6}, {'i', 2, 6}, {'M', 16, 6}, {9, 80, 48}, {10, 0, 0}, {13, 0, 0},
                          {0, 6, 10},   {127, 6, 10}, {141, 6, 10}, {157, 6, 10}, {233, 6, 6}, {' ', 6, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(text_font_big.widths[c.code], c.big) << int(c.code);
        EXPECT_EQ(text_font_small.widths[c.code], c.small) << int(c.code);
    }
    text_init_fonts(); // a second start-up leaves the scaled table alone
    EXPECT_EQ(text_font_small.widths['A'], 6);
    EXPECT_EQ(text_font_small.extra_height, 1u);
    EXPECT_EQ(text_font_small.texture_address, 0x1C0000u);
    EXPECT_EQ(text_font_big.texture_address, 0x180000u);
    const iif_image* big = text_font_picture(&text_font_big);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::string(big->magic, 4), "IIF1");
    EXPECT_EQ(big->width, 256u);
    EXPECT_EQ(text_font_picture(&text_font_small)->height, 192u);
    uint32_t max_alpha = 0, non_white = 0;
    for (uint32_t i = 0; i < 256 * 256; ++i) {
        max_alpha = std::max<uint32_t>(max_alpha, big->pixels()[4 * i + 3]);
        non_white += big->pixels()[4 * i] != 0xFF;
    }
    EXPECT_EQ(max_alpha, 0x7Fu);
    EXPECT_EQ(non_white, 0u);
}

TEST_F(TextLayout, GlyphSpritesAdvanceByWidthPlusOne)
{
    struct Case {
        const text_font* font;
        const char* text;
        std::vector<sprite> sprites;
    };
    const Case cases[] = {
        // 'A' is cell (1, 4), 'B' cell (2, 4) of the big font.
        {&text_font_big, "AB", {{0, 0, 256, 1024, 208, 256, 464, 1280}, {208, 0, 512, 1024, 416, 256, 720, 1280}}},
        // The small font's sprite is one texel taller than its cell.
        {&text_font_small, "a", {{0, 0, 192, 1152, 112, 208, 304, 1360}}},
        // Tab: 81 texels in the big font, 49 in the small one; codes above
        // 127 index the tables unsigned.
        {&text_font_big, "\tA", {{0, 0, 2304, 0, 1296, 256, 3600, 256}, {1296, 0, 256, 1024, 1504, 256, 464, 1280}}},
        {&text_font_small, "\t\xE9", {{0, 0, 1728, 0, 784, 208, 2512, 208}, {784, 0, 1728, 2688, 896, 208, 1840, 2896}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw(c.font, 0, 320 * 16, 0, c.text), c.sprites) << c.text;
}

TEST_F(TextLayout, NewlineReturnsToTheCallersXTwoPixelsBelowTheCell)
{
    const auto s = draw(&text_font_small, 100, 320 * 16, 50, "a\nb");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].x0, 100);
    EXPECT_EQ(s[1].x0, 100);
    EXPECT_EQ(s[1].y0 - s[0].y0, 14 * 16);
    const auto big = draw(&text_font_big, 0, 320 * 16, 0, "A\n\nB");
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[1].y0, 2 * 18 * 16);
}

TEST_F(TextLayout, ClippingStopsTheWholeText)
{
    // "AB" needs 26 pixels: a right edge of 25 keeps only 'A'; later lines
    // are not drawn either.
    EXPECT_EQ(draw(&text_font_big, 0, 25 * 16, 0, "AB\nA").size(), 1u);
    EXPECT_EQ(draw(&text_font_big, 0, 26 * 16, 0, "AB").size(), 2u);
    EXPECT_EQ(draw(&text_font_big, 0, 12 * 16, 0, "A").size(), 0u);
}

TEST_F(TextLayout, CentringBetweenTwoEdges)
{
    struct Case {
        const char* text;
        int x0, x1;
        int first_x;
        size_t glyphs;
    };
    const Case cases[] = {
        {"AB", 0, 320 * 16, 2560 - 13 * 16, 2},       // total 26: half 13
        {"A", 0, 320 * 16, 2560 - 6 * 16, 1},         // total 13: half rounds down to 6
        {"A", 16, 16 + 321, 16 + 160 - 96, 1},        // odd span halves round toward zero
        {"A\nB", 0, 320 * 16, 2560 - 13 * 16, 3},     // a newline is a glyph of width 0 + 1
        {"ABABAB", 32, 32 + 40 * 16, 32, 3},          // too wide: from x0, clipped at x1
    };
    for (const auto& c : cases) {
        const auto s = centred(&text_font_big, c.x0, c.x1, c.text);
        ASSERT_EQ(s.size(), c.glyphs) << c.text;
        EXPECT_EQ(s[0].x0, c.first_x) << c.text;
        EXPECT_LE(s.back().x1, c.x1) << c.text;
    }
}

TEST_F(TextLayout, LongTextIsCutAt4095Characters)
{
    void* big_block = ee_alloc(1 << 20, 16);
    gif_packet_buffer b{};
    gfx_packet_init(&b, big_block, 1 << 20);
    const std::string s(5000, 'i');
    text_draw(&b, &text_font_big, 0, 1 << 30, 0, 3, 0x80808080, "%s", s.c_str());
    EXPECT_EQ(sprites_in(b).size(), 4095u);
    EXPECT_GE(gfx_packet_space(&b), GFX_PACKET_MARGIN);
    ee_free(big_block);
}

} // namespace
