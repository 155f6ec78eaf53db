// The fragment pipeline of the GS stand-in, per primitive: the drawing state
// read from the registers, the fast path chosen, and the fills it may touch
// settled or claimed.
#include "platform/gs/fragment.h"

namespace gs_internal {

// Picks the attribute word (PRIM when bit 0 of PRMODECONT is set, else PRMODE), decodes the chosen
// context's FRAME, ZBUF, TEST, SCISSOR and ALPHA registers into draw_t, then settles or claims the
// pending fills the primitive may touch.
draw_t draw_setup()
{
    const uint64_t attrs = bits(synth.prmodecont, 0, 1) ? synth.prim : synth.prmode;
    const gs_context_t& c = synth.ctx[bits(attrs, 9, 1)];
    draw_t d{};
    // FBP counts 8192-byte pages, e.g. 0x70 gives 0xE0000; FBW counts 64 pixels, and the floor of
    // 1 keeps the division by fwidth further down from being a division by zero.
    d.fbase = bits(c.frame, 0, 9) * 8192;
    d.fwidth = std::max(bits(c.frame, 16, 6) * 64, 1u);
    d.fformat = bits(c.frame, 24, 6);
    d.fbpp = format_bits(d.fformat);
    d.fbmsk = bits(c.frame, 32, 32);
    d.zbase = bits(c.zbuf, 0, 9) * 8192;
    // ZBUF holds only the low four bits of its format, so 0x30 is added to make the depth format
    // code.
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
        // Widening 16-bit CLUT entries depends on TEXA, so the table is rebuilt when it is stale
        // or TEXA has changed since the last build, and the generation counts each rebuild.
        if (synth.clut_stale || synth.clut_texa != synth.texa) {
            for (int i = 0; i < 256; ++i)
                synth.clut_rgba[i] = synth.clut_is16 ? widen16(synth.clut16[i], synth.texa) : synth.clut[i];
            synth.clut_texa = synth.texa;
            synth.clut_stale = false;
            ++synth.clut_generation;
        }
    }
    // Pixels up to the end of scissor row sy1, e.g. sy1 447 at width 640 gives 448 x 640 = 286720;
    // a negative sy1 counts as row 0.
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
    // Texel reads must see pending fills, so those in the texture's bytes are written first.
    if (d.tme)
        settle_range(d.tex.base, tex_end);
    if (d.fast) {
        const auto rows = static_cast<uint32_t>(rows_end / d.fwidth);
        const bool depth = d.rule != depth_rule::none && d.rule != depth_rule::never;
        const uint64_t frame_end = d.fbase + rows_end * 4, depth_end = d.zbase + rows_end * 2;
        auto overlap = [](uint64_t a, uint64_t a_end, uint64_t b, uint64_t b_end) { return a < b_end && b < a_end; };
        // When buffers or the texture share bytes, deferring could hide one buffer's fills from
        // the other's reads, so both ranges are settled and the fill pointers stay null.
        if ((depth && overlap(d.fbase, frame_end, d.zbase, depth_end)) || // the buffers share bytes
            (d.tme && (overlap(d.tex.base, tex_end, d.fbase, frame_end) ||
                       (depth && overlap(d.tex.base, tex_end, d.zbase, depth_end))))) {
            settle_range(std::min(d.fbase, d.zbase), std::max(frame_end, depth_end));
        } else {
            // Passing the frame surface as keep stops the depth claim from taking the slot just
            // claimed.
            d.frame_fills = claim(d.fbase, d.fwidth, 4, rows, nullptr);
            if (depth)
                d.depth_fills = claim(d.zbase, d.fwidth, 2, rows, d.frame_fills);
        }
    }
    return d;
}

} // namespace gs_internal
