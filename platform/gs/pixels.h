// Pixel storage of the GS stand-in: reading and writing one stored value of
// a linear buffer in any format, rows of 32-bit colours and fills, and the
// conversions between 16-bit and 32-bit colours.
#pragma once

#include "platform/gs/gs_internal.h"

namespace gs_internal {

// ---- Pixel storage ----

// Bits per pixel of a storage format.
inline uint32_t format_bits(uint32_t format)
{
    switch (format) {
    case gs::PSMCT16: case gs::PSMCT16S: case gs::PSMZ16: case gs::PSMZ16S: return 16;
    case gs::PSMT8: return 8;
    case gs::PSMT4: return 4;
    default: return 32;
    }
}

// Reads one stored value (colour word, index or depth) of a linear buffer.
// Addresses wrap at the end of local memory.
inline uint32_t load(uint32_t base, uint32_t width, uint32_t bpp, uint32_t x, uint32_t y)
{
    const uint64_t pixel = uint64_t{y} * width + x;
    const uint8_t* m = vram();
    switch (bpp) {
    case 32: {
        const uint32_t byte = static_cast<uint32_t>(base + pixel * 4) & MEMORY_MASK & ~3u;
        uint32_t v;
        std::memcpy(&v, m + byte, 4);
        return v;
    }
    case 16: {
        const uint32_t byte = static_cast<uint32_t>(base + pixel * 2) & MEMORY_MASK & ~1u;
        return m[byte] | m[byte + 1] << 8;
    }
    case 8: return m[static_cast<uint32_t>(base + pixel) & MEMORY_MASK];
    default: {
        const uint64_t nibble = uint64_t{base} * 2 + pixel;
        return (m[static_cast<uint32_t>(nibble >> 1) & MEMORY_MASK] >> ((nibble & 1) * 4)) & 0xF;
    }
    }
}

inline void store(uint32_t base, uint32_t width, uint32_t bpp, uint32_t x, uint32_t y, uint32_t value)
{
    const uint64_t pixel = uint64_t{y} * width + x;
    uint8_t* m = vram();
    switch (bpp) {
    case 32: {
        const uint32_t byte = static_cast<uint32_t>(base + pixel * 4) & MEMORY_MASK & ~3u;
        std::memcpy(m + byte, &value, 4);
        break;
    }
    case 16: {
        const uint32_t byte = static_cast<uint32_t>(base + pixel * 2) & MEMORY_MASK & ~1u;
        m[byte] = static_cast<uint8_t>(value);
        m[byte + 1] = static_cast<uint8_t>(value >> 8);
        break;
    }
    case 8: m[static_cast<uint32_t>(base + pixel) & MEMORY_MASK] = static_cast<uint8_t>(value); break;
    default: {
        const uint64_t nibble = uint64_t{base} * 2 + pixel;
        uint8_t& b = m[static_cast<uint32_t>(nibble >> 1) & MEMORY_MASK];
        b = static_cast<uint8_t>((nibble & 1) ? (b & 0x0F) | (value & 0xF) << 4 : (b & 0xF0) | (value & 0xF));
        break;
    }
    }
}

// Stores the n 32-bit colours colour_of(0..n-1) from p on, eight to a step.
template <typename ColourOf>
inline void store_row(uint8_t* p, int32_t n, ColourOf colour_of)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, p += 32)
        for (int32_t k = 0; k < 8; ++k) {
            const uint32_t colour = colour_of(i + k);
            std::memcpy(p + 4 * k, &colour, 4);
        }
    for (; i < n; ++i, p += 4) {
        const uint32_t colour = colour_of(i);
        std::memcpy(p, &colour, 4);
    }
}

// Stores n copies of a value, sixteen bytes at a time.
template <typename T>
inline void fill(uint8_t* p, int32_t n, T value)
{
    if (value == static_cast<T>((value & 0xFF) * (static_cast<T>(~T{0}) / 0xFF))) {
        std::memset(p, value & 0xFF, size_t(n) * sizeof(T)); // one byte repeated (a clear to black)
        return;
    }
    constexpr int32_t per_store = 16 / sizeof(T);
    T pattern[per_store];
    std::fill_n(pattern, per_store, value);
    int32_t i = 0;
#pragma GCC unroll 4
    for (; i + per_store <= n; i += per_store)
        std::memcpy(p + i * sizeof(T), pattern, 16);
    for (; i < n; ++i)
        std::memcpy(p + i * sizeof(T), &value, sizeof(T));
}

// A 16-bit colour widened to RGBA8: each 5-bit field shifted up 3; alpha from
// TEXA (TA1 with bit 15 set, else TA0, or 0 for black when AEM is set).
inline uint32_t widen16(uint32_t c, uint64_t texa)
{
    const uint32_t r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
    uint32_t a;
    if (c & 0x8000)
        a = bits(texa, 32, 8);
    else if (bits(texa, 15, 1) && (c & 0x7FFF) == 0)
        a = 0;
    else
        a = bits(texa, 0, 8);
    return r | g << 8 | b << 16 | a << 24;
}

inline uint32_t narrow16(uint32_t c)
{
    return ((c >> 3) & 0x1F) | ((c >> 11) & 0x1F) << 5 | ((c >> 19) & 0x1F) << 10 | ((c >> 31) & 1) << 15;
}

} // namespace gs_internal
