// Image transfers of the GS stand-in: host to local memory (HWREG and IMAGE
// data), local memory to host, and local to local copies.
#include "platform/gs/deferred.h"

namespace gs_internal {

namespace {

// Settles the fills that may lie in a w x h rectangle at (x, y) of a buffer.
void settle_rect(uint32_t base, uint32_t width, uint32_t bpp, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (synth.pending_any && w && h)
        settle_range(base + (uint64_t{y} * width + x) * bpp / 8,
                     base + ((uint64_t{y} + h - 1) * width + x + w) * bpp / 8 + 1);
}

} // namespace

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

} // namespace gs_internal
