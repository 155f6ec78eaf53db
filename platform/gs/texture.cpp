// Texturing in the GS stand-in, per primitive and per register write: a
// context's texture and the bytes it may read, and the colour table that
// TEX0 loads.
#include "platform/gs/deferred.h"
#include "platform/gs/texture.h"

namespace gs_internal {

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

uint64_t texture_end(const texture_t& t)
{
    const uint64_t columns = t.wms >= 2 ? std::max(t.tw, 1024u) : t.tw;
    const uint64_t rows = t.wmt >= 2 ? std::max(t.th, 1024u) : t.th;
    return t.base + ((rows - 1) * t.width + columns) * t.bpp / 8 + 1;
}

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

} // namespace gs_internal
