// Scenes drawn through the drawing library by the software GS, compared
// with stored pictures.
#include "display_support.h"
#include "frontend/screen.h"

using namespace display_test;

namespace {

constexpr uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0x80u << 24; }
constexpr int px(int v) { return v * 16; }

class GsScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        power_on();
        gfx_draw_to_buffer(0);
    }
    gif_packet_buffer* b = &ui_packet_buffer;
};

TEST_F(GsScene, RectanglesOutlinesAndShadedShapes)
{
    gfx_draw_rect(b, px(16), px(16), px(144), px(112), 1, opaque(0xFF, 0x20, 0x20));
    gfx_draw_rect(b, px(96), px(64), px(200), px(150), 2, opaque(0x20, 0x40, 0xFF));
    gfx_draw_outline(b, px(220), px(16), px(300), px(112), 3, opaque(0xFF, 0xFF, 0xFF));
    gfx_draw_outline(b, px(224), px(20), px(296), px(108), 3, opaque(0xFF, 0xFF, 0x00));
    gfx_draw_rect_gradient(b, px(16), px(160), opaque(0xFF, 0, 0), px(144), px(224), opaque(0, 0, 0xFF), 4);
    gfx_draw_triangle_gouraud(b, px(160), px(224), opaque(0xFF, 0, 0), px(230), px(160), opaque(0, 0xFF, 0),
                              px(300), px(224), opaque(0, 0, 0xFF), 5);
    gfx_draw_triangle_outline_gouraud(b, px(160), px(150), opaque(0xFF, 0xFF, 0), px(200), px(120),
                                      opaque(0, 0xFF, 0xFF), px(240), px(150), opaque(0xFF, 0, 0xFF), 6);
    gfx_draw_triangle(b, px(250), px(150), px(310), px(120), px(300), px(155), 6, opaque(0x80, 0x80, 0x80));
    gfx_draw_line(b, px(0), px(239), px(319), px(120), 7, opaque(0, 0xFF, 0));
    for (int i = 0; i < 16; ++i)
        gfx_draw_point(b, px(20 + 4 * i), px(140), 8, opaque(0xFF, 0xFF, 0xFF));
    send_menu_packets();
    const gs_picture picture = menu_frame();
    // The red rectangle covers [16, 144) x [16, 112): edges are exclusive.
    EXPECT_EQ(picture.at(16, 16) & 0xFFFFFF, 0x2020FFu);
    EXPECT_EQ(picture.at(15, 16) & 0xFFFFFF, 0u);
    EXPECT_EQ(picture.at(95, 111) & 0xFFFFFF, 0x2020FFu);
    EXPECT_EQ(picture.at(95, 112) & 0xFFFFFF, 0u);
    // The outline closes on its first corner and includes the far corner.
    EXPECT_EQ(picture.at(220, 16) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.at(300, 112) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.at(260, 60) & 0xFFFFFF, 0u);
    expect_reference(picture, "shapes");
}

TEST_F(GsScene, AlphaBlendAndTheEqualDepthRule)
{
    // The blend equation is ALPHA_1, which the texture set-up writes (every
    // screen sets a font texture before it draws).
    gfx_set_texture(b, GS_FONT_BIG, 256, 256, 256, gs::PSMCT32, 0, 0, 0);
    gfx_draw_rect(b, px(0), px(0), px(320), px(240), 1, opaque(0x40, 0x40, 0x40));
    // Blend: (source - destination) x source alpha / 128 + destination.
    gfx_draw_rect(b, px(20), px(20), px(140), px(110), 2, opaque(0xFF, 0, 0));
    gfx_draw_rect(b, px(80), px(60), px(200), px(150), 3, 0x4000FF00);
    gfx_draw_rect(b, px(120), px(90), px(240), px(180), 4, 0x00FFFFFF);  // alpha 0: invisible
    // Same depth: the first stays in front where they overlap.
    gfx_draw_rect(b, px(200), px(20), px(280), px(100), 5, opaque(0xFF, 0xFF, 0));
    gfx_draw_rect(b, px(240), px(60), px(310), px(140), 5, opaque(0, 0, 0xFF));
    // Lower depth behind a higher one: hidden.
    gfx_draw_rect(b, px(30), px(150), px(120), px(230), 9, opaque(0xFF, 0xFF, 0xFF));
    gfx_draw_rect(b, px(60), px(170), px(180), px(220), 8, opaque(0xFF, 0, 0xFF));
    // Brighter than full: clamped to 255.
    gfx_ztest_always(b);
    gfx_draw_rect(b, px(250), px(160), px(310), px(230), 1, 0xFFFFFFFF);
    gfx_ztest_greater(b);
    send_menu_packets();
    const gs_picture picture = menu_frame();
    EXPECT_EQ(picture.at(100, 80) & 0xFFFFFF, 0x007F7Fu); // green over red
    EXPECT_EQ(picture.at(150, 120) & 0xFFFFFF, 0x209F20u); // green over grey
    EXPECT_EQ(picture.at(250, 80) & 0xFFFFFF, 0x00FFFFu); // yellow kept in front
    EXPECT_EQ(picture.at(300, 120) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.at(100, 200) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.at(280, 200) & 0xFFFFFF, 0xFFFFFFu);
    expect_reference(picture, "alpha_depth");
}

