// The GS stand-in's registers and GIF: the state record, general register
// writes, the GIF's tag unpacking (PACKED, REGLIST, IMAGE), the privileged
// registers and the public gs_* functions.
#include "platform/gs/deferred.h"
#include "platform/gs/texture.h"

namespace gs_internal {

// The one state record every file here reads and writes; gs_power_on rebuilds it whole.
gs_state_t synth;

namespace {

// Unknown register numbers are ignored. The _1/_2 pairs pick ctx[0] or ctx[1] by their distance
// from the _1 register.
void write_register(uint32_t reg, uint64_t value)
{
    switch (reg) {
    // A new PRIM empties the vertex queue, so a strip or fan never reuses vertices queued under
    // the previous primitive.
    case gs::PRIM: synth.prim = value; synth.queued = 0; break;
    case gs::RGBAQ: synth.rgbaq = value; break;
    case gs::ST: synth.st = value; break;
    case gs::UV: synth.uv = value; break;
    // Only the XYZ2 forms pass kick = true and may draw. The XYZ3 forms queue a vertex without
    // drawing.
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
    // The direction is stored before transfer_start runs, so the transfer sees the new value.
    case gs::TRXDIR: synth.trxdir = value; transfer_start(); break;
    case gs::HWREG: {
        uint8_t bytes[8];
        // The value's eight bytes go to the transfer in host memory order.
        std::memcpy(bytes, &value, 8);
        transfer_data(bytes, 8);
        break;
    }
    // SIGNAL sets CSR bit 0 and FINISH sets bit 1. Both stay set until a CSR write with a 1 in
    // that bit clears them.
    case gs::SIGNAL: synth.signal = value; synth.csr |= 1; break;
    case gs::FINISH: synth.csr |= 2; break;
    case gs::LABEL: synth.label = value; break;
    default: break;
    }
}

// One PACKED-mode quadword for a register descriptor.
void write_packed(uint32_t desc, uint64_t lo, uint64_t hi)
{
    // PRIM keeps only its low 11 bits. A+D descriptors go to write_register unmasked.
    switch (desc) {
    case gs::PRIM: write_register(gs::PRIM, lo & 0x7FF); break;
    case gs::RGBAQ: {
        const uint64_t r = lo & 0xFF, g = (lo >> 32) & 0xFF, b = hi & 0xFF, a = (hi >> 32) & 0xFF;
        // R, G, B and A come from the low byte of each 32-bit lane. Q, in the upper half, is left
        // as it was. Example: lo 0x00000020_00000010 and hi 0x00000080_00000040 give low word
        // 0x80402010.
        synth.rgbaq = r | g << 8 | b << 16 | a << 24 | (synth.rgbaq & 0xFFFFFFFF00000000ull);
        break;
    }
    case gs::ST: synth.st = lo; break;
    // U comes from lo bits 0-13 and V from lo bits 32-45. They land at uv bits 0-13 and 16-29.
    case gs::UV: synth.uv = (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16; break;
    case gs::XYZF2: {
        // Z (hi bits 4-27) goes to bits 32-55 and F (hi bits 36-43) to bits 56-63. Bit 47 of the
        // high half turns the write into its no-draw XYZF3 form.
        const uint64_t v = (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | ((hi >> 4) & 0xFFFFFF) << 32 | ((hi >> 36) & 0xFF) << 56;
        write_register((hi >> 47) & 1 ? gs::XYZF3 : gs::XYZF2, v);
        break;
    }
    case gs::XYZ2: {
        // Here Z is the whole low 32 bits of the high half.
        const uint64_t v = (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | (hi & 0xFFFFFFFF) << 32;
        write_register((hi >> 47) & 1 ? gs::XYZ3 : gs::XYZ2, v);
        break;
    }
    // Only F is taken; every other bit of fog becomes zero.
    case gs::FOG: synth.fog = ((hi >> 36) & 0xFF) << 56; break;
    // The register number is the high half's low byte and the value is the whole low half.
    case gs::AD: write_register(static_cast<uint32_t>(hi & 0xFF), lo); break;
    case gs::NOP: break;
    default: write_register(desc, lo); break;
    }
}

// With no tag active, the quadword is read as a tag. Otherwise it is data for the active tag.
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
        // NREG 0 stands for 16 descriptors.
        if (g.nreg == 0)
            g.nreg = 16;
        g.regs = hi;
        g.reg_index = 0;
        // PRE is honoured only for PACKED tags.
        if (g.pre && g.flg == gs::GIF_PACKED)
            write_register(gs::PRIM, g.prim);
        // A tag with NLOOP 0 carries no data, so the next quadword is read as another tag.
        g.active = g.nloop != 0;
        return;
    }
    // Descriptor nibbles are taken in order. After nreg of them one loop ends, and the tag ends
    // when nloop reaches zero. Example: nloop 2 and nreg 3 make six PACKED quadwords.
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
            // NOP and A+D descriptors write nothing in REGLIST mode.
            if (desc != gs::NOP && desc != gs::AD)
                write_register(desc, value);
        };
        write(next_reg(), lo);
        // The first write may have ended the tag. Checking active again is what drops the unused
        // high half.
        if (g.active)
            write(next_reg(), hi);
        break;
    }
    // Active IMAGE tags never reach here, because gs_gif_write sends them to gif_image.
    default: break; // IMAGE: see gif_image
    }
}

