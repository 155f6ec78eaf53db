// Deferred fills and deferred sprites of the GS stand-in, as the drawing
// code meets them row by row: recording a fill or a sprite row, and writing
// out what a row holds before the row is read or partly written.  The
// surfaces as a whole (settling a range of local memory, choosing the surface
// a primitive defers to) are in deferred.cpp.
#pragma once

#include "platform/gs/pixels.h"

namespace gs_internal {

// ---- Deferred fills ----
//
// A fill of a row with one value (a clear, the depth of a flat sprite) is
// recorded rather than written: a later primitive that covers the row's
// pixels then writes over nothing, and a row whose depths are one known value
// needs no reading to be tested.  A row keeps one pending span; whatever reads
// or writes local memory in any other way settles the fills it may touch
// first, so local memory always reads as if every fill had been written.

inline void write_fill(const pending_surface_t& s, int32_t y, pending_span_t& r)
{
    if (r.lo > r.hi)
        return;
    uint8_t* p = vram() + s.base + (static_cast<uint32_t>(y) * s.width + static_cast<uint32_t>(r.lo)) * s.bytes;
    if (s.bytes == 4)
        fill(p, r.hi - r.lo + 1, r.value);
    else
        fill(p, r.hi - r.lo + 1, static_cast<uint16_t>(r.value));
    r = pending_span_t{};
}

inline bool holds(const pending_span_t& r) { return r.lo <= r.hi; }
inline bool overlaps(const pending_span_t& r, int32_t lo, int32_t hi) { return holds(r) && lo <= r.hi && r.lo <= hi; }
inline bool covers(const pending_span_t& r, int32_t lo, int32_t hi) { return holds(r) && r.lo <= lo && hi <= r.hi; }

// ---- Deferred sprites ----
//
// The rows of an indexed, 1:1 sprite that neither tests depths nor reads the
// frame buffer wait too, with a copy of their texels: a presenter that clears
// its buffer before the next picture then never draws a picture that nothing
// read.  A row's sprite lies under its fills, so it is drawn before any fill
// of the row is written; a fill or a primitive that covers it cancels it.

inline bool sprite_overlaps(const pending_sprite_t& p, int32_t lo, int32_t hi) { return lo <= p.hi && p.lo <= hi; }

// Draws the sprite's part of row y if it waits there.
inline void draw_sprite_row(pending_surface_t& s, int32_t y)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (!r.sprite)
        return;
    r.sprite = false;
    --s.sprite.rows;
    const pending_sprite_t& p = s.sprite;
    const int32_t n = p.hi - p.lo + 1;
    const uint8_t* texels = p.texels.data() + size_t(y - p.top) * size_t(n);
    store_row(vram() + s.base + (static_cast<uint32_t>(y) * s.width + static_cast<uint32_t>(p.lo)) * 4, n,
              [table = p.table.data(), texels](int32_t i) { return table[texels[i]]; });
}

// Cancels the sprite's part of row y if pixels lo..hi cover it; else draws
// it if they overlap it.
inline void sprite_row_covered(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (!r.sprite || !sprite_overlaps(s.sprite, lo, hi))
        return;
    if (lo <= s.sprite.lo && s.sprite.hi <= hi) {
        r.sprite = false;
        --s.sprite.rows;
    } else {
        draw_sprite_row(s, y);
    }
}

inline void settle_row(pending_surface_t& s, int32_t y)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    draw_sprite_row(s, y);
    write_fill(s, y, r.under);
    write_fill(s, y, r.top);
}

// Writes a surface's fills; the surface keeps its place.
void settle(pending_surface_t& s);

inline void settle_all()
{
    if (!synth.pending_any)
        return;
    for (pending_surface_t& s : synth.pending)
        settle(s);
    synth.pending_any = false;
}

// Settles the fills that may lie in bytes [lo, hi) of local memory.
void settle_range(uint64_t lo, uint64_t hi);

// The surface whose fills a fast primitive defers, for rows below rows_end:
// fills of any other surface in those bytes are settled first.  keep is a
// surface the same primitive already claimed.
pending_surface_t* claim(uint32_t base, uint32_t width, uint32_t bytes, uint32_t rows_end, const pending_surface_t* keep);