// A 64x64 8-bit picture with a 16-bit palette: rings of colour.
void upload_t8_picture(gif_packet_buffer* b, uint8_t* pixels, uint16_t* palette)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            pixels[y * 64 + x] = static_cast<uint8_t>(((dx * dx + dy * dy) / 24) % 16 + 16 * ((x / 16 + y / 16) % 2));
        }
    for (int i = 0; i < 32; ++i) {
        const int r = (i * 2) & 31, g = 31 - (i & 15) * 2, bl = i < 16 ? 31 : 8;
        palette[i] = static_cast<uint16_t>(r | g << 5 | bl << 10);
    }
    palette[0] = 0; // black: transparent through TEXA's AEM
    gfx_upload_image(b, 0xD0000, 64, 0, 0, gs::PSMT8, pixels, 64, 64);
    gfx_upload_image(b, 0xF0000, 256, 0, 0, gs::PSMCT16, palette, 256, 1);
}

TEST_F(GsScene, TexturedSpritesAndQuadsFromAnIndexedPicture)
{
    auto* pixels = static_cast<uint8_t*>(ee_alloc(64 * 64, 64));
    auto* palette = static_cast<uint16_t*>(ee_alloc(512, 64));
    gfx_draw_rect(b, px(0), px(0), px(320), px(240), 1, opaque(0x30, 0x30, 0x60));
    upload_t8_picture(b, pixels, palette);
    gfx_set_texture(b, 0xD0000, 64, 64, 64, gs::PSMT8, 0xF0000, 0, gs::PSMCT16);
    // 1:1, magnified twice, and half intensity.
    gfx_draw_textured_sprite(b, px(8), px(8), 0, 0, px(72), px(72), px(64), px(64), 2, 0x80808080);
    gfx_draw_textured_sprite(b, px(88), px(8), 0, 0, px(216), px(136), px(64), px(64), 2, 0x80808080);
    gfx_draw_textured_sprite(b, px(232), px(8), 0, 0, px(296), px(72), px(64), px(64), 2, 0x80404040);
    // A quad with a colour per corner, and a textured triangle.
    gfx_draw_textured_quad(b, px(8), px(150), 0, 0, 0x80FF8080, px(120), px(150), px(64), 0, 0x8080FF80,
                           px(8), px(230), 0, px(64), 0x808080FF, px(120), px(230), px(64), px(64), 0x80808080, 3);
    gfx_draw_textured_triangle(b, px(230), px(150), 0, 0, px(310), px(230), px(64), px(64), px(230), px(230), 0,
                               px(64), 3, 0x80808080);
    send_menu_packets();
    const gs_picture picture = menu_frame();
    // Texel (40, 36) through the palette, at 1:1 and magnified.
    const uint16_t c = palette[pixels[36 * 64 + 40]];
    ASSERT_NE(c, 0);
    const uint32_t expected = ((c & 31) << 3) | (((c >> 5) & 31) << 3) << 8 | (((c >> 10) & 31) << 3) << 16;
    EXPECT_EQ(picture.at(8 + 40, 8 + 36) & 0xFFFFFF, expected);
    EXPECT_EQ(picture.at(88 + 80, 8 + 72) & 0xFFFFFF, expected);
    expect_reference(picture, "texture_t8");
    ee_free(pixels);
    ee_free(palette);
}

TEST_F(GsScene, TextInBothFonts)
{
    text_upload_font(b, &text_font_big, 256);
    text_upload_font(b, &text_font_small, 192);
    gfx_draw_rect(b, px(0), px(0), px(320), px(240), 1, opaque(0x10, 0x20, 0x50));
    gfx_draw_rect(b, px(10), px(6), px(310), px(40), 2, opaque(0x30, 0x50, 0x90));
    text_draw_centred(b, &text_font_big, px(10), px(310), px(14), 3, 0x80808080, "Zevo Options");
    text_draw(b, &text_font_big, px(16), px(304), px(48), 3, 0x80808080, "Renderer: Line\nSound: On\t%d", 7);
    text_draw(b, &text_font_big, px(16), px(304), px(104), 3, 0x8000C0FF, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    text_draw(b, &text_font_big, px(16), px(304), px(124), 3, 0x80808080, "0123456789 !\"#$%%&'()*+,-./:;<=>?@[\\]^_");
    text_draw(b, &text_font_small, px(16), px(304), px(148), 3, 0x80808080,
              "The quick brown fox jumps over a dog.\nTHE QUICK BROWN FOX, 0123456789\n"
              "caf\xE9 \xC4pfel \xDF \xA9 \x80 \x8D|end");
    text_draw(b, &text_font_small, px(16), px(304), px(196), 3, 0xB4808080, "60/60");
    text_draw(b, &text_font_big, px(16), px(120), px(216), 3, 0x80808080, "Clipped at 120 pixels");
    send_menu_packets();
    expect_reference(menu_frame(), "text");
}

// Draws `codes` of `font` each alone in a slot of a 16-column grid from
// (x, y) at depth `z`.
void draw_glyph_sheet(gif_packet_buffer* b, const text_font* font, const std::vector<int>& codes, int x, int y,
                      int slot_w, int slot_h, uint32_t z)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        const int column = static_cast<int>(i % 16), row = static_cast<int>(i / 16);
        text_draw(b, font, px(x + column * slot_w), px(320), px(y + row * slot_h), z, 0x80808080, "%c", codes[i]);
    }
}

