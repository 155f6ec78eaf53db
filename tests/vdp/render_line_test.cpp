// The line renderer against stored reference pictures, and its edge cases.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace fixture;

TEST(LineRenderer, DrawsTheReferencePictures)
{
    struct Case { const char* name; void (*setup)(); };
    const Case cases[] = {
        {"line_planes", [] { scene_planes(); }},
        {"line_planes", [] { scene_planes(); vdp_state.regs[11] = 0x01; }},  // mode 1 is mode 0
        {"line_hscroll_line", [] { scene_hscroll(0x07); }},
        {"line_hscroll_cell", [] { scene_hscroll(0x06); }},
        {"line_window_left_top", [] { scene_window(0x05, 0x04); }},
        {"line_window_right_bottom", [] { scene_window(0x8C, 0x98); }},
        {"line_window_h32", [] { scene_window(0x83, 0x03, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        const bool h40 = vdp_state.regs[12] & 1;
        expect_reference(c.name, render_lines(), h40 ? 320 : 256, 224);
    }
}

TEST(LineRenderer, DisplayOffRowIsBackdropOnly)
{
    scene_planes();
    vdp_state.regs[1] = 0x04;
    Slot slot;
    vdp_line_render(slot.data(), 512, 50);
    const auto row = slot.crop(0, 58, 512, 1);
    for (uint32_t x = 0; x < 512; ++x)
        EXPECT_EQ(row[x], (x >= 16 && x < 336) ? 0 : 0xEE) << "x " << x;
}

TEST(LineRenderer, RowsOutsideThePictureWriteNothing)
{
    scene_planes();
    Slot slot;
    for (int32_t row : {-9, -1, 240, 247, 1000})
        vdp_line_render(slot.data(), 512, row);
    for (uint8_t p : slot.pixels)
        ASSERT_EQ(p, 0xEE);
}

// Planes B and A cells of each priority, and where plane B's colour 0 shows.
TEST(LineRenderer, PlaneBFillsTheRowWhateverItsPriority)
{
    struct Case { uint16_t b; uint16_t a; uint8_t expected; };
    const Case cases[] = {
        {kHigh | pal(2), 0, 0x20},             // empty high cell still fills with line x 16
        {pal(1) | 3, pal(2) | 4, 0x24},        // A low over B low
        {kHigh | pal(1) | 3, pal(2) | 4, 0x13}, // B high over A low
        {kHigh | pal(1) | 3, kHigh | pal(2) | 4, 0x24},
        {kHigh | pal(1) | 3, kHigh | pal(2), 0x13}, // A's colour 0 is transparent
    };
    for (const auto& c : cases) {
        base(true);
        for (uint32_t i = 0; i < 64 * 32; ++i) {
            put_word(kPlaneB + 2 * i, c.b);
            put_word(kPlaneA + 2 * i, c.a);
        }
        const auto picture = render_lines();
        EXPECT_EQ(picture[100 * 320 + 100], c.expected) << std::hex << c.b << " " << c.a;
    }
}

// In 40-cell mode a sprite is skipped once it lies wholly left of x = -7; in
// 32-cell mode the hidden columns left of the picture take it.
TEST(LineRenderer, SpritesAtTheLeftEdge)
{
    struct Case { bool h40; int32_t x; uint8_t left_of_picture; uint8_t first_pixel; };
    const Case cases[] = {
        {true, -7, 5, 5}, {true, -8, 0, 0}, {false, -7, 5, 5}, {false, -8, 5, 0}, {false, -40, 0, 0},
    };
    for (const auto& c : cases) {
        base(c.h40);
        put_sprite(0, c.x, 10, 0x00, 0, 5);
        Slot slot;
        vdp_line_render(slot.data(), 512, 12);
        const uint32_t left = c.h40 ? 16 : 48;
        const auto row = slot.crop(0, 20, 512, 1);
        EXPECT_EQ(row[left - 1], c.left_of_picture) << c.h40 << " " << c.x;
        EXPECT_EQ(row[left], c.first_pixel) << c.h40 << " " << c.x;
    }
}

TEST(LineRenderer, LinkListsAreCutAfter256Sprites)
{
    struct Case { std::vector<uint8_t> links; uint32_t drawn; };
    const Case cases[] = {
        {{0}, 1},
        {{1, 2, 0}, 3},
        {{1, 0}, 2},
        {{1, 1}, 256},       // sprite 1 links to itself
        {{0x50, 0, 0}, 2},   // links use all 8 bits
    };
    for (const auto& c : cases) {
        base(true);
        for (uint32_t s = 0; s < c.links.size(); ++s)
            vdp_state.vram[kSprites + 8 * s + 3] = c.links[s];
        Slot slot;
        vdp_line_render(slot.data(), 512, 0);
        EXPECT_EQ(vdp_line_work.sprite_count, c.drawn);
    }
}

TEST(LineRenderer, FrontSpriteIsTheEarlierInTheLinkList)
{
    base(true);
    put_sprite(0, 50, 50, 0x00, 2, 5);
    put_sprite(2, 54, 50, 0x00, 1, 6);
    put_sprite(1, 52, 50, 0x00, 0, 7);
    const auto picture = render_lines();
    const uint8_t* row = &picture[52 * 320];
    const uint8_t expected[] = {5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 0};
    for (uint32_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(row[50 + i], expected[i]) << "x " << 50 + i;
}

// Table bases beyond 64 KB wrap as the VDP's address bus does: the picture is
// the one of the bases taken modulo 64 KB.
TEST(LineRenderer, VramReadsWrapInside64K)
{
    scene_planes();
    vdp_state.regs[2] = 0x70;   // 0x1C000
    vdp_state.regs[4] = 0x0F;   // 0x1E000
    vdp_state.regs[5] = 0xEC;   // 0x1D800
    expect_reference("line_planes", render_lines(), 320, 224);

    // Every register at its largest, interlaced 64-byte patterns past the end
    // of VRAM and the longest link chains: nothing reads outside VRAM.
    std::memset(vdp_state.vram, 0xFF, sizeof vdp_state.vram);
    std::memset(vdp_state.regs, 0xFF, sizeof vdp_state.regs);
    std::memset(vdp_state.vsram, 0xFF, sizeof vdp_state.vsram);
    Slot slot;
    for (int32_t row = 0; row < 240; ++row)
        vdp_line_render(slot.data(), 512, row);
    EXPECT_EQ(vdp_line_work.sprite_count, 256u);
}

TEST(LineRenderer, CellRowHelpersDrawOneFlippedPatternRow)
{
    base(true);
    uint8_t row[10];
    struct Case { uint16_t entry; uint32_t pattern_row; bool masked; uint8_t expected[10]; };
    const Case cases[] = {
        {pal(1) | 16, 0, false, {0xEE, 0x18, 0x18, 0x18, 0x18, 0x19, 0x19, 0x19, 0x19, 0xEE}},
        {pal(1) | kHFlip | kVFlip | 16, 0, false, {0xEE, 0x1B, 0x1B, 0x1B, 0x1B, 0x1A, 0x1A, 0x1A, 0x1A, 0xEE}},
        {pal(2) | 17, 3, true, {0xEE, 0x2E, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x2E, 0xEE}},
        {pal(2) | 17, 3, false, {0xEE, 0x2E, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x2E, 0xEE}},
    };
    for (const auto& c : cases) {
        std::memset(row, 0xEE, sizeof row);
        if (c.masked)
            vdp_draw_cell_row_masked(c.entry, c.pattern_row, row + 1);
        else
            vdp_draw_cell_row_opaque(c.entry, c.pattern_row, row + 1);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(row[i], c.expected[i]) << std::hex << c.entry << " at " << i;
    }
}

// Interlace: 64-byte patterns showing their even rows, halved vertical scroll
// and sprite positions.
TEST(LineRenderer, InterlaceUsesEveryOtherRowOfDoubleHeightPatterns)
{
    base(true);
    vdp_state.regs[12] = 0x03;
    std::memset(vdp_state.vram, 0, 64);   // plane A's pattern 0, 64 bytes now
    for (uint32_t r = 0; r < 8; ++r) {
        std::memset(&vdp_state.vram[3 * 64 + 8 * r], int((r + 1) * 0x11), 4);
        std::memset(&vdp_state.vram[3 * 64 + 8 * r + 4], 0xFF, 4);
    }
    for (uint32_t i = 0; i < 64 * 32; ++i)
        put_word(kPlaneB + 2 * i, 3);
    put_vsram(1, 6);
    put_word(kSprites, 2 * 128 + 20);
    put_word(kSprites + 4, pal(1) | 3);
    put_word(kSprites + 6, 128 + 200);
    const auto picture = render_lines();
    struct Case { uint32_t x, y; uint8_t expected; };
    const Case cases[] = {{0, 0, 4}, {0, 4, 8}, {0, 5, 1}, {200, 10, 0x11}, {200, 12, 0x13}, {200, 18, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(picture[c.y * 320 + c.x], c.expected) << c.x << "," << c.y;
}
