// The GS stand-in's own header, shared by the files of platform/gs/: the
// state record and the types it holds, the few helpers every file uses, and
// the functions that one file calls in another (those called per primitive,
// per transfer or per register write; what runs per pixel or per row is
// defined in the folder's other headers, so that the drawing code inlines it).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gs.h"
#include "platform/gs_regs.h"
#include "platform/host_pages.h"

namespace gs_internal {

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

// The one state record (defined in gs.cpp).
extern gs_state_t synth;

inline uint8_t* vram() { return synth.vram.get(); }
constexpr uint32_t MEMORY_MASK = GS_LOCAL_MEMORY_SIZE - 1;

constexpr uint32_t bits(uint64_t v, int lo, int count) { return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << count) - 1)); }

// Image transfers (transfer.cpp): TRXDIR starts one, HWREG and IMAGE data feed it.
void transfer_start();
void transfer_data(const uint8_t* data, uint32_t bytes);

// A vertex written to XYZ2, XYZF2, XYZ3 or XYZF3 (primitives.cpp): drawn
// when it completes a primitive and kick is set.
void vertex_kick(uint64_t xyz, bool kick, bool with_fog);

} // namespace gs_internal
