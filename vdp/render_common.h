// Helpers shared by the renderers: VRAM reads that wrap inside the 64 KB as
// the VDP's address bus does, and the 8-pixel pattern row emitters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vdp_render {

inline uint8_t vram_byte(uint32_t address) { return vdp_state.vram[address & 0xFFFF]; }

inline uint16_t vram_word(uint32_t address)
{
    uint16_t v;
    std::memcpy(&v, vdp_state.vram + (address & 0xFFFE), 2);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap16(v);
    return v;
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

// The 8 pixels of a pattern row as 8 bytes in memory order (pixel 0 at the
// lowest address), mirrored when `mirrored` is set.
inline uint64_t spread_row(uint32_t bits, bool mirrored)
{
#if defined(__SSE2__)
    // Byte i of v holds the two pixels that become bytes 2i and 2i + 1, in
    // the order they are drawn (SSE2 hosts are little-endian).
    const __m128i v = _mm_cvtsi32_si128(int(mirrored ? bits : __builtin_bswap32(bits)));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble), low = _mm_and_si128(v, nibble);
    return uint64_t(_mm_cvtsi128_si64(mirrored ? _mm_unpacklo_epi8(low, high) : _mm_unpacklo_epi8(high, low)));
#else
    // Put pixel 0 where the host keeps the first byte of a 64-bit word.
    const bool reverse = mirrored != (std::endian::native == std::endian::little);
    uint64_t t = reverse ? mirror_row(bits) : bits;
    t = (t | t << 16) & 0x0000FFFF0000FFFFull;
    t = (t | t << 8) & 0x00FF00FF00FF00FFull;
    t = (t | t << 4) & 0x0F0F0F0F0F0F0F0Full;
    return t;
#endif
}

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// Writes the 8 pixels of a pattern row at d[0..7].
inline void put_opaque(uint8_t* d, uint32_t bits, bool mirrored, uint8_t palette)
{
    const uint64_t pixels = spread_row(bits, mirrored) | palette * kEachByte;
    std::memcpy(d, &pixels, 8);
}

// As put_opaque, leaving the pixels of colour 0 alone.
inline void put_masked(uint8_t* d, uint32_t bits, bool mirrored, uint8_t palette)
{
    const uint64_t colours = spread_row(bits, mirrored);
    // 0xFF in every byte whose colour is not 0 (colours are below 16, so the
    // additions never carry into the next byte).
    const uint64_t mask = ((colours + 0x7F * kEachByte) & 0x80 * kEachByte) >> 7 & kEachByte;
    const uint64_t select = mask * 0xFF;
    uint64_t old;
    std::memcpy(&old, d, 8);
    const uint64_t pixels = (old & ~select) | ((colours | palette * kEachByte) & select);
    std::memcpy(d, &pixels, 8);
}


} // namespace vdp_render
