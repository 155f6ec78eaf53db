// The older layer renderer: composition, per-line sprite limits, collisions.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace fixture;

namespace {

std::vector<uint8_t> layer_line(int32_t line)
{
    std::vector<uint8_t> row(320, 0xEE);
    vdp_layer_render_line(line, row.data(), 0);
    return row;
}

} // namespace

// Without window and shadow/highlight it composes the planes scene as the
// line renderer paints it; with shadow/highlight, column scroll and operator
// sprites, as the key table says.
TEST(LayerRenderer, DrawsTheReferencePictures)
{
    struct Case { const char* name; void (*setup)(); };
    const Case cases[] = {
        {"line_planes", [] { scene_planes(); }},
        {"layer_shadow", [] { scene_cells(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        std::vector<uint8_t> picture;
        for (int32_t line = 0; line < 224; ++line) {
            const auto row = layer_line(line);
            picture.insert(picture.end(), row.begin(), row.end());
        }
        expect_reference(c.name, picture, 320, 224);
    }
}

// A chain of sprites on one line, all at x = 0 but the last one the limits
// allow (at x = 100) and the first they refuse (at x = 200).
TEST(LayerRenderer, SpriteLimitsPerLine)
{
    struct Case { bool h40; uint32_t width; uint32_t allowed; };
    const Case cases[] = {
        {true, 1, 20}, {false, 1, 16},   // sprites per line
        {true, 4, 10}, {false, 4, 8},    // cells per line
    };
    for (const auto& c : cases) {
        base(c.h40);
        for (uint32_t s = 0; s <= c.allowed; ++s) {
            const int32_t x = s + 1 == c.allowed ? 100 : s == c.allowed ? 200 : 0;
            put_sprite(s, x, 10, uint8_t((c.width - 1) << 2), uint8_t(s < c.allowed ? s + 1 : 0),
                       uint16_t(pal(s + 1 == c.allowed ? 1 : 2) | 32));
        }
        const auto row = layer_line(12);
        EXPECT_EQ(row[100], 0x1F) << c.h40 << " " << c.width;
        EXPECT_EQ(row[200], 0) << c.h40 << " " << c.width;
    }
}

TEST(LayerRenderer, BudgetCutsTheSpriteThatOverflows)
{
    base(true);
    // 1 + 9 x 4 = 37 cells, leaving 3 of the 4 of the next sprite.
    for (uint32_t s = 0; s < 10; ++s)
        put_sprite(s, 0, 10, s == 0 ? 0x00 : 0x0C, uint8_t(s + 1), 32);
    put_sprite(10, 200, 10, 0x0C, 0, pal(1) | 32);
    const auto row = layer_line(12);
    for (uint32_t x = 200; x < 232; ++x)
        EXPECT_EQ(row[x], x < 224 ? 0x1F : 0) << x;
}

TEST(LayerRenderer, SpriteAtHorizontalPositionZeroMasksTheRest)
{
    base(true);
    put_sprite(0, 20, 10, 0x00, 1, 1);
    put_sprite(1, -128, 10, 0x00, 2, 2);
    put_sprite(2, 40, 10, 0x00, 0, 3);
    const auto row = layer_line(12);
    EXPECT_EQ(row[20], 1);
    EXPECT_EQ(row[40], 0);
}

TEST(LayerRenderer, ShadowHighlightComposition)
{
    struct Case { uint16_t a, b; uint16_t sprite; uint8_t expected; };
    const Case cases[] = {
        {pal(1) | 4, pal(2) | 5, 0, 0x14 | 0x80},   // no priority, no sprite: A shadowed
        {0, pal(2) | 5, 0, 0x25 | 0x80},            // else B
        {0, 0, 0, 0x07 | 0x80},                     // else the backdrop
        {pal(1) | 4, 0, kHigh | pal(3) | 15, 0x14 | 0x80},   // shadow operator over A
        {pal(1) | 4, 0, kHigh | pal(3) | 14, 0x14},          // highlight operator: A as it is
        {kHigh | pal(1), pal(2) | 5, pal(3) | 14, 0x25 | 0x40}, // below an empty high A cell
        {kHigh | pal(1) | 4, 0, 0, 0x14},           // high A is not shadowed
        {pal(1) | 4, 0, kHigh | pal(2) | 6, 0x26},  // a high sprite pixel is itself
    };
    for (const auto& c : cases) {
        base(true);
        vdp_state.regs[7] = 0x07;
        vdp_state.regs[12] = 0x09;
        for (uint32_t i = 0; i < 64 * 32; ++i) {
            put_word(kPlaneA + 2 * i, c.a);
            put_word(kPlaneB + 2 * i, c.b);
        }
        put_sprite(0, 96, 96, 0x00, 0, c.sprite);
        EXPECT_EQ(layer_line(100)[100], c.expected) << std::hex << c.a << " " << c.b << " " << c.sprite;
    }
}

TEST(LayerRenderer, OverlappingSpritesSetTheCollisionFlag)
{
    struct Case { int32_t second_x; uint32_t collision; };
    for (const auto& c : {Case{104, 1}, Case{108, 0}}) {
        base(true);
        put_sprite(0, 100, 10, 0x00, 1, 1);
        put_sprite(1, c.second_x, 10, 0x00, 0, 2);
        layer_line(12);
        EXPECT_EQ(vdp_state.collision, c.collision) << c.second_x;
    }
}

TEST(LayerRenderer, WindowReplacesPlaneAInItsColumns)
{
    scene_window(0x05, 0x04);
    put_hscroll(0, 0, 0);
    const auto window_row = layer_line(8);
    const auto other_row = layer_line(98);
    EXPECT_EQ(window_row[200], 0x28);   // a window row: window everywhere
    EXPECT_EQ(other_row[10], 0x28);     // window columns x < 80
    EXPECT_EQ(other_row[74], 0x01);     // hollow window cell: plane B below
    EXPECT_EQ(other_row[80], 0x34);     // plane A right of the window
}

TEST(Describe, SpriteDumpStopsOnALoopingList)
{
    struct Case { std::vector<uint8_t> links; uint32_t described; };
    const Case cases[] = {{{0}, 1}, {{1, 2, 0}, 3}, {{1, 2, 1}, 3}, {{1, 1}, 2}, {{0x81, 0}, 2}};
    for (const auto& c : cases) {
        base(true);
        for (uint32_t s = 0; s < c.links.size(); ++s)
            vdp_state.vram[kSprites + 8 * s + 3] = c.links[s];
        EXPECT_EQ(vdp_dump_sprites(), c.described);
    }
    std::memset(vdp_state.regs, 0xFF, sizeof vdp_state.regs);
    vdp_describe();
}
