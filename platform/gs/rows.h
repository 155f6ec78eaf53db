// Rows of the GS stand-in's fast path: a row's depth test and write fixed
// at compile time, rows that may wait as deferred fills or sprites, and the
// rows of indexed sprites shaded through a table.
#pragma once

#include "platform/gs/fragment.h"

namespace gs_internal {

// ---- Rows of the fast path ----
//
// A row's depth test and write are fixed at compile time, so the loop over
// its pixels does no per-pixel dispatch; the final colour of pixel i comes
// from shade(i, frame) (the frame buffer's word read only when ReadsFrame).

// The shade is taken by value: a local copy stays in registers, where one
// reached through a reference would be reloaded after every store.
template <depth_rule Rule, bool ReadsFrame, typename Shade>
inline void fast_row(uint8_t* frame, uint8_t* depth, int32_t n, uint16_t z16, Shade shade)
{
    if constexpr (Rule == depth_rule::write)
        fill(depth, n, z16); // every pixel passes: the depths first, then the colours
    if constexpr ((Rule == depth_rule::none || Rule == depth_rule::write) && !ReadsFrame) {
        store_row(frame, n, [&shade](int32_t i) { return shade(i, 0u); }); // nothing tested or read
        return;
    }
#pragma GCC unroll 4
    for (int32_t i = 0; i < n; ++i, frame += 4, depth += 2) {
        if constexpr (Rule != depth_rule::none && Rule != depth_rule::write) {
            uint16_t stored;
            std::memcpy(&stored, depth, 2);
            constexpr bool equal_passes = Rule == depth_rule::gequal || Rule == depth_rule::gequal_keep;
            if (equal_passes ? z16 < stored : z16 <= stored)
                continue;
        }
        if constexpr (Rule == depth_rule::gequal || Rule == depth_rule::greater)
            std::memcpy(depth, &z16, 2);
        uint32_t dest = 0;
        if constexpr (ReadsFrame)
            std::memcpy(&dest, frame, 4);
        const uint32_t colour = shade(i, dest);
        std::memcpy(frame, &colour, 4);
    }
}

// Whether every stored depth of a row surely passes the test (a row drawn
// over a cleared depth buffer): the row then needs no test per pixel.  The
// bitwise or of the depths bounds their maximum from above, four at a time.
inline bool row_passes(const uint8_t* depth, int32_t n, uint16_t z16, bool equal_passes)
{
    uint64_t any = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t four;
        std::memcpy(&four, depth + 2 * i, 8);
        any |= four;
    }
    for (; i < n; ++i) {
        uint16_t stored;
        std::memcpy(&stored, depth + 2 * i, 2);
        any |= stored;
    }
    const auto bound = static_cast<uint16_t>(any | any >> 16 | any >> 32 | any >> 48);
    return equal_passes ? bound <= z16 : bound < z16;
}

// Pixels lo..hi of row y (inside the scissor) through the fast path.
// A row that a sprite source describes may wait instead (see "Deferred sprites").
template <bool ReadsFrame, typename Shade>
void fast_span(const draw_t& d, int32_t lo, int32_t hi, int32_t y, uint32_t z, const Shade& shade,
               const sprite_source* source = nullptr)
{
    const uint32_t start = static_cast<uint32_t>(y) * d.fwidth + static_cast<uint32_t>(lo);
    uint8_t* frame = vram() + d.fbase + start * 4;
    uint8_t* depth = vram() + d.zbase + start * 2;
    const int32_t n = hi - lo + 1;
    const uint16_t z16 = static_cast<uint16_t>(std::min(z, 0xFFFFu));
    depth_rule rule = d.rule;
    if (rule == depth_rule::gequal || rule == depth_rule::greater || rule == depth_rule::gequal_keep ||
        rule == depth_rule::greater_keep) {
        const bool equal_passes = rule == depth_rule::gequal || rule == depth_rule::gequal_keep;
        const pending_span_t* known = d.depth_fills ? covering(*d.depth_fills, y, lo, hi) : nullptr;
        // Over one known depth every pixel passes or none does.
        const bool all_pass = known ? (equal_passes ? z16 >= known->value : z16 > known->value)
                                    : row_passes(depth, n, z16, equal_passes);
        if (all_pass)
            rule = rule == depth_rule::gequal || rule == depth_rule::greater ? depth_rule::write : depth_rule::none;
        else if (known)
            rule = depth_rule::never;
    }
    if (rule == depth_rule::never)
        return;
    if (rule == depth_rule::write) {
        if (d.depth_fills)
            defer_fill(*d.depth_fills, y, lo, hi, z16);
        else
            fill(depth, n, z16);
        rule = depth_rule::none;
    }
    if (d.frame_fills) {
        if (!ReadsFrame && rule == depth_rule::none)
            overwritten(*d.frame_fills, y, lo, hi);
        else
            settle_overlap(*d.frame_fills, y, lo, hi);
        if (!ReadsFrame && rule == depth_rule::none && source && defer_sprite_row(*d.frame_fills, y, lo, hi, *source))
            return;
    }
    switch (rule) {
    case depth_rule::none: fast_row<depth_rule::none, ReadsFrame>(frame, depth, n, z16, shade); break;
    case depth_rule::write: break; // written above
    case depth_rule::never: break;
    case depth_rule::gequal: fast_row<depth_rule::gequal, ReadsFrame>(frame, depth, n, z16, shade); break;
    case depth_rule::greater: fast_row<depth_rule::greater, ReadsFrame>(frame, depth, n, z16, shade); break;
    case depth_rule::gequal_keep: fast_row<depth_rule::gequal_keep, ReadsFrame>(frame, depth, n, z16, shade); break;
    case depth_rule::greater_keep: fast_row<depth_rule::greater_keep, ReadsFrame>(frame, depth, n, z16, shade); break;
    }
}

