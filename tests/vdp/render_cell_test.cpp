// The cell renderer against stored reference pictures, and its edge cases.
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "render_fixture.h"

using namespace fixture;

// Each case builds a scene and compares the cell renderer's top 224 rows with the stored picture
// of that name. The width follows bit 0 of register 12, so the three cases built on base(true) are
// 320 wide and scene_hscroll, built on base(false), is 256.
TEST(CellRenderer, DrawsTheReferencePictures)
{
    struct Case { const char* name; void (*setup)(); };
    const Case cases[] = {
        {"cell_shadow", [] { scene_cells(true); }},
        {"cell_plain", [] { scene_cells(false); }},
        {"cell_planes", [] { scene_planes(); }},
        {"cell_hscroll_cell", [] { scene_hscroll(0x06); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        expect_reference(c.name, render_cells(), (vdp_state.regs[12] & 1) ? 320 : 256, 224);
    }
}

// Both register 1 values lack bit 6, which base sets in 0x44, and 0x0C adds bit 3, which grows the
// filled area from 224 to 240 rows. Inside those rows and the first 320 columns every pixel must
// equal register 7; the rest of the slot keeps its 0xEE fill.
TEST(CellRenderer, DisplayOffIsTheBackdropIndexOverThePicture)
{
    struct Case { uint8_t r1; uint32_t rows; };
    for (const auto& c : {Case{0x04, 224}, Case{0x0C, 240}}) {
        scene_planes();
        vdp_state.regs[1] = c.r1;
        vdp_state.regs[7] = 0x23;
        Slot slot;
        vdp_cell_render_frame(slot.data(), 512);
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                ASSERT_EQ(slot.pixels[y * 512 + x], (y < c.rows && x < 320) ? 0x23 : 0xEE)
                    << x << "," << y;
    }
}

// Cells drawn whole are clipped to the picture: with the picture packed tight
// (pitch 320) between guard bytes, nothing outside it changes.
TEST(CellRenderer, CellsAreClippedToThePicture)
{
    // 0x4C adds bit 3 to base's 0x44, which the height below takes as 240 rows instead of 224.
    for (const uint8_t r1 : {0x44, 0x4C}) {
        scene_cells(true);
        vdp_state.regs[1] = r1;
        // 40-cell mode, so the 320-byte pitch holds each picture row with no gap.
        vdp_state.regs[12] = 0x01;
        // A fine vertical and horizontal offset on every plane and sprites
        // over all four edges.
        for (uint32_t w = 0; w < 40; ++w)
            put_vsram(w, 3);
        const uint32_t height = (r1 & 8) ? 240 : 224, guard = 4096;
        // Size 0x0F is 4 x 4 cells, so a sprite three rows above the last covers the bottom row
        // and hangs past it, e.g. rows 221-252 for 224 rows.
        const int32_t bottom = int32_t(height) - 3;
        // Sprites 0-3 link in turn and 3 links back to 0. Pattern 32 at this size spans patterns
        // 32-47, all solid colour 15, so each covered corner reads 15.
        put_sprite(0, -5, -3, 0x0F, 1, kHigh | 32);
        put_sprite(1, 317, bottom, 0x0F, 2, kHigh | 32);
        put_sprite(2, -7, bottom, 0x0F, 3, 32);
        put_sprite(3, 319, -7, 0x0F, 0, 32);
        std::vector<uint8_t> buffer(guard + 320 * height + guard, 0xEE);
        vdp_cell_render_frame(buffer.data() + guard, 320);
        for (uint32_t i = 0; i < guard; ++i) {
            ASSERT_EQ(buffer[i], 0xEE) << "before the picture, " << i;
            ASSERT_EQ(buffer[guard + 320 * height + i], 0xEE) << "after the picture, " << i;
        }
        const uint8_t* picture = buffer.data() + guard;
        EXPECT_EQ(picture[0], 15);                            // sprite 0's corner
        EXPECT_EQ(picture[319], 15);                          // sprite 3
        EXPECT_EQ(picture[(height - 1) * 320], 15);           // sprite 2
        EXPECT_EQ(picture[(height - 1) * 320 + 319], 15);     // sprite 1
    }
}

TEST(CellRenderer, SpriteChainsStopAtTheEightiethSprite)
{
    struct Case { uint32_t length; uint8_t loop_to; uint32_t visited; };
    // A chain of 81 draws 80; a link back to an earlier sprite is followed
    // until position 80.
    const Case cases[] = {{81, 0, 80}, {80, 0, 80}, {3, 0, 3}, {5, 2, 80}};
    for (const auto& c : cases) {
        base(true);
        for (uint32_t s = 0; s < c.length; ++s) {
            const uint8_t link = s + 1 < c.length ? uint8_t(s + 1) : c.loop_to;
            // Sprites sit on an 8-pixel grid, 40 per row, each one cell of solid colour 1 + s %
            // 15. Sprite 79 lands at (312, 8) in colour 5; sprite 80 would start at (0, 16).
            put_sprite(s, int32_t(s % 40) * 8, int32_t(s / 40) * 8, 0x00, link, uint16_t(1 + s % 15));
        }
        Slot slot;
        const uint32_t visited = vdp_cell_draw_sprite_chain(0, slot.data(), 512, 1, kSprites, kSprites);
        EXPECT_EQ(visited, c.visited);
        if (c.length == 81) {
            EXPECT_EQ(slot.pixels[8 * 512 + 39 * 8], 1 + 79 % 15);  // sprite 79
            EXPECT_EQ(slot.pixels[16 * 512 + 0], 0xEE);             // sprite 80
        }
    }
}

TEST(CellRenderer, PlaneAHiddenOnlyWhenTheWindowCoversTheScreen)
{
    struct Case { uint8_t r17; uint8_t r18; bool hidden; };
    const Case cases[] = {
        {0x00, 0x80, true}, {0x9F, 0x9F, true}, {0x80, 0x9F, true}, {0x51, 0x00, true},
        {0x00, 0x85, false}, {0x50, 0x00, false}, {0x05, 0x04, false},
    };
    for (const auto& c : cases) {
        scene_cells(false);
        vdp_state.regs[17] = c.r17;
        vdp_state.regs[18] = c.r18;
        for (uint32_t i = 0; i < 64 * 32; ++i)
            put_word(kPlaneA + 2 * i, pal(3) | 4);
        const auto picture = render_cells();
        EXPECT_EQ(picture[200 * 320 + 100] == 0x34, !c.hidden) << std::hex << int(c.r17) << " " << int(c.r18);
    }
}

TEST(CellRenderer, OperatorColoursOnlyWithShadowHighlight)
{
    struct Case { uint8_t r12; uint16_t pattern; uint8_t expected; };
    const Case cases[] = {
        {0x09, 15, 0x80 + 0x12}, // shadow: the plane below, shadowed
        {0x09, 14, 0x40 + 0x12}, // highlight
        {0x09, 7, 0x37},         // other colours of line 3 are plain
        {0x01, 15, 0x3F},
        {0x01, 14, 0x3E},
    };
    for (const auto& c : cases) {
        base(true);
        vdp_state.regs[12] = c.r12;
        for (uint32_t i = 0; i < 64 * 32; ++i)
            put_word(kPlaneB + 2 * i, kHigh | pal(1) | 2);
        put_sprite(0, 100, 100, 0x00, 0, kHigh | pal(3) | c.pattern);
        const auto picture = render_cells();
        EXPECT_EQ(picture[104 * 320 + 104], c.expected) << int(c.r12) << " " << c.pattern;
        EXPECT_EQ(picture[50 * 320 + 50], 0x12);   // high plane B stays unshadowed
    }
}

TEST(CellRenderer, UnknownPlotcellFlagsAreFatal)
{
    base(true);
    Slot slot;
    EXPECT_THROW(vdp_plotcell(0, 0, 8, slot.data(), 512, 0, 0), EmulationError);
}