// An IMAGE tag's quadwords (and those of the disabled mode 3, treated alike),
// as many as are there, go to the transfer at once; returns how many it took.
uint32_t gif_image(const uint8_t* q, uint32_t count)
{
    gif_state_t& g = synth.gif;
    // NLOOP counts quadwords here. Example: with 10 quadwords given and nloop 4, four are taken
    // and the rest go back to the caller's loop.
    const uint32_t n = std::min(count, g.nloop);
    transfer_data(q, 16 * n);
    synth.stats.transfer_qwords += n;
    g.nloop -= n;
    g.active = g.nloop != 0;
    return n;
}

} // namespace

} // namespace gs_internal

using namespace gs_internal;

void gs_gif_write(const uint8_t* quadwords, uint32_t count)
{
    // gif_image returns at least 1, because an active tag has nloop above zero and count - i is
    // above zero. The loop therefore always advances.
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
        // Memory and the register values survive a reset. Only the GIF, the transfer and the
        // vertex queue are cleared.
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

// Addresses not listed read as 0.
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
    // download_read counts bytes already handed out. Example: with 10 bytes left and 16 asked for,
    // it copies 10, zeroes 6 and returns 10.
    const uint32_t available = static_cast<uint32_t>(synth.download.size()) - synth.download_read;
    const uint32_t n = std::min(bytes, available);
    std::memcpy(out, synth.download.data() + synth.download_read, n);
    std::memset(out + n, 0, bytes - n);
    synth.download_read += n;
    return n;
}

uint32_t gs_gif_stat()
{
    // Bit 9 is set while a tag is active, and bit 12 mirrors BUSDIR bit 0.
    return uint32_t{synth.gif.active} << 9 | static_cast<uint32_t>(synth.busdir & 1) << 12;
}

gs_picture gs_read_buffer(uint32_t address, uint32_t buffer_width, uint32_t format,
                          uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    settle_all();
    gs_picture p{width, height, std::vector<uint32_t>(size_t{width} * height)};
    const uint32_t bpp = format_bits(format);
    // Formats with both bits 4 and 5 set are read as raw depth values, without colour expansion.
    const bool depth = (format & 0x30) == 0x30;
    // A buffer width of 0 is read as 1.
    const uint32_t stride = std::max(buffer_width, 1u);
    // The end is checked in 64 bits. Rectangles that are unaligned, wrap or are not 32-bit take
    // the per-pixel load path, whose addresses wrap at the end of memory.
    if (bpp == 32 && (address & 3) == 0 && uint64_t{address} + (uint64_t{y + height} * stride + x + width) * 4 <= GS_LOCAL_MEMORY_SIZE) {
        // Whole rows of 32-bit words, as stored.
        for (uint32_t j = 0; j < height; ++j)
            std::memcpy(&p.pixels[size_t{j} * width], vram() + address + (uint64_t{y + j} * stride + x) * 4, size_t{width} * 4);
        return p;
    }
    for (uint32_t j = 0; j < height; ++j)
        for (uint32_t i = 0; i < width; ++i) {
            uint32_t v = load(address, stride, bpp, x + i, y + j);
            // 16-bit colours are widened with alpha 0, then bit 15 sets 0x80 in the alpha byte.
            // Indices become opaque greys; 4-bit index 0xA becomes 170, giving 0xFFAAAAAA.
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
    // Both magnifications and sizes are stored minus one. Example: width field 2559 and MAGH 3
    // give 2560 / 4 = 640.
    const uint32_t magh = bits(synth.display1, 23, 4) + 1, magv = bits(synth.display1, 27, 2) + 1;
    const uint32_t width = std::max((bits(synth.display1, 32, 12) + 1) / magh, 1u);
    const uint32_t height = std::max((bits(synth.display1, 44, 11) + 1) / magv, 1u);
    const uint32_t bg = static_cast<uint32_t>(synth.bgcolor & 0xFFFFFF);
    // With PMODE bit 0 clear, the picture is the background colour alone, made opaque.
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
        // Without fixed alpha, the pixel's alpha is doubled and capped, so 0x40 becomes 128 and
        // 0x80 becomes 255.
        const uint32_t a = fixed_alpha ? alp : std::min((c >> 24) * 2, 255u);
        uint32_t mixed = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            const uint32_t cv = (c >> (8 * k)) & 0xFF, bv = (bg >> (8 * k)) & 0xFF;
            // Example: channel 200 over background 0 at a = 128 gives 200 × 128 / 255 = 100.
            mixed |= ((cv * a + bv * (255 - a)) / 255) << (8 * k);
        }
        c = mixed;
    }
    return out;
}

void gs_power_on()
{
    // The default-built record also rebuilds vram through host_pages_zeroed, along with every
    // register, queue and counter.
    synth = gs_state_t{};
}

// The reference stays valid across gs_power_on, which overwrites the record in place.
const gs_stats_t& gs_stats() { return synth.stats; }
