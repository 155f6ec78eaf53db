#include "platform/gs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gs_regs.h"
#include "platform/host_pages.h"

namespace {

struct gs_context_t {
    uint64_t tex0, clamp, tex1, xyoffset, scissor, alpha, test, fba, frame, zbuf;
};

struct gs_vertex_t {
    int32_t x, y;  // 12.4, window coordinates (offset already removed)
    uint32_t z;
    uint32_t rgba; // R | G << 8 | B << 16 | A << 24
    float s, t, q;
    int32_t u, v;  // texel x 16
};

struct gif_state_t {
    bool active;       // inside a tag's data
    uint32_t flg;
    uint32_t nloop;    // loops left
    uint32_t nreg;
    uint64_t regs;     // register descriptors
    uint32_t reg_index;
    uint64_t prim;     // the tag's PRIM field
    bool pre;
};

struct transfer_t {
    bool active;
    uint32_t address, buffer_width, format;
    uint32_t x0, y0, width, height;
    uint32_t x, y;     // next pixel, relative to the corner
};

// A sprite's final colour for each colour-table index: the texture function
// applied once per table entry instead of once per pixel, with the alpha
// blend folded in where it reduces to keeping bits of the frame buffer
// (source alpha 0x80: the fragment; source alpha 0: the frame buffer's colour).
struct shade_key_t {
    uint32_t clut_generation, clut_offset, colour, tfx, tcc, abe, blend; // blend: ALPHA's A-D and COLCLAMP
    bool operator==(const shade_key_t&) const = default;
};
struct shade_table_t {
    shade_key_t key;
    bool valid;
    bool masked;     // every entry is (frame & keep) | value
    bool reads_frame; // some entry keeps frame bits, or the blend is general
    uint32_t value[256]; // the fragment colour (the whole result when masked)
    uint32_t keep[256];  // frame buffer bits kept
    bool resolved_valid;
    uint32_t resolved_under;  // a frame buffer colour under the sprite
    uint32_t resolved[256];   // the result over resolved_under
};

// A fill of pixels lo..hi of a row with one value, not yet written (lo > hi:
// none); see "Deferred fills".  A row holds two, the top one written last.
struct pending_span_t {
    int32_t lo = 0, hi = -1;
    uint32_t value = 0;
};
struct pending_row_t {
    pending_span_t top, under;
    bool sprite; // the surface's sprite waits in this row, under both fills
};
constexpr uint32_t PENDING_ROWS = 2048; // the scissor keeps y below 2048

// The rows of an indexed sprite not yet drawn (see "Deferred sprites"): each
// pixel lo..hi of row y is table[its texel], the texels kept from when the
// sprite was drawn.
struct pending_sprite_t {
    uint64_t primitive = 0;  // the primitive's number
    uint64_t table_id = 0;   // which of its tables (the colour under it, for a resolved one)
    int32_t lo = 0, hi = -1, top = 0;
    int32_t rows = 0;        // rows still waiting
    std::vector<uint8_t> texels; // row y at (y - top) x (hi - lo + 1)
    std::array<uint32_t, 256> table{};
};

struct pending_surface_t {
    uint32_t base = 0, width = 0, bytes = 0; // a 32-bit frame or 16-bit depth buffer
    int32_t first = PENDING_ROWS, last = -1; // rows that may hold fills or sprite rows
    std::array<pending_row_t, PENDING_ROWS> rows{};
    pending_sprite_t sprite;
};

struct gs_state_t {
    host_pages vram = host_pages_zeroed(GS_LOCAL_MEMORY_SIZE);
    // Privileged registers.
    uint64_t pmode, smode1, smode2, dispfb1, display1, dispfb2, display2, bgcolor, csr, imr, busdir;
    // General registers that are not per context.
    uint64_t prim, rgbaq, st, uv, fog, prmodecont, prmode, texclut, scanmsk, texa, fogcol, dimx,
        dthe, colclamp, pabe, bitbltbuf, trxpos, trxreg, trxdir, label, signal;
    gs_context_t ctx[2];
    uint32_t clut[256];  // the colour table loaded by TEX0 (32-bit entries)
    uint16_t clut16[256]; // (16-bit entries)
    bool clut_is16;
    uint32_t clut_rgba[256]; // the table as sampled: 16-bit entries widened with clut_texa
    uint64_t clut_texa;
    bool clut_stale;
    uint32_t clut_generation; // counts the expansions of clut_rgba
    shade_table_t shades;     // clut_rgba through the last textured sprite's state
    std::array<pending_surface_t, 4> pending; // deferred fills
    bool pending_any;
    gs_vertex_t queue[3];
    uint32_t queued;
    gif_state_t gif;
    transfer_t trx;
    std::vector<uint8_t> download; // a local-to-host transfer's bytes
    uint32_t download_read;
    gs_stats_t stats;
};
gs_state_t synth;

inline uint8_t* vram() { return synth.vram.get(); }
constexpr uint32_t MEMORY_MASK = GS_LOCAL_MEMORY_SIZE - 1;

constexpr uint32_t bits(uint64_t v, int lo, int count) { return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << count) - 1)); }

// ---- Pixel storage ----

// Bits per pixel of a storage format.
uint32_t format_bits(uint32_t format)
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

// ---- Deferred fills ----
//
// A fill of a row with one value (a clear, the depth of a flat sprite) is
// recorded rather than written: a later primitive that covers the row's
// pixels then writes over nothing, and a row whose depths are one known value
// needs no reading to be tested.  A row keeps one pending span; whatever reads
// or writes local memory in any other way settles the fills it may touch
// first, so local memory always reads as if every fill had been written.