// A glyph's sprite is one texel wider than its advance (and, in the small
// font, one texel taller than its cell), so it reads a little of the cells
// beside and below it, or many cells for a tab: all of that must be empty.
// Each glyph drawn alone shows exactly the coverage of its own cell.
TEST_F(GsScene, EveryGlyphShowsItsOwnCellAndNothingElse)
{
    text_upload_font(b, &text_font_big, 256);
    text_upload_font(b, &text_font_small, 192);
    uint32_t z = 1;
    for (const text_font* font : {&text_font_big, &text_font_small}) {
        const char* name = font == &text_font_big ? "big" : "small";
        const iif_image* picture = text_font_picture(font);
        const int cell = static_cast<int>(font->cell_width), height = cell + static_cast<int>(font->extra_height);
        const auto coverage = [&](int c, int u, int v) -> uint32_t {
            const int cx = c % 16 * cell, cy = c / 16 * cell;
            if (u < cx || u >= cx + cell || v < cy || v >= cy + cell)
                return 0; // another cell's texel
            return picture->pixels()[(static_cast<size_t>(v) * picture->width + u) * 4 + 3];
        };
        // The tab is as wide as several slots: it has a sheet of its own.
        // Code 0 ends the text and 10 breaks the line: neither is drawn.
        std::vector<std::vector<int>> sheets(3);
        for (int c = 1; c < 256; ++c)
            if (c != '\n')
                sheets[c == '\t' ? 2 : c / 128].push_back(c);
        for (const std::vector<int>& codes : sheets) {
            const int slot_w = 20, slot_h = height + 2, x0 = 0, y0 = 4;
            gfx_draw_rect(b, 0, 0, px(320), px(240), z, opaque(0, 0, 0));
            draw_glyph_sheet(b, font, codes, x0, y0, slot_w, slot_h, z + 1);
            z += 2;
            send_menu_packets();
            const gs_picture frame = menu_frame();
            for (size_t i = 0; i < codes.size(); ++i) {
                const int c = codes[i], advance = font->widths[c] + 1;
                const int x = x0 + static_cast<int>(i % 16) * slot_w, y = y0 + static_cast<int>(i / 16) * slot_h;
                const int right = codes.size() == 1 ? 320 : x + slot_w;
                int wrong = 0;
                for (int j = 0; j < slot_h; ++j)
                    for (int k = 0; x + k < right; ++k) {
                        const bool inside = k < advance && j < height;
                        const bool lit = (frame.at(x + k, y + j) & 0xFFFFFF) != 0;
                        wrong += lit != (inside && coverage(c, c % 16 * cell + k, c / 16 * cell + j) != 0);
                    }
                EXPECT_EQ(wrong, 0) << name << " font, code " << c;
            }
        }
    }
}

// The menus' titles in the big font on their bars, then the printable codes
// of both fonts each drawn alone.
TEST_F(GsScene, TitlesAndGlyphs)
{
    text_upload_font(b, &text_font_big, 256);
    text_upload_font(b, &text_font_small, 192);
    std::vector<int> printable;
    for (int c = 32; c < 128; ++c)
        printable.push_back(c);
    gfx_draw_rect(b, px(0), px(0), px(320), px(40), 1, opaque(0x30, 0x30, 0x60));
    gfx_draw_rect(b, px(10), px(2), px(140), px(18), 2, ui_colour::bar);
    gfx_draw_rect(b, px(150), px(2), px(310), px(18), 2, ui_colour::bar);
    text_draw_centred(b, &text_font_big, px(10), px(140), px(2), 3, ui_colour::picture, "Main Menu");
    text_draw_centred(b, &text_font_big, px(150), px(310), px(2), 3, ui_colour::picture, "In-game Menu");
    text_draw_centred(b, &text_font_big, px(0), px(320), px(21), 3, ui_colour::picture, "MMM WWW mmm www MNWX");
    draw_glyph_sheet(b, &text_font_big, printable, 0, 42, 20, 18, 3);
    draw_glyph_sheet(b, &text_font_small, printable, 0, 152, 20, 14, 3);
    send_menu_packets();
    expect_reference(menu_frame(), "titles");
}

} // namespace
