// Colour RAM into the normal, highlighted and shadowed palette sets.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

void put_cram(uint32_t i, uint16_t word)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&vdp_state.cram[i]);
    bytes[0] = uint8_t(word >> 8);
    bytes[1] = uint8_t(word);
}

} // namespace

TEST(Palette, ConvertsColoursIntoTheThreeSets)
{
    struct Case { uint16_t cram; uint16_t normal, highlight, shadow; };
    const Case cases[] = {
        {0x0EEE, 0x739C, 0x7BDE, 0x39CE},   // white: 28, 30, 14 in each field
        {0x0000, 0x0000, 0x4210, 0x0000},   // black
        {0x0642, 0x3104, 0x5A92, 0x1882},   // r 1, g 2, b 3
        {0x000E, 0x001C, 0x421E, 0x000E},   // red only
        {0xF111, 0x0000, 0x4210, 0x0000},   // bits outside the components are ignored
    };
    std::memset(&vdp_state, 0, sizeof vdp_state);
    for (uint32_t i = 0; i < 5; ++i)
        put_cram(1 + i, cases[i].cram);
    std::memset(vdp_state.cram_dirty, 1, sizeof vdp_state.cram_dirty);
    uint16_t palette[256];
    std::fill(std::begin(palette), std::end(palette), uint16_t(0xBEEF));
    vdp_convert_palette(palette);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(palette[1 + i], cases[i].normal) << std::hex << cases[i].cram;
        EXPECT_EQ(palette[65 + i], cases[i].highlight) << std::hex << cases[i].cram;
        EXPECT_EQ(palette[129 + i], cases[i].shadow) << std::hex << cases[i].cram;
    }
    for (uint8_t dirty : vdp_state.cram_dirty)
        EXPECT_EQ(dirty, 0);
    for (uint32_t i = 192; i < 256; ++i)
        EXPECT_EQ(palette[i], 0xBEEF);
}

TEST(Palette, ColourZeroOfEveryLineIsTheBackdrop)
{
    std::memset(&vdp_state, 0, sizeof vdp_state);
    for (uint32_t i = 0; i < 64; ++i)
        put_cram(i, uint16_t(i << 1 & 0x0E));
    vdp_state.regs[7] = 0xE3;   // only bits 0-5 count: colour 35
    uint16_t palette[256];
    vdp_convert_palette(palette);
    for (uint32_t line = 0; line < 4; ++line)
        EXPECT_EQ(palette[16 * line], 4 * (35 & 7)) << line;
    EXPECT_EQ(palette[64], 0x4210);  // the highlighted and shadowed copies keep colour 0's
    EXPECT_EQ(palette[128 + 16], 0);
    EXPECT_EQ(palette[17], 4);
}
