// What the six-button test cartridge (testroms/sixbutton/sixbutton_show.c)
// shows that it read from the pad: a row of 16 squares, square i green while
// bit i of the read is set and grey while it is clear.
#pragma once

#include <cstdint>

#include "platform/gs.h"

namespace six_button {

// Bits of the read.
enum : uint32_t {
    UP = 1 << 0, DOWN = 1 << 1, LEFT = 1 << 2, RIGHT = 1 << 3, B = 1 << 4, C = 1 << 5, A = 1 << 6, START = 1 << 7,
    Z = 1 << 8, Y = 1 << 9, X = 1 << 10, MODE = 1 << 11, SIX_BUTTON = 1 << 15,
};

// The read a picture of the cartridge shows; all ones when the picture has
// no row of squares (not the cartridge's picture).
inline uint32_t bits_shown(const gs_picture& picture)
{
    uint32_t bits = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t rgb = picture.at(24 + 16 * i, 104);
        const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF;
        if (g > r + 0x40)
            bits |= 1u << i;
        else if (g == 0)
            return 0xFFFFFFFF;
    }
    return bits;
}

} // namespace six_button
