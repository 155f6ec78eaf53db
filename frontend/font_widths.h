// The width tables of the two built-in fonts (a code's advance is its width
// + 1 texels).  The program draws with them and assets/make_fonts.cpp fits
// each glyph into them, so both take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

using font_widths_t = std::array<uint8_t, 256>;

// The big font: codes 32-127 from the table, every other code 6 except tab,
// newline and carriage return.
constexpr font_widths_t font_big_widths()
{
    constexpr uint8_t printable[96] = {
        6, 5, 2, 7, 12, 12, 12, 2, 7, 6, 8, 6, 2, 6, 3, 10,
        12, 6, 11, 12, 12, 12, 11, 12, 12, 12, 2, 2, 4, 6, 4, 11,
        7, 12, 12, 11, 12, 11, 12, 11, 12, 3, 11, 12, 12, 16, 12, 12,
        12, 13, 12, 12, 11, 12, 11, 16, 12, 12, 12, 6, 10, 7, 6, 9,
        6, 12, 12, 11, 12, 12, 12, 11, 12, 2, 11, 12, 12, 16, 12, 12,
        12, 13, 12, 12, 11, 12, 11, 16, 12, 12, 12, 6, 2, 7, 6, 6};
    font_widths_t w{};
    for (int c = 0; c < 256; ++c)
        w[c] = 6;
    w[9] = 80;
    w[10] = w[13] = 0;
    for (int c = 32; c < 128; ++c)
        w[c] = printable[c - 32];
    return w;
}

// The small font's table as stored; the program scales it at start-up with
// font_small_scaled.
constexpr font_widths_t font_small_widths()
{
    font_widths_t w{};
    for (int c = 0; c < 256; ++c)
        w[c] = 8;
    for (int c = 0; c < 32; ++c)
        w[c] = 14;
    w[9] = 64;
    w[10] = w[13] = 0;
    for (int c : {127, 128, 129, 141, 143, 144, 157})
        w[c] = 14;
    return w;
}

// A small font width after the start-up scaling (x 0.75): 8 -> 6, 14 -> 10, 64 -> 48.
constexpr uint8_t font_small_scaled(uint8_t w) { return static_cast<uint8_t>(static_cast<float>(w) * 0.75f); }
