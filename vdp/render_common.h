// Helpers shared by the renderers: VRAM reads that wrap inside the 64 KB as
// the VDP's address bus does, and the 8-pixel pattern row emitters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vdp/vdp.h"

namespace vdp_render {

inline uint8_t vram_byte(uint32_t address) { return vdp_state.vram[address & 0xFFFF]; }

inline uint16_t vram_word(uint32_t address)
{
    address &= 0xFFFE;
    return uint16_t(vdp_state.vram[address] << 8 | vdp_state.vram[address + 1]);
}

// One pattern row: 8 pixels of 4 bits, pixel 0 in the top nibble.
inline uint32_t vram_pattern_row(uint32_t address)
{
    uint32_t v;
    std::memcpy(&v, vdp_state.vram + (address & 0xFFFC), 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

inline uint16_t vsram_word(uint32_t index)
{
    return uint16_t(vdp_state.vsram[2 * index] << 8 | vdp_state.vsram[2 * index + 1]);
}

// Reverses the order of the 8 pixels of a pattern row (horizontal flip).
inline uint32_t mirror_row(uint32_t bits)
{
    bits = __builtin_bswap32(bits);
    return (bits & 0x0F0F0F0F) << 4 | (bits >> 4 & 0x0F0F0F0F);
}

// Palette line bits of a name-table entry as a pixel value (line x 16).
inline uint8_t entry_palette(uint32_t entry) { return uint8_t(entry >> 9 & 0x30); }

// Writes the 8 pixels of a pattern row at d[0..7], pixel 0 first.
inline void put_opaque(uint8_t* d, uint32_t bits, uint8_t palette)
{
    for (int i = 0; i < 8; ++i)
        d[i] = uint8_t(palette | (bits >> (28 - 4 * i) & 15));
}

// As put_opaque, leaving the pixels of colour 0 alone.
inline void put_masked(uint8_t* d, uint32_t bits, uint8_t palette)
{
    for (int i = 0; i < 8; ++i) {
        const uint32_t c = bits >> (28 - 4 * i) & 15;
        if (c)
            d[i] = uint8_t(palette | c);
    }
}

// Plane sizes in cells by register 16 code, as the line renderer reads them.
inline constexpr uint32_t plane_cells[4] = {32, 64, 64, 128};

} // namespace vdp_render
