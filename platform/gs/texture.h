// Texturing in the GS stand-in: a context's texture, the wrap modes and the
// texel fetch, per pixel; the colour table's loading is in texture.cpp.
#pragma once

#include "platform/gs/pixels.h"

namespace gs_internal {

struct texture_t {
    uint32_t base, width, bpp, format;
    uint32_t tw, th;            // 2^TW, 2^TH
    uint32_t wms, wmt, minu, maxu, minv, maxv;
    uint32_t tfx;
    bool tcc;
    uint64_t texa;
    uint32_t clut_offset; // a 4-bit texture reads the 16 table entries from CSA x 16 on
};

texture_t texture_of(const gs_context_t& c);

// The end of the bytes a texture's texels may be read from: coordinates stay
// below the size, or below 1024 in the region modes.
uint64_t texture_end(const texture_t& t);

inline int32_t wrap(int32_t c, uint32_t size, uint32_t mode, uint32_t lo, uint32_t hi)
{
    switch (mode) {
    case 0: return c & static_cast<int32_t>(size - 1);
    case 1: return std::clamp(c, 0, static_cast<int32_t>(size) - 1);
    case 2: return std::clamp(c, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
    default: return static_cast<int32_t>((static_cast<uint32_t>(c) & lo) | hi);
    }
}

// The texel at wrapped coordinates.
inline uint32_t texel(const texture_t& t, uint32_t x, uint32_t y)
{
    const uint32_t raw = load(t.base, t.width, t.bpp, x, y);
    switch (t.format) {
    case gs::PSMCT32: return raw;
    case gs::PSMCT24: return (raw & 0xFFFFFF) | (bits(t.texa, 15, 1) && (raw & 0xFFFFFF) == 0 ? 0 : bits(t.texa, 0, 8) << 24);
    case gs::PSMCT16: case gs::PSMCT16S: return widen16(raw, t.texa);
    case gs::PSMT8: case gs::PSMT4:
        return synth.clut_rgba[(raw + t.clut_offset) & 255];
    default: return raw;
    }
}

inline uint32_t sample(const texture_t& t, int32_t u, int32_t v)
{
    return texel(t, static_cast<uint32_t>(wrap(u, t.tw, t.wms, t.minu, t.maxu)),
                 static_cast<uint32_t>(wrap(v, t.th, t.wmt, t.minv, t.maxv)));
}

// Loads the colour table that TEX0 names into the table cache.
void load_clut(uint64_t tex0);

} // namespace gs_internal
