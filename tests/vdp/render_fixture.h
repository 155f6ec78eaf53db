// Small VRAM/VSRAM/register fixtures for the renderer tests, and the stored
// reference pictures they are compared with.
//
// The scenes here are mirrored by tests/vdp/ref/make_refs.py, which paints
// the expected pictures pixel by pixel from the scene description.  Keep the
// two in step.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vdp/render.h"

namespace fixture {

// VRAM layout shared by every scene.
constexpr uint32_t kPlaneA = 0xC000;   // register 2 = 0x30
constexpr uint32_t kPlaneB = 0xE000;   // register 4 = 0x07
constexpr uint32_t kWindow = 0xB000;   // register 3 = 0x2C
constexpr uint32_t kSprites = 0xD800;  // register 5 = 0x6C
constexpr uint32_t kHScroll = 0xDC00;  // register 13 = 0x37

inline void put_word(uint32_t address, uint16_t value)
{
    vdp_state.vram[address & 0xFFFF] = uint8_t(value >> 8);
    vdp_state.vram[(address + 1) & 0xFFFF] = uint8_t(value);
}

inline void put_vsram(uint32_t word, uint16_t value)
{
    vdp_state.vsram[2 * word] = uint8_t(value >> 8);
    vdp_state.vsram[2 * word + 1] = uint8_t(value);
}

// Pattern n from a pixel function f(x, y) -> colour 0-15.
template <typename F>
void put_pattern(uint32_t n, F f)
{
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; x += 2)
            vdp_state.vram[n * 32 + y * 4 + x / 2] = uint8_t(f(x, y) << 4 | f(x + 1, y));
}

// Patterns: 1-15 solid colour n; 16 quadrants (8 top left, 9 top right, 10
// bottom left, 11 bottom right); 17 a hollow square of colour 14; 32-47 solid
// 15; 48-63 solid 14; 64-67 quadrants again.
inline void put_patterns()
{
    for (uint32_t n = 1; n < 16; ++n)
        put_pattern(n, [n](uint32_t, uint32_t) { return n; });
    const auto quadrants = [](uint32_t x, uint32_t y) { return 8 + (x >= 4) + 2 * (y >= 4); };
    put_pattern(16, quadrants);
    put_pattern(17, [](uint32_t x, uint32_t y) { return (x == 0 || x == 7 || y == 0 || y == 7) ? 14u : 0u; });
    for (uint32_t n = 32; n < 48; ++n)
        put_pattern(n, [](uint32_t, uint32_t) { return 15u; });
    for (uint32_t n = 48; n < 64; ++n)
        put_pattern(n, [](uint32_t, uint32_t) { return 14u; });
    for (uint32_t n = 64; n < 68; ++n)
        put_pattern(n, quadrants);
}

inline void put_name(uint32_t base, uint32_t width, uint32_t column, uint32_t row, uint16_t entry)
{
    put_word(base + (row * width + column) * 2, entry);
}

// Sprite n at picture position (x, y); size byte = (width - 1) << 2 | (height - 1).
inline void put_sprite(uint32_t n, int32_t x, int32_t y, uint8_t size, uint8_t link, uint16_t attributes)
{
    const uint32_t a = kSprites + 8 * n;
    put_word(a, uint16_t(y + 128));
    vdp_state.vram[a + 2] = size;
    vdp_state.vram[a + 3] = link;
    put_word(a + 4, attributes);
    put_word(a + 6, uint16_t(x + 128));
    vdp_line_forget_sprites();   // written past the ports
}

inline void put_hscroll(uint32_t line, uint16_t a, uint16_t b)
{
    put_word(kHScroll + 4 * line, a);
    put_word(kHScroll + 4 * line + 2, b);
}

constexpr uint16_t pal(uint32_t line) { return uint16_t(line << 13); }
constexpr uint16_t kHigh = 0x8000, kHFlip = 0x0800, kVFlip = 0x1000;

// Empty VDP with the shared layout, display on, planes 64 x 32 cells.
inline void base(bool h40)
{
    std::memset(&vdp_state, 0, sizeof vdp_state);
    uint8_t* r = vdp_state.regs;
    r[1] = 0x44;
    r[2] = 0x30;
    r[3] = 0x2C;
    r[4] = 0x07;
    r[5] = 0x6C;
    r[12] = h40 ? 0x01 : 0x00;
    r[13] = 0x37;
    r[16] = 0x01;
    put_patterns();
}

// Planes A and B with full-screen scrolling, sprites with priority and links.
inline void scene_planes()
{
    base(true);
    put_hscroll(0, 3, 0xFFF3);
    put_vsram(0, 5);
    put_vsram(1, 0x1F0);
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t col = 0; col < 64; ++col) {
            uint16_t e = uint16_t(1 + ((col + row) & 1));
            if (row == 10)
                e = kHigh | pal(2) | 3;
            else if (col % 16 == 0)
                e = pal(1) | 16;
            put_name(kPlaneB, 64, col, row, e);
        }
    for (uint32_t col = 2; col < 10; ++col) {
        const uint16_t flips = col == 5 ? kHFlip : col == 6 ? kVFlip : col == 7 ? (kHFlip | kVFlip) : 0;
        for (uint32_t row = 4; row < 8; ++row)
            put_name(kPlaneA, 64, col, row, pal(3) | flips | 16);
        for (uint32_t row = 9; row < 12; ++row)
            put_name(kPlaneA, 64, col, row, kHigh | pal(3) | 17);
    }
    put_sprite(0, 100, 60, 0x05, 1, pal(2) | 5);
    put_sprite(1, 108, 68, 0x08, 2, pal(1) | 6);
    put_sprite(2, 30, 84, 0x04, 0, kHigh | kHFlip | pal(1) | 16);
    put_sprite(3, 150, 150, 0x05, 0, 7);   // not on the link list
}