// Records that pixels lo..hi of row y are to hold value.
inline void defer_fill(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi, uint32_t value)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (holds(r.top) && r.top.value == value && lo <= r.top.hi + 1 && r.top.lo <= hi + 1) {
        // Joins the top span, in a row that already counts among the surface's.
        r.top.lo = std::min(r.top.lo, lo);
        r.top.hi = std::max(r.top.hi, hi);
    } else {
        const pending_span_t added{lo, hi, value};
        if (holds(r.top) && !covers(added, r.top.lo, r.top.hi)) {
            if (overlaps(r.under, s.sprite.lo, s.sprite.hi))
                draw_sprite_row(s, y); // under the fill about to be written
            write_fill(s, y, r.under);
            r.under = r.top;
        }
        r.top = added;
        s.first = std::min(s.first, y);
        s.last = std::max(s.last, y);
        synth.pending_any = true;
    }
    if (holds(r.under) && covers(r.top, r.under.lo, r.under.hi))
        r.under = pending_span_t{};
    if (r.sprite && (covers(r.top, s.sprite.lo, s.sprite.hi) || covers(r.under, s.sprite.lo, s.sprite.hi))) {
        r.sprite = false; // hidden under the fills
        --s.sprite.rows;
    }
}

// The pending fill that row y's pixels lo..hi all hold, else null (the fills
// that overlap them then written).
inline const pending_span_t* covering(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
{
    const pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (covers(r.top, lo, hi))
        return &r.top;
    if (!overlaps(r.top, lo, hi) && covers(r.under, lo, hi))
        return &r.under;
    if (overlaps(r.top, lo, hi) || overlaps(r.under, lo, hi))
        settle_row(s, y);
    else if (r.sprite && sprite_overlaps(s.sprite, lo, hi))
        draw_sprite_row(s, y);
    return nullptr;
}

// Pixels lo..hi of row y are about to be read or partly written.
inline void settle_overlap(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
{
    const pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (overlaps(r.top, lo, hi) || overlaps(r.under, lo, hi))
        settle_row(s, y);
    else if (r.sprite && sprite_overlaps(s.sprite, lo, hi))
        draw_sprite_row(s, y);
}

// Pixels lo..hi of row y are about to be overwritten, every one of them:
// fills there are cut back, or written when the pixels split one in two.
inline void overwritten(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    sprite_row_covered(s, y, lo, hi);
    for (pending_span_t* span : {&r.top, &r.under}) {
        if (!overlaps(*span, lo, hi))
            continue;
        if (lo <= span->lo && span->hi <= hi) {
            *span = pending_span_t{};
        } else if (lo <= span->lo) {
            span->lo = hi + 1;
        } else if (span->hi <= hi) {
            span->hi = lo - 1;
        } else {
            settle_row(s, y);
            return;
        }
    }
}

// Where a row of a sprite comes from: pixel i is table[texels[i]].
struct sprite_source {
    const uint32_t* table;
    uint64_t table_id; // tells apart a primitive's tables
    const uint8_t* texels;
};

// Pixels lo..hi of row y of the primitive being drawn, fills there already
// cut back (overwritten), wait as the surface's sprite: when it already is
// this primitive's with the same table and columns, or else once the rows of
// an earlier sprite are drawn.  Returns whether they wait.
inline bool defer_sprite_row(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi, const sprite_source& source)
{
    pending_sprite_t& p = s.sprite;
    const uint64_t primitive = synth.stats.primitives;
    if (p.primitive != primitive || p.table_id != source.table_id || p.lo != lo || p.hi != hi) {
        if (p.rows > 0) {
            if (p.primitive == primitive)
                return false; // another table or other columns: this row is drawn at once
            for (int32_t row = s.first; row <= s.last && p.rows > 0; ++row)
                if (s.rows[static_cast<size_t>(row)].sprite)
                    settle_row(s, row);
        }
        p.primitive = primitive;
        p.table_id = source.table_id;
        p.lo = lo;
        p.hi = hi;
        p.top = y;
        std::memcpy(p.table.data(), source.table, sizeof p.table);
    }
    const size_t n = size_t(hi - lo + 1), at = size_t(y - p.top) * n;
    if (p.texels.size() < at + n)
        p.texels.resize(at + n);
    std::memcpy(p.texels.data() + at, source.texels, n);
    s.rows[static_cast<size_t>(y)].sprite = true;
    ++p.rows;
    s.first = std::min(s.first, y);
    s.last = std::max(s.last, y);
    synth.pending_any = true;
    return true;
}

} // namespace gs_internal
