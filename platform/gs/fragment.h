// The fragment pipeline of the GS stand-in: a primitive's drawing state,
// the texture function, the alpha blend and the plotting of one pixel.  The
// drawing state is made once per primitive in fragment.cpp.
#pragma once

#include "platform/gs/deferred.h"
#include "platform/gs/texture.h"

namespace gs_internal {

// The depth test of the fast path, fixed for a primitive.
enum class depth_rule : uint8_t {
    none,           // no test, no write
    write,          // always passes, depth written
    never,          // nothing drawn
    gequal, greater, gequal_keep, greater_keep, // tested, then written (or kept)
};

struct draw_t {
    // Frame and depth buffers.
    uint32_t fbase, fwidth, fbpp, fformat, fbmsk;
    uint32_t zbase, zbpp, zmax;
    bool zwrite, zte;
    uint32_t ztst;
    bool ate;
    uint32_t atst, aref, afail;
    int32_t sx0, sx1, sy0, sy1; // scissor, inclusive
    bool abe, colclamp;
    uint32_t a, b, c, d, fix;
    uint32_t fba;
    bool tme, fst, iip;
    bool fast;          // CT32 frame, 16-bit depth, no alpha test or masks, inside memory
    depth_rule rule;    // the depth test and write of the fast path
    bool standard_blend; // (Cs - Cd) x As / 128 + Cd
    texture_t tex;
    pending_surface_t* frame_fills; // where the fast path defers fills (null: written at once)
    pending_surface_t* depth_fills;
};

// The drawing state of the primitive about to be drawn; the fills it may
// touch are settled or claimed.
draw_t draw_setup();

inline uint32_t read_frame(const draw_t& d, int32_t x, int32_t y)
{
    const uint32_t raw = load(d.fbase, d.fwidth, d.fbpp, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return d.fbpp == 16 ? widen16(raw, 0) | ((raw >> 15) & 1) * 0x80000000u : raw;
}

// Texture function: the vertex colour and the texel make the fragment colour.
inline uint32_t texture_function(const draw_t& d, uint32_t cv, uint32_t ct)
{
    if (d.tex.tfx == 0 && (cv & 0xFFFFFF) == 0x808080) {
        // Modulation by full intensity keeps the texel's colour.
        const uint32_t av = cv >> 24;
        const uint32_t a = d.tex.tcc ? std::min(((ct >> 24) * av) >> 7, 255u) : av;
        return (ct & 0xFFFFFF) | a << 24;
    }
    auto ch = [](uint32_t v, int i) { return (v >> (8 * i)) & 0xFF; };
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t t = ch(ct, i), v = ch(cv, i);
        uint32_t r;
        switch (d.tex.tfx) {
        case 0: r = std::min((t * v) >> 7, 255u); break;                          // modulate
        case 1: r = t; break;                                                     // decal
        default: r = std::min(((t * v) >> 7) + ch(cv, 3), 255u); break;           // highlight(2)
        }
        out |= r << (8 * i);
    }
    const uint32_t at = ch(ct, 3), av = ch(cv, 3);
    uint32_t a;
    if (!d.tex.tcc)
        a = av;
    else if (d.tex.tfx == 0)
        a = std::min((at * av) >> 7, 255u);
    else if (d.tex.tfx == 2)
        a = std::min(at + av, 255u);
    else
        a = at;
    return out | a << 24;
}

inline uint32_t blend(const draw_t& d, uint32_t colour, uint32_t dest)
{
    const uint32_t as = colour >> 24;
    uint32_t out = colour & 0xFF000000u;
    if (d.standard_blend) {
        for (int i = 0; i < 24; i += 8) {
            const int32_t cs = (colour >> i) & 0xFF, cd = (dest >> i) & 0xFF;
            int32_t v = (((cs - cd) * static_cast<int32_t>(as)) >> 7) + cd;
            v = d.colclamp ? std::clamp(v, 0, 255) : (v & 0xFF);
            out |= static_cast<uint32_t>(v) << i;
        }
        return out;
    }
    const uint32_t ad = dest >> 24;
    const uint32_t cfactor = d.c == 0 ? as : d.c == 1 ? ad : d.fix;
    for (int i = 0; i < 24; i += 8) {
        const int32_t cs = (colour >> i) & 0xFF, cd = (dest >> i) & 0xFF;
        const int32_t av = d.a == 0 ? cs : d.a == 1 ? cd : 0;
        const int32_t bv = d.b == 0 ? cs : d.b == 1 ? cd : 0;
        const int32_t dv = d.d == 0 ? cs : d.d == 1 ? cd : 0;
        int32_t v = (((av - bv) * static_cast<int32_t>(cfactor)) >> 7) + dv;
        v = d.colclamp ? std::clamp(v, 0, 255) : (v & 0xFF);
        out |= static_cast<uint32_t>(v) << i;
    }
    return out;
}

// One pixel of the fast path (32-bit frame, 16-bit depth, no alpha test or
// mask); the colour is asked for only once the depth test has passed.
template <typename Colour>
inline void plot_fast(const draw_t& d, uint8_t* frame, uint8_t* depth, uint16_t z16, Colour&& colour_of)
{
    if (d.zte) {
        uint16_t stored;
        std::memcpy(&stored, depth, 2);
        if (d.ztst == gs::ZTST_NEVER || (d.ztst == gs::ZTST_GEQUAL && z16 < stored) ||
            (d.ztst == gs::ZTST_GREATER && z16 <= stored))
            return;
        if (d.zwrite)
            std::memcpy(depth, &z16, 2);
    }
    uint32_t colour = colour_of();
    if (d.abe) {
        uint32_t dest;
        std::memcpy(&dest, frame, 4);
        colour = blend(d, colour, dest);
    }
    std::memcpy(frame, &colour, 4);
}

inline void plot(const draw_t& d, int32_t x, int32_t y, uint32_t z, uint32_t colour)
{
    settle_all();
    if (x < d.sx0 || x > d.sx1 || y < d.sy0 || y > d.sy1 || x < 0 || y < 0)
        return;
    if (d.fast) {
        const uint32_t index = static_cast<uint32_t>(y) * d.fwidth + static_cast<uint32_t>(x);
        plot_fast(d, vram() + d.fbase + index * 4, vram() + d.zbase + index * 2,
                  static_cast<uint16_t>(std::min(z, 0xFFFFu)), [colour] { return colour; });
        return;
    }
    bool write_frame = true, write_depth = d.zwrite;
    uint32_t fbmsk = d.fbmsk;
    if (d.ate) {
        const uint32_t a = colour >> 24;
        bool pass;
        switch (d.atst) {
        case 0: pass = false; break;
        case 1: pass = true; break;
        case 2: pass = a < d.aref; break;
        case 3: pass = a <= d.aref; break;
        case 4: pass = a == d.aref; break;
        case 5: pass = a >= d.aref; break;
        case 6: pass = a > d.aref; break;
        default: pass = a != d.aref; break;
        }
        if (!pass) {
            switch (d.afail) {
            case 0: return;                                 // KEEP
            case 1: write_depth = false; break;             // FB_ONLY
            case 2: write_frame = false; break;             // ZB_ONLY
            default: write_depth = false; fbmsk |= 0xFF000000u; break; // RGB_ONLY
            }
        }
    }
    z = std::min(z, d.zmax);
    if (d.zte) {
        const uint32_t stored = load(d.zbase, d.fwidth, d.zbpp, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        switch (d.ztst) {
        case gs::ZTST_NEVER: return;
        case gs::ZTST_ALWAYS: break;
        case gs::ZTST_GEQUAL: if (z < stored) return; break;
        default: if (z <= stored) return; break;
        }
    } else {
        write_depth = false;
    }
    if (write_frame) {
        const uint32_t dest = (d.abe || fbmsk) ? read_frame(d, x, y) : 0;
        uint32_t out = d.abe ? blend(d, colour, dest) : colour;
        if (d.fba)
            out |= 0x80000000u;
        if (fbmsk)
            out = (out & ~fbmsk) | (dest & fbmsk);
        store(d.fbase, d.fwidth, d.fbpp, static_cast<uint32_t>(x), static_cast<uint32_t>(y), d.fbpp == 16 ? narrow16(out) : out);
    }
    if (write_depth)
        store(d.zbase, d.fwidth, d.zbpp, static_cast<uint32_t>(x), static_cast<uint32_t>(y), z);
}

} // namespace gs_internal