// 32-cell mode, per-line horizontal scroll (A = 2 x line, B = -line); VSRAM
// column words that the line renderer must not use.
inline void scene_hscroll(uint8_t mode)
{
    base(false);
    vdp_state.regs[16] = 0x00;
    vdp_state.regs[11] = mode;
    for (uint32_t line = 0; line < 224; ++line)
        put_hscroll(line, uint16_t(2 * line), uint16_t(0x10000 - line));
    for (uint32_t w = 2; w < 40; ++w)
        put_vsram(w, 0x40);
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t col = 0; col < 32; ++col) {
            put_name(kPlaneB, 32, col, row, uint16_t((row & 1 ? pal(1) : 0) | (1 + (col & 3))));
            if (col < 4)
                put_name(kPlaneA, 32, col, row, pal(2) | 16);
        }
    put_sprite(0, 10, 20, 0x00, 0, pal(3) | 7);
}

// Window over plane A, with registers 17 and 18 as given; plane A scrolled 3.
inline void scene_window(uint8_t r17, uint8_t r18, bool h40 = true)
{
    base(h40);
    const uint32_t window_width = h40 ? 64 : 32;
    vdp_state.regs[17] = r17;
    vdp_state.regs[18] = r18;
    put_hscroll(0, 3, 0);
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t col = 0; col < 64; ++col) {
            put_name(kPlaneB, 64, col, row, 1);
            put_name(kPlaneA, 64, col, row, row == 20 ? (kHigh | pal(3) | 5) : (pal(3) | 4));
            uint16_t w = pal(2) | 16;
            if (row == 2)
                w = kHigh | pal(1) | 16;
            else if (col == 9)
                w = pal(2) | 17;
            if (col < window_width)
                put_name(kWindow, window_width, col, row, w);
        }
}

// Cell renderer scene: column vertical scroll, per-cell-row horizontal
// scroll, operator sprites, sprites hanging over every edge.
inline void scene_cells(bool shadow_highlight)
{
    base(true);
    uint8_t* r = vdp_state.regs;
    r[7] = 0x05;
    r[11] = 0x06;
    r[12] = shadow_highlight ? 0x09 : 0x01;
    for (uint32_t line = 0; line < 224; ++line)
        put_hscroll(line, 0x55, 0x55);
    for (uint32_t k = 0; k < 28; ++k)
        put_hscroll(8 * k, uint16_t(k), uint16_t(0x10000 - 2 * k));
    for (uint32_t n = 0; n < 20; ++n) {
        put_vsram(2 * n, uint16_t(4 * n));
        put_vsram(2 * n + 1, n == 5 ? 12 : 0);
    }
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t col = 0; col < 64; ++col)
            put_name(kPlaneB, 64, col, row, row == 12 ? (kHigh | pal(2) | 3) : uint16_t(1 + ((col + row) & 1)));
    for (uint32_t row = 4; row < 10; ++row)
        for (uint32_t col = 10; col < 20; ++col)
            put_name(kPlaneA, 64, col, row, pal(1) | 16);
    put_sprite(0, 40, 80, 0x0F, 1, kHigh | pal(3) | 32);   // shadow operator
    put_sprite(1, 200, 100, 0x0A, 2, pal(3) | 48);         // highlight operator
    put_sprite(2, 150, 150, 0x05, 3, kHigh | pal(2) | 64);
    put_sprite(3, 250, 20, 0x04, 4, pal(3) | 7);
    put_sprite(4, -4, -6, 0x05, 5, 9);
    put_sprite(5, 314, 220, 0x05, 0, pal(1) | 10);
}

// A frame slot's picture, 512 x 256.
struct Slot {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(512 * 256, 0xEE);
    uint8_t* data() { return pixels.data(); }
    // The w x h picture whose top-left pixel is at (x0, y0) of the slot.
    std::vector<uint8_t> crop(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const
    {
        std::vector<uint8_t> out(w * h);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&out[y * w], &pixels[(y0 + y) * 512 + x0], w);
        return out;
    }
};

// The 224 display rows of the line renderer, cropped to the shown picture.
inline std::vector<uint8_t> render_lines()
{
    Slot slot;
    for (int32_t row = 0; row < 224; ++row)
        vdp_line_render(slot.data(), 512, row);
    const bool h40 = vdp_state.regs[12] & 1;
    return slot.crop(h40 ? 16 : 48, 8, h40 ? 320 : 256, 224);
}

inline std::vector<uint8_t> render_cells()
{
    Slot slot;
    vdp_cell_render_frame(slot.data(), 512);
    return slot.crop(0, 0, (vdp_state.regs[12] & 1) ? 320 : 256, 224);
}

// Reference pictures: 8-bit palette-indexed PNGs whose pixel indices are the
// expected pixel values.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
bool read_reference(const std::string& name, Picture& out);
// Writes a picture (for a failed comparison) next to the test program.
void write_picture(const std::string& path, const Picture& picture);
// Compares with the reference; on a difference, writes the picture as
// "<name>.actual.png" and reports the first differing pixel.
void expect_reference(const std::string& name, const std::vector<uint8_t>& pixels, uint32_t width,
                      uint32_t height);

} // namespace fixture