// A row of pixels lo..hi (inside the scissor) at one depth, the colour of
// pixel x given by colour_at(x).
template <typename ColourAt>
inline void plot_row(const draw_t& d, int32_t lo, int32_t hi, int32_t y, uint32_t z, ColourAt&& colour_at)
{
    if (!d.fast) {
        for (int32_t x = lo; x <= hi; ++x)
            plot(d, x, y, z, colour_at(x));
        return;
    }
    if (d.abe)
        fast_span<true>(d, lo, hi, y, z, [&d, &colour_at, lo](int32_t i, uint32_t dest) { return blend(d, colour_at(lo + i), dest); });
    else
        fast_span<false>(d, lo, hi, y, z, [&colour_at, lo](int32_t i, uint32_t) { return colour_at(lo + i); });
}

// A row of one colour: without blending or a depth test, two fills.
inline void flat_row(const draw_t& d, int32_t lo, int32_t hi, int32_t y, uint32_t z, uint32_t colour)
{
    if (d.fast && !d.abe && (d.rule == depth_rule::none || d.rule == depth_rule::write)) {
        const uint32_t start = static_cast<uint32_t>(y) * d.fwidth + static_cast<uint32_t>(lo);
        const auto z16 = static_cast<uint16_t>(std::min(z, 0xFFFFu));
        if (d.frame_fills)
            defer_fill(*d.frame_fills, y, lo, hi, colour);
        else
            fill(vram() + d.fbase + start * 4, hi - lo + 1, colour);
        if (d.rule == depth_rule::write) {
            if (d.depth_fills)
                defer_fill(*d.depth_fills, y, lo, hi, z16);
            else
                fill(vram() + d.zbase + start * 2, hi - lo + 1, z16);
        }
        return;
    }
    plot_row(d, lo, hi, y, z, [colour](int32_t) { return colour; });
}

// Whether the n words of a row all hold the first one's value (a row of a
// cleared frame buffer), two at a time.
inline bool row_is_uniform(const uint8_t* frame, int32_t n)
{
    uint32_t first;
    std::memcpy(&first, frame, 4);
    const uint64_t pair = first | uint64_t{first} << 32;
    uint64_t differ = 0;
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        uint64_t two;
        std::memcpy(&two, frame + 4 * i, 8);
        differ |= two ^ pair;
    }
    if (i < n) {
        uint32_t last;
        std::memcpy(&last, frame + 4 * i, 4);
        differ |= last ^ first;
    }
    return differ == 0;
}

// A sprite row of an indexed texture: index_at(i) is pixel i's texel index.
// run: the row's texels one after the other (a 1:1 sprite of 8-bit
// indices), else null; such rows may wait.
template <typename IndexAt>
void shade_row(const draw_t& d, shade_table_t& st, int32_t lo, int32_t hi, int32_t y, uint32_t z, IndexAt index_at,
               const uint8_t* run = nullptr)
{
    if (!st.reads_frame) {
        const sprite_source source{st.value, 0, run};
        fast_span<false>(d, lo, hi, y, z, [value = st.value, index_at](int32_t i, uint32_t) { return value[index_at(i)]; },
                         run ? &source : nullptr);
    } else if (st.masked) {
        // Over a row of one colour (a cleared frame buffer) the kept bits are
        // known before the row is drawn: the table resolves them once.
        const uint8_t* frame = vram() + d.fbase + (static_cast<uint32_t>(y) * d.fwidth + static_cast<uint32_t>(lo)) * 4;
        const pending_span_t* known = d.frame_fills ? covering(*d.frame_fills, y, lo, hi) : nullptr;
        if (known || row_is_uniform(frame, hi - lo + 1)) {
            uint32_t under;
            if (known)
                under = known->value;
            else
                std::memcpy(&under, frame, 4);
            if (!st.resolved_valid || st.resolved_under != under) {
                for (uint32_t k = 0; k < 256; ++k)
                    st.resolved[k] = (under & st.keep[k]) | st.value[k];
                st.resolved_under = under;
                st.resolved_valid = true;
            }
            const sprite_source source{st.resolved, uint64_t{under} | uint64_t{1} << 32, run};
            fast_span<false>(d, lo, hi, y, z, [resolved = st.resolved, index_at](int32_t i, uint32_t) { return resolved[index_at(i)]; },
                             run ? &source : nullptr);
            return;
        }
        fast_span<true>(d, lo, hi, y, z, [value = st.value, keep = st.keep, index_at](int32_t i, uint32_t dest) {
            const uint32_t k = index_at(i);
            return (dest & keep[k]) | value[k];
        });
    } else {
        fast_span<true>(d, lo, hi, y, z, [&d, value = st.value, index_at](int32_t i, uint32_t dest) { return blend(d, value[index_at(i)], dest); });
    }
}

} // namespace gs_internal