void write_fill(const pending_surface_t& s, int32_t y, pending_span_t& r)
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
void draw_sprite_row(pending_surface_t& s, int32_t y)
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
void sprite_row_covered(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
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

void settle_row(pending_surface_t& s, int32_t y)
{
    pending_row_t& r = s.rows[static_cast<size_t>(y)];
    draw_sprite_row(s, y);
    write_fill(s, y, r.under);
    write_fill(s, y, r.top);
}

// Writes a surface's fills; the surface keeps its place.
void settle(pending_surface_t& s)
{
    for (int32_t y = s.first; y <= s.last; ++y)
        settle_row(s, y);
    s.first = static_cast<int32_t>(PENDING_ROWS);
    s.last = -1;
}

void settle_all()
{
    if (!synth.pending_any)
        return;
    for (pending_surface_t& s : synth.pending)
        settle(s);
    synth.pending_any = false;
}

// The bytes a surface's fills may cover.
uint64_t pending_end(const pending_surface_t& s)
{
    return s.base + uint64_t(s.last + 1) * s.width * s.bytes;
}

// Settles the fills that may lie in bytes [lo, hi) of local memory.
void settle_range(uint64_t lo, uint64_t hi)
{
    if (!synth.pending_any)
        return;
    if (hi > GS_LOCAL_MEMORY_SIZE) { // addresses wrap around
        settle_all();
        return;
    }
    bool any = false;
    for (pending_surface_t& s : synth.pending) {
        if (s.last >= s.first && s.base < hi && lo < pending_end(s))
            settle(s);
        any = any || s.last >= s.first;
    }
    synth.pending_any = any;
}

// The surface whose fills a fast primitive defers, for rows below rows_end:
// fills of any other surface in those bytes are settled first.  keep is a
// surface the same primitive already claimed.
pending_surface_t* claim(uint32_t base, uint32_t width, uint32_t bytes, uint32_t rows_end, const pending_surface_t* keep)
{
    const uint64_t end = base + uint64_t{rows_end} * width * bytes;
    pending_surface_t* match = nullptr;
    for (pending_surface_t& s : synth.pending) {
        if (s.bytes == bytes && s.base == base && s.width == width)
            match = &s;
        else if (s.last >= s.first && s.base < end && base < pending_end(s))
            settle(s);
    }
    if (match)
        return match;
    pending_surface_t* slot = nullptr;
    for (pending_surface_t& s : synth.pending)
        if (&s != keep && (!slot || s.last < s.first))
            slot = &s;
    settle(*slot);
    slot->base = base;
    slot->width = width;
    slot->bytes = bytes;
    return slot;
}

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
const pending_span_t* covering(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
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
void settle_overlap(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
{
    const pending_row_t& r = s.rows[static_cast<size_t>(y)];
    if (overlaps(r.top, lo, hi) || overlaps(r.under, lo, hi))
        settle_row(s, y);
    else if (r.sprite && sprite_overlaps(s.sprite, lo, hi))
        draw_sprite_row(s, y);
}

// Pixels lo..hi of row y are about to be overwritten, every one of them:
// fills there are cut back, or written when the pixels split one in two.
void overwritten(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi)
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
bool defer_sprite_row(pending_surface_t& s, int32_t y, int32_t lo, int32_t hi, const sprite_source& source)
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

// A 16-bit colour widened to RGBA8: each 5-bit field shifted up 3; alpha from
// TEXA (TA1 with bit 15 set, else TA0, or 0 for black when AEM is set).
uint32_t widen16(uint32_t c, uint64_t texa)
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

uint32_t narrow16(uint32_t c)
{
    return ((c >> 3) & 0x1F) | ((c >> 11) & 0x1F) << 5 | ((c >> 19) & 0x1F) << 10 | ((c >> 31) & 1) << 15;
}

// ---- Image transfers ----

// Settles the fills that may lie in a w x h rectangle at (x, y) of a buffer.
void settle_rect(uint32_t base, uint32_t width, uint32_t bpp, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (synth.pending_any && w && h)
        settle_range(base + (uint64_t{y} * width + x) * bpp / 8,
                     base + ((uint64_t{y} + h - 1) * width + x + w) * bpp / 8 + 1);
}

void transfer_start()
{
    const uint32_t xdir = bits(synth.trxdir, 0, 2);
    const uint32_t dbp = bits(synth.bitbltbuf, 32, 14) * 256, dbw = bits(synth.bitbltbuf, 48, 6) * 64;
    const uint32_t dpsm = bits(synth.bitbltbuf, 56, 6);
    const uint32_t w = bits(synth.trxreg, 0, 12), h = bits(synth.trxreg, 32, 12);
    const uint32_t dx = bits(synth.trxpos, 32, 11), dy = bits(synth.trxpos, 48, 11);
    if (xdir == 1) {
        // Local to host: the rectangle, packed in its format, waits for the
        // host to read it.
        const uint32_t sbp = bits(synth.bitbltbuf, 0, 14) * 256, sbw = std::max(bits(synth.bitbltbuf, 16, 6) * 64, 1u);
        const uint32_t sbpp = format_bits(bits(synth.bitbltbuf, 24, 6));
        const uint32_t sx = bits(synth.trxpos, 0, 11), sy = bits(synth.trxpos, 16, 11);
        settle_rect(sbp, sbw, sbpp, sx, sy, w, h);
        synth.download.assign((uint64_t{w} * h * sbpp + 7) / 8, 0);
        synth.download_read = 0;
        uint64_t bit = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x, bit += sbpp) {
                const uint32_t v = load(sbp, sbw, sbpp, sx + x, sy + y);
                for (uint32_t k = 0; k < sbpp; k += 8)
                    synth.download[(bit + k) / 8] |= static_cast<uint8_t>(sbpp == 4 ? v << (bit & 4) : v >> k);
            }
        return;
    }
    if (xdir == 0) {
        synth.trx = {w != 0 && h != 0, dbp, std::max(dbw, 1u), dpsm, dx, dy, w, h, 0, 0};
    } else if (xdir == 2) {
        // Local to local copy, pixel by pixel in the destination's format.
        const uint32_t sbp = bits(synth.bitbltbuf, 0, 14) * 256, sbw = std::max(bits(synth.bitbltbuf, 16, 6) * 64, 1u);
        const uint32_t spsm = bits(synth.bitbltbuf, 24, 6);
        const uint32_t sx = bits(synth.trxpos, 0, 11), sy = bits(synth.trxpos, 16, 11);
        const uint32_t sbpp = format_bits(spsm), dbpp = format_bits(dpsm);
        settle_rect(sbp, sbw, sbpp, sx, sy, w, h);
        settle_rect(dbp, std::max(dbw, 1u), dbpp, dx, dy, w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                store(dbp, std::max(dbw, 1u), dbpp, dx + x, dy + y, load(sbp, sbw, sbpp, sx + x, sy + y));
    }
}

void transfer_data(const uint8_t* data, uint32_t bytes)
{
    transfer_t& t = synth.trx;
    if (!t.active)
        return;
    const uint32_t bpp = format_bits(t.format);
    settle_rect(t.address, t.buffer_width, bpp, t.x0, t.y0, t.width, t.height);
    const uint32_t step = std::max(bpp / 8, 1u);
    uint32_t i = 0;
    if (bpp >= 8) {
        // Whole runs of a row at once while they stay inside local memory.
        while (i < bytes && t.active) {
            const uint32_t pixels = std::min((bytes - i) / step, t.width - t.x);
            const uint64_t at = t.address + (uint64_t{t.y0 + t.y} * t.buffer_width + t.x0 + t.x) * step;
            if (pixels == 0 || at + uint64_t{pixels} * step > GS_LOCAL_MEMORY_SIZE)
                break;
            std::memcpy(vram() + at, data + i, size_t{pixels} * step);
            i += pixels * step;
            t.x += pixels;
            if (t.x == t.width) {
                t.x = 0;
                if (++t.y == t.height)
                    t.active = false;
            }
        }
    }
    for (; i < bytes && t.active; i += step) {
        uint32_t value;
        uint32_t count = 1; // pixels in this step
        switch (bpp) {
        case 4: value = data[i]; count = 2; break;
        case 8: value = data[i]; break;
        case 16: value = data[i] | data[i + 1] << 8; break;
        default: std::memcpy(&value, data + i, 4); break;
        }
        for (uint32_t k = 0; k < count && t.active; ++k) {
            const uint32_t v = bpp == 4 ? (value >> (4 * k)) & 0xF : value;
            store(t.address, t.buffer_width, bpp, t.x0 + t.x, t.y0 + t.y, v);
            if (++t.x == t.width) {
                t.x = 0;
                if (++t.y == t.height)
                    t.active = false;
            }
        }
    }
}

// ---- Texturing ----

struct texture_t {
    uint32_t base, width, bpp, format;
    uint32_t tw, th;            // 2^TW, 2^TH
    uint32_t wms, wmt, minu, maxu, minv, maxv;
    uint32_t tfx;
    bool tcc;
    uint64_t texa;
    uint32_t clut_offset; // a 4-bit texture reads the 16 table entries from CSA x 16 on
};

texture_t texture_of(const gs_context_t& c)
{
    texture_t t{};
    t.base = bits(c.tex0, 0, 14) * 256;
    t.width = std::max(bits(c.tex0, 14, 6) * 64, 1u);
    t.format = bits(c.tex0, 20, 6);
    t.bpp = format_bits(t.format);
    t.tw = 1u << std::min(bits(c.tex0, 26, 4), 10u);
    t.th = 1u << std::min(bits(c.tex0, 30, 4), 10u);
    t.tcc = bits(c.tex0, 34, 1);
    t.tfx = bits(c.tex0, 35, 2);
    t.wms = bits(c.clamp, 0, 2);
    t.wmt = bits(c.clamp, 2, 2);
    t.minu = bits(c.clamp, 4, 10);
    t.maxu = bits(c.clamp, 14, 10);
    t.minv = bits(c.clamp, 24, 10);
    t.maxv = bits(c.clamp, 34, 10);
    t.texa = synth.texa;
    t.clut_offset = t.format == gs::PSMT4 ? bits(c.tex0, 56, 5) * 16 : 0;
    return t;
}

// The end of the bytes a texture's texels may be read from: coordinates stay
// below the size, or below 1024 in the region modes.
uint64_t texture_end(const texture_t& t)
{
    const uint64_t columns = t.wms >= 2 ? std::max(t.tw, 1024u) : t.tw;
    const uint64_t rows = t.wmt >= 2 ? std::max(t.th, 1024u) : t.th;
    return t.base + ((rows - 1) * t.width + columns) * t.bpp / 8 + 1;
}

int32_t wrap(int32_t c, uint32_t size, uint32_t mode, uint32_t lo, uint32_t hi)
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

uint32_t sample(const texture_t& t, int32_t u, int32_t v)
{
    return texel(t, static_cast<uint32_t>(wrap(u, t.tw, t.wms, t.minu, t.maxu)),
                 static_cast<uint32_t>(wrap(v, t.th, t.wmt, t.minv, t.maxv)));
}

// Loads the colour table that TEX0 names into the table cache.
void load_clut(uint64_t tex0)
{
    const uint32_t cld = bits(tex0, 61, 3);
    if (cld == 0)
        return;
    const uint32_t format = bits(tex0, 20, 6);
    if (format != gs::PSMT8 && format != gs::PSMT4)
        return;
    const uint32_t cbp = bits(tex0, 37, 14) * 256, cpsm = bits(tex0, 51, 4), csm = bits(tex0, 55, 1);
    const uint32_t csa = bits(tex0, 56, 5);
    const uint32_t entries = format == gs::PSMT8 ? 256 : 16;
    const bool is16 = cpsm == gs::PSMCT16 || cpsm == gs::PSMCT16S;
    const uint32_t bpp = is16 ? 16 : 32;
    // An unchanged table (a presenter loads its palette with every picture)
    // keeps the tables made from it.
    synth.clut_stale = synth.clut_stale || synth.clut_is16 != is16;
    synth.clut_is16 = is16;
    const uint64_t table_end = csm ? uint64_t{bits(synth.texclut, 12, 10)} * std::max(bits(synth.texclut, 0, 6) * 64, 1u) +
                                         bits(synth.texclut, 6, 6) * 16 + entries
                                   : entries;
    settle_range(cbp, cbp + table_end * bpp / 8);
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t x, y, width;
        if (csm) {
            // Linear table inside a buffer of TEXCLUT's width, from its offset.
            width = std::max(bits(synth.texclut, 0, 6) * 64, 1u);
            x = bits(synth.texclut, 6, 6) * 16 + i;
            y = bits(synth.texclut, 12, 10);
        } else if (entries == 256) {
            // 16x16 table with bits 3 and 4 of the index exchanged.
            const uint32_t j = (i & 0xE7) | (i & 0x08) << 1 | (i & 0x10) >> 1;
            width = 16, x = j & 15, y = j >> 4;
        } else {
            width = 8, x = i & 7, y = i >> 3;
        }
        const uint32_t value = load(cbp, width, bpp, x, y);
        const uint32_t slot = entries == 16 ? (csa * 16 + i) & 255 : i;
        if (is16) {
            synth.clut_stale = synth.clut_stale || synth.clut16[slot] != value;
            synth.clut16[slot] = static_cast<uint16_t>(value);
        } else {
            synth.clut_stale = synth.clut_stale || synth.clut[slot] != value;
            synth.clut[slot] = value;
        }
    }
}

// ---- Fragment pipeline ----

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

draw_t draw_setup()
{
    const uint64_t attrs = bits(synth.prmodecont, 0, 1) ? synth.prim : synth.prmode;
    const gs_context_t& c = synth.ctx[bits(attrs, 9, 1)];
    draw_t d{};
    d.fbase = bits(c.frame, 0, 9) * 8192;
    d.fwidth = std::max(bits(c.frame, 16, 6) * 64, 1u);
    d.fformat = bits(c.frame, 24, 6);
    d.fbpp = format_bits(d.fformat);
    d.fbmsk = bits(c.frame, 32, 32);
    d.zbase = bits(c.zbuf, 0, 9) * 8192;
    const uint32_t zpsm = 0x30 | bits(c.zbuf, 24, 4);
    d.zbpp = format_bits(zpsm);
    d.zmax = zpsm == gs::PSMZ32 ? 0xFFFFFFFFu : zpsm == gs::PSMZ24 ? 0xFFFFFFu : 0xFFFFu;
    d.zwrite = !bits(c.zbuf, 32, 1);
    d.zte = bits(c.test, 16, 1);
    d.ztst = bits(c.test, 17, 2);
    d.ate = bits(c.test, 0, 1);
    d.atst = bits(c.test, 1, 3);
    d.aref = bits(c.test, 4, 8);
    d.afail = bits(c.test, 12, 2);
    d.sx0 = static_cast<int32_t>(bits(c.scissor, 0, 11));
    d.sx1 = static_cast<int32_t>(bits(c.scissor, 16, 11));
    d.sy0 = static_cast<int32_t>(bits(c.scissor, 32, 11));
    d.sy1 = static_cast<int32_t>(bits(c.scissor, 48, 11));
    d.abe = bits(attrs, 6, 1);
    d.colclamp = bits(synth.colclamp, 0, 1);
    d.a = bits(c.alpha, 0, 2);
    d.b = bits(c.alpha, 2, 2);
    d.c = bits(c.alpha, 4, 2);
    d.d = bits(c.alpha, 6, 2);
    d.fix = bits(c.alpha, 32, 8);
    d.fba = bits(c.fba, 0, 1);
    d.tme = bits(attrs, 4, 1);
    d.fst = bits(attrs, 8, 1);
    d.iip = bits(attrs, 3, 1);
    if (d.tme) {
        d.tex = texture_of(c);
        if (synth.clut_stale || synth.clut_texa != synth.texa) {
            for (int i = 0; i < 256; ++i)
                synth.clut_rgba[i] = synth.clut_is16 ? widen16(synth.clut16[i], synth.texa) : synth.clut[i];
            synth.clut_texa = synth.texa;
            synth.clut_stale = false;
            ++synth.clut_generation;
        }
    }
    const uint64_t rows_end = uint64_t{static_cast<uint32_t>(std::max(d.sy1, 0)) + 1} * d.fwidth;
    d.fast = d.fbpp == 32 && d.zbpp == 16 && !d.ate && !d.fbmsk && !d.fba &&
             d.fbase + rows_end * 4 <= GS_LOCAL_MEMORY_SIZE && d.zbase + rows_end * 2 <= GS_LOCAL_MEMORY_SIZE;
    d.standard_blend = d.a == 0 && d.b == 1 && d.c == 0 && d.d == 1;
    if (!d.zte)
        d.rule = depth_rule::none;
    else if (d.ztst == gs::ZTST_NEVER)
        d.rule = depth_rule::never;
    else if (d.ztst == gs::ZTST_ALWAYS)
        d.rule = d.zwrite ? depth_rule::write : depth_rule::none;
    else if (d.ztst == gs::ZTST_GEQUAL)
        d.rule = d.zwrite ? depth_rule::gequal : depth_rule::gequal_keep;
    else
        d.rule = d.zwrite ? depth_rule::greater : depth_rule::greater_keep;
    const uint64_t tex_end = d.tme ? texture_end(d.tex) : 0;
    if (d.tme)
        settle_range(d.tex.base, tex_end);
    if (d.fast) {
        const auto rows = static_cast<uint32_t>(rows_end / d.fwidth);
        const bool depth = d.rule != depth_rule::none && d.rule != depth_rule::never;
        const uint64_t frame_end = d.fbase + rows_end * 4, depth_end = d.zbase + rows_end * 2;
        auto overlap = [](uint64_t a, uint64_t a_end, uint64_t b, uint64_t b_end) { return a < b_end && b < a_end; };
        if ((depth && overlap(d.fbase, frame_end, d.zbase, depth_end)) || // the buffers share bytes
            (d.tme && (overlap(d.tex.base, tex_end, d.fbase, frame_end) ||
                       (depth && overlap(d.tex.base, tex_end, d.zbase, depth_end))))) {
            settle_range(std::min(d.fbase, d.zbase), std::max(frame_end, depth_end));
        } else {
            d.frame_fills = claim(d.fbase, d.fwidth, 4, rows, nullptr);
            if (depth)
                d.depth_fills = claim(d.zbase, d.fwidth, 2, rows, d.frame_fills);
        }
    }
    return d;
}

uint32_t read_frame(const draw_t& d, int32_t x, int32_t y)
{
    const uint32_t raw = load(d.fbase, d.fwidth, d.fbpp, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return d.fbpp == 16 ? widen16(raw, 0) | ((raw >> 15) & 1) * 0x80000000u : raw;
}

// Texture function: the vertex colour and the texel make the fragment colour.
uint32_t texture_function(const draw_t& d, uint32_t cv, uint32_t ct)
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

uint32_t blend(const draw_t& d, uint32_t colour, uint32_t dest)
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
void flat_row(const draw_t& d, int32_t lo, int32_t hi, int32_t y, uint32_t z, uint32_t colour)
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

// The shade table of an indexed texture drawn in vertex colour colour,
// rebuilt only when the colour table or the drawing state changed.
shade_table_t& shade_table(const draw_t& d, uint32_t colour)
{
    const shade_key_t key{synth.clut_generation, d.tex.clut_offset, colour, d.tex.tfx, d.tex.tcc, d.abe,
                          d.a | d.b << 2 | d.c << 4 | d.d << 6 | d.fix << 8 | uint32_t{d.colclamp} << 16};
    shade_table_t& st = synth.shades;
    if (st.valid && st.key == key)
        return st;
    st.key = key;
    st.valid = true;
    st.resolved_valid = false;
    st.masked = true;
    st.reads_frame = false;
    for (uint32_t k = 0; k < 256; ++k) {
        st.value[k] = texture_function(d, colour, synth.clut_rgba[(k + d.tex.clut_offset) & 255]);
        st.keep[k] = 0;
        if (!d.abe)
            continue;
        // The standard blend (Cs - Cd) x As / 128 + Cd gives Cs for As = 0x80
        // and Cd for As = 0, whatever the clamping; other alphas really blend.
        const uint32_t alpha = st.value[k] >> 24;
        if (d.standard_blend && alpha == 0x80)
            continue;
        st.reads_frame = true;
        if (d.standard_blend && alpha == 0)
            st.keep[k] = 0x00FFFFFF;
        else
            st.masked = false;
    }
    if (st.masked)
        for (uint32_t k = 0; k < 256; ++k)
            st.value[k] &= ~st.keep[k];
    return st;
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

// Interpolated fragment attributes.
struct attrs_t {
    double r, g, b, a, z, s, t, q, u, v;
};
attrs_t attrs_of(const gs_vertex_t& p)
{
    return {double(p.rgba & 0xFF), double((p.rgba >> 8) & 0xFF), double((p.rgba >> 16) & 0xFF),
            double(p.rgba >> 24), double(p.z), p.s, p.t, p.q, double(p.u), double(p.v)};
}

uint32_t pack_colour(double r, double g, double b, double a)
{
    auto c = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}

// Colour of one fragment: the vertex colour (interpolated or flat) through
// the texture function.
uint32_t fragment(const draw_t& d, uint32_t vertex_colour, double s, double t, double q, double u, double v)
{
    if (!d.tme)
        return vertex_colour;
    int32_t tu, tv;
    if (d.fst) {
        tu = static_cast<int32_t>(std::floor(u / 16.0 + 1e-9));
        tv = static_cast<int32_t>(std::floor(v / 16.0 + 1e-9));
    } else {
        const double qq = q == 0.0 ? 1.0 : q;
        tu = static_cast<int32_t>(std::floor(s / qq * d.tex.tw));
        tv = static_cast<int32_t>(std::floor(t / qq * d.tex.th));
    }
    return texture_function(d, vertex_colour, sample(d.tex, tu, tv));
}

// ---- Primitives ----

void draw_point(const draw_t& d, const gs_vertex_t& p)
{
    const uint32_t c = fragment(d, p.rgba, p.s, p.t, p.q, p.u, p.v);
    plot(d, (p.x + 8) >> 4, (p.y + 8) >> 4, p.z, c);
}

// A line from a to b: one pixel per step of the major axis, the end point
// left out (a strip draws each shared vertex once).
void draw_line(const draw_t& d, const gs_vertex_t& a, const gs_vertex_t& b)
{
    const int32_t x0 = (a.x + 8) >> 4, y0 = (a.y + 8) >> 4, x1 = (b.x + 8) >> 4, y1 = (b.y + 8) >> 4;
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    const attrs_t pa = attrs_of(a), pb = attrs_of(b);
    for (int32_t i = 0; i < steps; ++i) {
        const double f = double(i) / steps;
        const int32_t x = x0 + static_cast<int32_t>(std::lround(double(x1 - x0) * i / steps));
        const int32_t y = y0 + static_cast<int32_t>(std::lround(double(y1 - y0) * i / steps));
        auto lerp = [f](double p, double q) { return p + (q - p) * f; };
        const uint32_t vc = d.iip ? pack_colour(lerp(pa.r, pb.r), lerp(pa.g, pb.g), lerp(pa.b, pb.b), lerp(pa.a, pb.a)) : b.rgba;
        const uint32_t c = fragment(d, vc, lerp(pa.s, pb.s), lerp(pa.t, pb.t), lerp(pa.q, pb.q), lerp(pa.u, pb.u), lerp(pa.v, pb.v));
        plot(d, x, y, static_cast<uint32_t>(lerp(pa.z, pb.z)), c);
    }
}

// Pixels whose centre (integer coordinates) lies inside the triangle, edges
// shared between triangles owned by the top and left ones.
void draw_triangle(const draw_t& d, const gs_vertex_t& v0, const gs_vertex_t& v1, const gs_vertex_t& v2)
{
    const int64_t area = int64_t{v1.x - v0.x} * (v2.y - v0.y) - int64_t{v2.x - v0.x} * (v1.y - v0.y);
    if (area == 0)
        return;
    const gs_vertex_t* p[3] = {&v0, &v1, &v2};
    if (area < 0)
        std::swap(p[1], p[2]);
    const int64_t abs_area = std::abs(area);
    int32_t minx = std::min({v0.x, v1.x, v2.x}), maxx = std::max({v0.x, v1.x, v2.x});
    int32_t miny = std::min({v0.y, v1.y, v2.y}), maxy = std::max({v0.y, v1.y, v2.y});
    const int32_t px0 = std::max((minx + 15) >> 4, d.sx0), px1 = std::min((maxx - 1) >> 4, d.sx1) + 1;
    const int32_t py0 = std::max((miny + 15) >> 4, d.sy0), py1 = std::min((maxy - 1) >> 4, d.sy1) + 1;
    // Edge i runs from p[i] to p[(i + 1) % 3]; w_i > 0 inside (counter-clockwise
    // in the y-down screen after the swap).
    struct edge_t { int64_t a, b, c; bool owns_zero; };
    edge_t e[3];
    for (int i = 0; i < 3; ++i) {
        const gs_vertex_t& s = *p[i];
        const gs_vertex_t& t = *p[(i + 1) % 3];
        e[i].a = s.y - t.y;
        e[i].b = t.x - s.x;
        e[i].c = int64_t{s.x} * t.y - int64_t{s.y} * t.x;
        // Top edge (horizontal, interior below) or left edge.
        e[i].owns_zero = (e[i].a == 0 && e[i].b > 0) || e[i].a > 0;
    }
    // Visits the covered pixels row by row with the three edge values.  On a
    // row, edge i holds where A x + B >= t (t = 0 for an edge that owns its
    // pixels, else 1), which bounds x from one side.
    auto floor_div = [](int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
    // A vertical edge bounds every row alike: its bound is taken once.
    int64_t lo_all = px0, hi_all = px1 - 1;
    bool per_row[3];
    for (int i = 0; i < 3; ++i) {
        per_row[i] = e[i].b != 0 || e[i].a == 0;
        const int64_t a = e[i].a * 16, t = e[i].owns_zero ? 0 : 1;
        if (!per_row[i] && a > 0)
            lo_all = std::max(lo_all, -floor_div(e[i].c - t, a));
        else if (!per_row[i])
            hi_all = std::min(hi_all, floor_div(e[i].c - t, -a));
    }
    auto for_each_covered = [&](auto&& visit) {
        for (int32_t y = py0; y < py1; ++y) {
            const int64_t sy = int64_t{y} * 16;
            int64_t lo = lo_all, hi = hi_all;
            int64_t w[3];
            for (int i = 0; i < 3; ++i) {
                if (!per_row[i])
                    continue;
                const int64_t a = e[i].a * 16, b = e[i].b * sy + e[i].c, t = e[i].owns_zero ? 0 : 1;
                if (a > 0)
                    lo = std::max(lo, -floor_div(b - t, a));        // ceil((t - b) / a)
                else if (a < 0)
                    hi = std::min(hi, floor_div(b - t, -a));
                else if (b < t)
                    hi = lo - 1;
            }
            for (int i = 0; i < 3; ++i)
                w[i] = e[i].a * 16 * lo + e[i].b * sy + e[i].c;
            visit(static_cast<int32_t>(lo), static_cast<int32_t>(hi), y, w);
        }
    };
    const uint32_t flat = v2.rgba; // flat shading takes the last vertex's colour
    if (!d.iip && !d.tme && v0.z == v1.z && v1.z == v2.z) {
        // Nothing varies across the triangle (clears, flat rectangles).
        for_each_covered([&](int32_t lo, int32_t hi, int32_t y, const int64_t*) {
            flat_row(d, lo, hi, y, v0.z, flat);
        });
        return;
    }
    const attrs_t a0 = attrs_of(*p[0]), a1 = attrs_of(*p[1]), a2 = attrs_of(*p[2]);
    for_each_covered([&](int32_t lo, int32_t hi, int32_t y, int64_t* w) {
      for (int32_t x = lo; x <= hi; ++x, w[0] += e[0].a * 16, w[1] += e[1].a * 16, w[2] += e[2].a * 16) {
        // w[1] weights p[0] (the edge opposite it), w[2] p[1], w[0] p[2].
        const double l0 = double(w[1]) / abs_area, l1 = double(w[2]) / abs_area, l2 = double(w[0]) / abs_area;
        auto mix = [&](double q0, double q1, double q2) { return q0 * l0 + q1 * l1 + q2 * l2; };
        const uint32_t vc = d.iip ? pack_colour(mix(a0.r, a1.r, a2.r), mix(a0.g, a1.g, a2.g), mix(a0.b, a1.b, a2.b),
                                                mix(a0.a, a1.a, a2.a))
                                  : flat;
        const uint32_t c = fragment(d, vc, mix(a0.s, a1.s, a2.s), mix(a0.t, a1.t, a2.t), mix(a0.q, a1.q, a2.q),
                                    mix(a0.u, a1.u, a2.u), mix(a0.v, a1.v, a2.v));
        plot(d, x, y, static_cast<uint32_t>(std::llround(std::clamp(mix(a0.z, a1.z, a2.z), 0.0, 4294967295.0))), c);
      }
    });
}

// An axis-aligned rectangle between two corners, flat colour of the second
// vertex, texture coordinates stepped linearly across.
void draw_sprite(const draw_t& d, const gs_vertex_t& a, const gs_vertex_t& b)
{
    const gs_vertex_t& l = a.x <= b.x ? a : b;
    const gs_vertex_t& r = a.x <= b.x ? b : a;
    const gs_vertex_t& t = a.y <= b.y ? a : b;
    const gs_vertex_t& bo = a.y <= b.y ? b : a;
    const int32_t x0 = std::max((l.x + 15) >> 4, d.sx0), x1 = std::min((r.x - 1) >> 4, d.sx1);
    const int32_t y0 = std::max((t.y + 15) >> 4, d.sy0), y1 = std::min((bo.y - 1) >> 4, d.sy1);
    if (x0 > x1 || y0 > y1)
        return;
    const uint32_t colour = b.rgba;
    const uint32_t z = b.z;
    if (!d.tme) {
        for (int32_t y = y0; y <= y1; ++y)
            flat_row(d, x0, x1, y, z, colour);
        return;
    }
    const int64_t dx = r.x - l.x, dy = bo.y - t.y;
    // Texel coordinates stepped in exact integer arithmetic (floor division).
    auto step = [](int64_t from, int64_t to, int64_t pos, int64_t span) {
        const int64_t n = (to - from) * pos;
        return from + (n >= 0 ? n / span : -((-n + span - 1) / span));
    };
    // The texel column of each pixel column, computed once.
    std::array<uint32_t, 2048> columns; // the scissor keeps x below 2048
    const int32_t n = x1 - x0 + 1;
    uint32_t last_column = 0;
    bool contiguous = true; // a 1:1 sprite: one texel column after the other
    // A texel per pixel, no column wrapped (repeat and the clamps leave a
    // range alone when they leave both its ends alone).
    const auto first_u = static_cast<int32_t>(step(l.u, r.u, int64_t{x0} * 16 - l.x, dx) >> 4);
    auto unwrapped = [&d](int32_t u) { return wrap(u, d.tex.tw, d.tex.wms, d.tex.minu, d.tex.maxu) == u; };
    if (d.fst && r.u - l.u == dx && d.tex.wms <= 2 && unwrapped(first_u) && unwrapped(first_u + n - 1)) {
        for (int32_t i = 0; i < n; ++i)
            columns[i] = static_cast<uint32_t>(first_u + i);
        last_column = columns[n - 1];
    } else if (d.fst) {
        for (int32_t i = 0; i < n; ++i) {
            const auto u = static_cast<int32_t>(step(l.u, r.u, int64_t{x0 + i} * 16 - l.x, dx) >> 4);
            columns[i] = static_cast<uint32_t>(wrap(u, d.tex.tw, d.tex.wms, d.tex.minu, d.tex.maxu));
            last_column = std::max(last_column, columns[i]);
            contiguous = contiguous && columns[i] == columns[0] + static_cast<uint32_t>(i);
        }
    }
    const uint32_t* column = columns.data();
    const bool indexed = d.tex.format == gs::PSMT8 || d.tex.format == gs::PSMT4;
    shade_table_t* shades = d.fast && d.fst && indexed ? &shade_table(d, colour) : nullptr;
    const bool row_per_texel_row = bo.v - t.v == dy; // no division per row
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t py = int64_t{y} * 16 - t.y;
        const int64_t v = row_per_texel_row ? t.v + py : step(t.v, bo.v, py, dy);
        const auto row = static_cast<uint32_t>(wrap(static_cast<int32_t>(v >> 4), d.tex.th, d.tex.wmt, d.tex.minv, d.tex.maxv));
        if (shades) {
            // Texel indices read straight from the row while it lies inside local memory.
            const uint64_t first = uint64_t{row} * d.tex.width;
            if (d.tex.format == gs::PSMT8 && d.tex.base + first + last_column < GS_LOCAL_MEMORY_SIZE) {
                const uint8_t* texels = vram() + d.tex.base + first;
                if (contiguous) {
                    const uint8_t* run = texels + column[0];
                    shade_row(d, *shades, x0, x1, y, z, [run](int32_t i) { return run[i]; }, run);
                } else {
                    shade_row(d, *shades, x0, x1, y, z, [texels, column](int32_t i) { return texels[column[i]]; });
                }
            } else if (d.tex.format == gs::PSMT4 && (uint64_t{d.tex.base} * 2 + first + last_column) / 2 < GS_LOCAL_MEMORY_SIZE) {
                const uint8_t* m = vram();
                const uint64_t nibbles = uint64_t{d.tex.base} * 2 + first;
                shade_row(d, *shades, x0, x1, y, z, [m, nibbles, column](int32_t i) {
                    const uint64_t at = nibbles + column[i];
                    return (m[at >> 1] >> ((at & 1) * 4)) & 0xFu;
                });
            } else {
                shade_row(d, *shades, x0, x1, y, z,
                          [&](int32_t i) { return load(d.tex.base, d.tex.width, d.tex.bpp, column[i], row); });
            }
            continue;
        }
        if (d.fst) {
            plot_row(d, x0, x1, y, z, [&](int32_t x) { return texture_function(d, colour, texel(d.tex, column[x - x0], row)); });
            continue;
        }
        const double tt = t.t + (bo.t - t.t) * (double(py) / double(dy));
        plot_row(d, x0, x1, y, z, [&](int32_t x) {
            const double s = l.s + (r.s - l.s) * (double(int64_t{x} * 16 - l.x) / double(dx));
            return fragment(d, colour, s, tt, b.q, 0, 0);
        });
    }
}

void vertex_kick(uint64_t xyz, bool kick, bool with_fog)
{
    const uint64_t attrs_word = bits(synth.prmodecont, 0, 1) ? synth.prim : synth.prmode;
    const gs_context_t& c = synth.ctx[bits(attrs_word, 9, 1)];
    gs_vertex_t v{};
    v.x = static_cast<int32_t>(bits(xyz, 0, 16)) - static_cast<int32_t>(bits(c.xyoffset, 0, 16));
    v.y = static_cast<int32_t>(bits(xyz, 16, 16)) - static_cast<int32_t>(bits(c.xyoffset, 32, 16));
    v.z = with_fog ? bits(xyz, 32, 24) : bits(xyz, 32, 32);
    v.rgba = static_cast<uint32_t>(synth.rgbaq);
    uint32_t q = bits(synth.rgbaq, 32, 32), s = bits(synth.st, 0, 32), t = bits(synth.st, 32, 32);
    std::memcpy(&v.q, &q, 4);
    std::memcpy(&v.s, &s, 4);
    std::memcpy(&v.t, &t, 4);
    v.u = static_cast<int32_t>(bits(synth.uv, 0, 14));
    v.v = static_cast<int32_t>(bits(synth.uv, 16, 14));

    const uint32_t type = bits(synth.prim, 0, 3);
    const uint32_t needed = type == gs::PRIM_POINT ? 1 : (type == gs::PRIM_LINE || type == gs::PRIM_LINE_STRIP || type == gs::PRIM_SPRITE) ? 2 : type == 7 ? 0 : 3;
    if (needed == 0)
        return;
    if (synth.queued == needed) {
        // Strips and fans keep their shared vertices.
        if (type == gs::PRIM_LINE_STRIP) {
            synth.queue[0] = synth.queue[1];
        } else if (type == gs::PRIM_TRIANGLE_STRIP) {
            synth.queue[0] = synth.queue[1];
            synth.queue[1] = synth.queue[2];
        } else if (type == gs::PRIM_TRIANGLE_FAN) {
            synth.queue[1] = synth.queue[2];
        }
        synth.queued = needed - 1;
        if (type == gs::PRIM_POINT || type == gs::PRIM_LINE || type == gs::PRIM_TRIANGLE || type == gs::PRIM_SPRITE)
            synth.queued = 0;
    }
    synth.queue[synth.queued++] = v;
    if (synth.queued < needed || !kick)
        return;
    const draw_t d = draw_setup();
    ++synth.stats.primitives;
    switch (type) {
    case gs::PRIM_POINT: draw_point(d, synth.queue[0]); break;
    case gs::PRIM_LINE: case gs::PRIM_LINE_STRIP: draw_line(d, synth.queue[0], synth.queue[1]); break;
    case gs::PRIM_SPRITE: draw_sprite(d, synth.queue[0], synth.queue[1]); break;
    default: draw_triangle(d, synth.queue[0], synth.queue[1], synth.queue[2]); break;
    }
    if (type == gs::PRIM_POINT || type == gs::PRIM_LINE || type == gs::PRIM_TRIANGLE || type == gs::PRIM_SPRITE)
        synth.queued = 0;
}

void write_register(uint32_t reg, uint64_t value)
{
    switch (reg) {
    case gs::PRIM: synth.prim = value; synth.queued = 0; break;
    case gs::RGBAQ: synth.rgbaq = value; break;
    case gs::ST: synth.st = value; break;
    case gs::UV: synth.uv = value; break;
    case gs::XYZF2: vertex_kick(value, true, true); break;
    case gs::XYZ2: vertex_kick(value, true, false); break;
    case gs::XYZF3: vertex_kick(value, false, true); break;
    case gs::XYZ3: vertex_kick(value, false, false); break;
    case gs::TEX0_1: case gs::TEX0_2:
        synth.ctx[reg - gs::TEX0_1].tex0 = value;
        load_clut(value);
        break;
    case gs::CLAMP_1: case gs::CLAMP_2: synth.ctx[reg - gs::CLAMP_1].clamp = value; break;
    case gs::FOG: synth.fog = value; break;
    case gs::TEX1_1: case gs::TEX1_2: synth.ctx[reg - gs::TEX1_1].tex1 = value; break;
    case gs::TEX2_1: case gs::TEX2_2: {
        // TEX2 replaces only TEX0's format and colour-table fields.
        constexpr uint64_t mask = uint64_t{0x3F} << 20 | ~((uint64_t{1} << 37) - 1);
        uint64_t& tex0 = synth.ctx[reg - gs::TEX2_1].tex0;
        tex0 = (tex0 & ~mask) | (value & mask);
        load_clut(tex0);
        break;
    }
    case gs::XYOFFSET_1: case gs::XYOFFSET_2: synth.ctx[reg - gs::XYOFFSET_1].xyoffset = value; break;
    case gs::PRMODECONT: synth.prmodecont = value; break;
    case gs::PRMODE: synth.prmode = value; break;
    case gs::TEXCLUT: synth.texclut = value; break;
    case gs::SCANMSK: synth.scanmsk = value; break;
    case gs::TEXA: synth.texa = value; break;
    case gs::FOGCOL: synth.fogcol = value; break;
    case gs::TEXFLUSH: break;
    case gs::SCISSOR_1: case gs::SCISSOR_2: synth.ctx[reg - gs::SCISSOR_1].scissor = value; break;
    case gs::ALPHA_1: case gs::ALPHA_2: synth.ctx[reg - gs::ALPHA_1].alpha = value; break;
    case gs::DIMX: synth.dimx = value; break;
    case gs::DTHE: synth.dthe = value; break;
    case gs::COLCLAMP: synth.colclamp = value; break;
    case gs::TEST_1: case gs::TEST_2: synth.ctx[reg - gs::TEST_1].test = value; break;
    case gs::PABE: synth.pabe = value; break;
    case gs::FBA_1: case gs::FBA_2: synth.ctx[reg - gs::FBA_1].fba = value; break;
    case gs::FRAME_1: case gs::FRAME_2: synth.ctx[reg - gs::FRAME_1].frame = value; break;
    case gs::ZBUF_1: case gs::ZBUF_2: synth.ctx[reg - gs::ZBUF_1].zbuf = value; break;
    case gs::BITBLTBUF: synth.bitbltbuf = value; break;
    case gs::TRXPOS: synth.trxpos = value; break;
    case gs::TRXREG: synth.trxreg = value; break;
    case gs::TRXDIR: synth.trxdir = value; transfer_start(); break;
    case gs::HWREG: {
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        transfer_data(bytes, 8);
        break;
    }
    case gs::SIGNAL: synth.signal = value; synth.csr |= 1; break;
    case gs::FINISH: synth.csr |= 2; break;
    case gs::LABEL: synth.label = value; break;
    default: break;
    }
}

// One PACKED-mode quadword for a register descriptor.
void write_packed(uint32_t desc, uint64_t lo, uint64_t hi)
{
    switch (desc) {
    case gs::PRIM: write_register(gs::PRIM, lo & 0x7FF); break;
    case gs::RGBAQ: {
        const uint64_t r = lo & 0xFF, g = (lo >> 32) & 0xFF, b = hi & 0xFF, a = (hi >> 32) & 0xFF;
        synth.rgbaq = r | g << 8 | b << 16 | a << 24 | (synth.rgbaq & 0xFFFFFFFF00000000ull);
        break;
    }
    case gs::ST: synth.st = lo; break;
    case gs::UV: synth.uv = (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16; break;
    case gs::XYZF2: {
        const uint64_t v = (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | ((hi >> 4) & 0xFFFFFF) << 32 | ((hi >> 36) & 0xFF) << 56;
        write_register((hi >> 47) & 1 ? gs::XYZF3 : gs::XYZF2, v);
        break;
    }
    case gs::XYZ2: {
        const uint64_t v = (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | (hi & 0xFFFFFFFF) << 32;
        write_register((hi >> 47) & 1 ? gs::XYZ3 : gs::XYZ2, v);
        break;
    }
    case gs::FOG: synth.fog = ((hi >> 36) & 0xFF) << 56; break;
    case gs::AD: write_register(static_cast<uint32_t>(hi & 0xFF), lo); break;
    case gs::NOP: break;
    default: write_register(desc, lo); break;
    }
}

void gif_quadword(const uint8_t* q)
{
    uint64_t lo, hi;
    std::memcpy(&lo, q, 8);
    std::memcpy(&hi, q + 8, 8);
    gif_state_t& g = synth.gif;
    if (!g.active) {
        g.nloop = bits(lo, 0, 15);
        g.pre = bits(lo, 46, 1);
        g.prim = bits(lo, 47, 11);
        g.flg = bits(lo, 58, 2);
        g.nreg = bits(lo, 60, 4);
        if (g.nreg == 0)
            g.nreg = 16;
        g.regs = hi;
        g.reg_index = 0;
        if (g.pre && g.flg == gs::GIF_PACKED)
            write_register(gs::PRIM, g.prim);
        g.active = g.nloop != 0;
        return;
    }
    auto next_reg = [&]() {
        const uint32_t desc = bits(g.regs, 4 * static_cast<int>(g.reg_index), 4);
        if (++g.reg_index == g.nreg) {
            g.reg_index = 0;
            if (--g.nloop == 0)
                g.active = false;
        }
        return desc;
    };
    switch (g.flg) {
    case gs::GIF_PACKED: write_packed(next_reg(), lo, hi); break;
    case gs::GIF_REGLIST: {
        // Two 64-bit register values per quadword; an odd count leaves the
        // last high half unused.
        auto write = [](uint32_t desc, uint64_t value) {
            if (desc != gs::NOP && desc != gs::AD)
                write_register(desc, value);
        };
        write(next_reg(), lo);
        if (g.active)
            write(next_reg(), hi);
        break;
    }
    default: break; // IMAGE: see gif_image
    }
}

// An IMAGE tag's quadwords (and those of the disabled mode 3, treated alike),
// as many as are there, go to the transfer at once; returns how many it took.
uint32_t gif_image(const uint8_t* q, uint32_t count)
{
    gif_state_t& g = synth.gif;
    const uint32_t n = std::min(count, g.nloop);
    transfer_data(q, 16 * n);
    synth.stats.transfer_qwords += n;
    g.nloop -= n;
    g.active = g.nloop != 0;
    return n;
}

} // namespace

void gs_gif_write(const uint8_t* quadwords, uint32_t count)
{
    for (uint32_t i = 0; i < count;) {
        if (synth.gif.active && synth.gif.flg >= gs::GIF_IMAGE) {
            i += gif_image(quadwords + 16 * i, count - i);
        } else {
            gif_quadword(quadwords + 16 * i);
            ++i;
        }
    }
}

void gs_priv_write64(uint32_t address, uint64_t value)
{
    switch (address) {
    case gs::PMODE: synth.pmode = value; break;
    case gs::SMODE1: synth.smode1 = value; break;
    case gs::SMODE2: synth.smode2 = value; break;
    case gs::DISPFB1: synth.dispfb1 = value; break;
    case gs::DISPLAY1: synth.display1 = value; break;
    case gs::DISPFB2: synth.dispfb2 = value; break;
    case gs::DISPLAY2: synth.display2 = value; break;
    case gs::BGCOLOR: synth.bgcolor = value; break;
    case gs::CSR:
        if (value & gs::CSR_RESET) {
            // A reset stops the GIF and the drawing state; local memory stays.
            synth.gif = {};
            synth.trx = {};
            synth.queued = 0;
            ++synth.stats.resets;
        }
        // Event flags (bits 0-4) clear where 1 is written; the rest is kept.
        synth.csr = (synth.csr & ~(value & 0x1F)) | (value & ~uint64_t{0x1F} & ~gs::CSR_RESET);
        break;
    case gs::IMR: synth.imr = value; break;
    case gs::BUSDIR: synth.busdir = value; break;
    default: break;
    }
}

uint64_t gs_priv_read64(uint32_t address)
{
    switch (address) {
    case gs::PMODE: return synth.pmode;
    case gs::SMODE1: return synth.smode1;
    case gs::SMODE2: return synth.smode2;
    case gs::DISPFB1: return synth.dispfb1;
    case gs::DISPLAY1: return synth.display1;
    case gs::DISPFB2: return synth.dispfb2;
    case gs::DISPLAY2: return synth.display2;
    case gs::BGCOLOR: return synth.bgcolor;
    case gs::CSR: return synth.csr;
    case gs::IMR: return synth.imr;
    case gs::BUSDIR: return synth.busdir;
    default: return 0;
    }
}

uint8_t* gs_local_memory()
{
    settle_all();
    return vram();
}

uint32_t gs_download_read(uint8_t* out, uint32_t bytes)
{
    const uint32_t available = static_cast<uint32_t>(synth.download.size()) - synth.download_read;
    const uint32_t n = std::min(bytes, available);
    std::memcpy(out, synth.download.data() + synth.download_read, n);
    std::memset(out + n, 0, bytes - n);
    synth.download_read += n;
    return n;
}

uint32_t gs_gif_stat()
{
    return uint32_t{synth.gif.active} << 9 | static_cast<uint32_t>(synth.busdir & 1) << 12;
}

gs_picture gs_read_buffer(uint32_t address, uint32_t buffer_width, uint32_t format,
                          uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    settle_all();
    gs_picture p{width, height, std::vector<uint32_t>(size_t{width} * height)};
    const uint32_t bpp = format_bits(format);
    const bool depth = (format & 0x30) == 0x30;
    const uint32_t stride = std::max(buffer_width, 1u);
    if (bpp == 32 && (address & 3) == 0 && uint64_t{address} + (uint64_t{y + height} * stride + x + width) * 4 <= GS_LOCAL_MEMORY_SIZE) {
        // Whole rows of 32-bit words, as stored.
        for (uint32_t j = 0; j < height; ++j)
            std::memcpy(&p.pixels[size_t{j} * width], vram() + address + (uint64_t{y + j} * stride + x) * 4, size_t{width} * 4);
        return p;
    }
    for (uint32_t j = 0; j < height; ++j)
        for (uint32_t i = 0; i < width; ++i) {
            uint32_t v = load(address, stride, bpp, x + i, y + j);
            if (!depth && bpp == 16)
                v = widen16(v, 0) | ((v >> 15) & 1) * 0x80000000u;
            else if (!depth && bpp == 8)
                v = v * 0x010101u | 0xFF000000u;
            else if (!depth && bpp == 4)
                v = (v * 17) * 0x010101u | 0xFF000000u;
            p.pixels[size_t{j} * width + i] = v;
        }
    return p;
}

gs_picture gs_read_display()
{
    const uint32_t magh = bits(synth.display1, 23, 4) + 1, magv = bits(synth.display1, 27, 2) + 1;
    const uint32_t width = std::max((bits(synth.display1, 32, 12) + 1) / magh, 1u);
    const uint32_t height = std::max((bits(synth.display1, 44, 11) + 1) / magv, 1u);
    const uint32_t bg = static_cast<uint32_t>(synth.bgcolor & 0xFFFFFF);
    if (!bits(synth.pmode, 0, 1))
        return {width, height, std::vector<uint32_t>(size_t{width} * height, bg | 0xFF000000u)};
    // The frame buffer, merged in place (one picture per field: the window
    // reads one every frame).
    gs_picture out = gs_read_buffer(bits(synth.dispfb1, 0, 9) * 8192, bits(synth.dispfb1, 9, 6) * 64,
                                    bits(synth.dispfb1, 15, 5), bits(synth.dispfb1, 32, 11),
                                    bits(synth.dispfb1, 43, 11), width, height);
    const bool fixed_alpha = bits(synth.pmode, 5, 1);
    const uint32_t alp = bits(synth.pmode, 8, 8);
    if (fixed_alpha && alp == 255) {
        // The frame buffer alone.
        for (uint32_t& c : out.pixels)
            c |= 0xFF000000u;
        return out;
    }
    for (uint32_t& c : out.pixels) {
        const uint32_t a = fixed_alpha ? alp : std::min((c >> 24) * 2, 255u);
        uint32_t mixed = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            const uint32_t cv = (c >> (8 * k)) & 0xFF, bv = (bg >> (8 * k)) & 0xFF;
            mixed |= ((cv * a + bv * (255 - a)) / 255) << (8 * k);
        }
        c = mixed;
    }
    return out;
}

void gs_power_on()
{
    synth = gs_state_t{};
}

const gs_stats_t& gs_stats() { return synth.stats; }
