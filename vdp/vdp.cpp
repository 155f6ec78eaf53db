// The VDP's memories and registers, its control and data ports, and the three
// block transfers they start: the copy from 68000 memory, the VRAM fill and
// the VRAM-to-VRAM copy.
#include <cstring>

#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/log.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "vdp/render.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

vdp_state_t vdp_state;

namespace {

vdp_state_t& vdp = vdp_state;

uint32_t pc() { return cpu68k_regs.pc; }

void advance_address() { vdp.address = static_cast<uint16_t>(vdp.address + vdp_auto_increment()); }

// CRAM and VSRAM words live in 68000 byte order: the high byte first.
void store_be(void* at, uint16_t word)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    std::memcpy(at, bytes, 2);
}
uint16_t load_be(const void* at)
{
    uint8_t bytes[2];
    std::memcpy(bytes, at, 2);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// A word to VRAM: on an odd address it lands on the even one, bytes swapped.
void vram_store(uint32_t a, uint16_t word)
{
    vdp_line_note_vram_write(a);
    vdp.vram[a] = static_cast<uint8_t>(word >> 8);
    vdp.vram[a ^ 1] = static_cast<uint8_t>(word);
}

void cram_store(uint32_t a, uint16_t word)
{
    const uint32_t i = a & 0x7E;
    store_be(reinterpret_cast<uint8_t*>(vdp.cram) + i, word);
    vdp.cram_dirty[i / 2] = 1;
}

// VSRAM holds 40 words; the rest of its address range drops writes.
void vsram_store(uint32_t a, uint16_t word)
{
    const uint32_t i = a & 0x7E;
    if (i < sizeof vdp.vsram)
        store_be(vdp.vsram + i, word);
}

uint16_t vsram_load(uint32_t a)
{
    const uint32_t i = a & 0x7E;
    return i < sizeof vdp.vsram ? load_be(vdp.vsram + i) : 0;
}

// A data-port access while a setting awaits its second word completes it with
// the last second word, which can start a DMA like any other.
void complete_pending_setting()
{
    if (vdp.ctrl_pending == 0)
        return;
    log_detail("%08X [VDP] Unterminated ctrl setting %04X/%04X", pc(), vdp.ctrl_first, vdp.ctrl_second);
    vdp_ctrl_write(vdp.ctrl_second);
}

// One source word of a copy from 68000 memory.  Work RAM is reached through
// a 32K-word window; the cartridge image through a 64K-word block selected by
// register 23, and anything beyond the image reads 0.
uint16_t dma_source_word(uint32_t q)
{
    if (vdp_dma_from_work_ram())
        return load_be(cpu68k_work_ram + 2 * (q & 0x7FFF));
    const uint32_t offset = vdp_dma_source_block() * 0x20000u + 2 * (q & 0xFFFF);
    if (cart_image.data == nullptr || offset >= cart_image.length)
        return 0;
    // The image is followed by zero bytes, so an odd length still yields a
    // whole word.
    return load_be(cart_image.data + offset);
}

// The whole copy happens at once; the 68000 is then stalled for its duration.
template <typename Store> void dma_68k_copy(Store store, uint32_t bytes_per_word)
{
    const uint32_t length = vdp_dma_length();
    uint32_t q = vdp_dma_source();
    for (uint32_t n = 0; n < length; ++n) {
        store(vdp.address, dma_source_word(q));
        q = (q + 1) & 0xFFFF;
        advance_address();
    }
    vdp_set_dma_source(q);
    vdp_clear_dma_length();
    sched_dma_stall(static_cast<int32_t>(bytes_per_word * length));
}

// While DMA is busy every VRAM data word runs a fill.  Any other data word
// ends a fill that the control port armed as an empty fill would, so that it
// is counted down like one and no program waits on it for good.
void dma_after_data_write(uint16_t word)
{
    const bool armed = vdp.dma_fill_armed != 0;
    vdp.dma_fill_armed = 0;
    if (vdp.code == VDP_VRAM_WRITE)
        vdp_dma_fill(static_cast<uint8_t>(word >> 8));
    else if (armed)
        vdp.dma_bytes_left = 1;
}

} // namespace

int vdp_init()
{
    vdp_reset();
    return 0;
}

void vdp_reset()
{
    std::memset(vdp.regs, 0, sizeof vdp.regs);
    vdp_setup_timing();

    vdp.vblank = vdp.hblank = vdp.odd_frame = vdp.vint_pending = 0;
    vdp.collision = vdp.overflow = 0;
    vdp.ctrl_pending = 0;
    vdp.ctrl_first = vdp.ctrl_second = 0;
    vdp.address = 0;
    // No transfer survives a reset: an armed fill left behind would run on the
    // next game's first VRAM write.
    vdp.dma_bytes_left = 0;
    vdp.dma_busy = 0;
    vdp.dma_fill_armed = 0;
    vdp.code = 0;

    std::memset(vdp.cram, 0, sizeof vdp.cram);
    std::memset(vdp.vsram, 0, sizeof vdp.vsram);
    std::memset(vdp.vram, 0, sizeof vdp.vram);
    vdp_line_forget_sprites();

    // A grey ramp: colour i has blue = green = red = i & 7.
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t v = (i & 7) * 2;
        store_be(&vdp.cram[i], static_cast<uint16_t>(v << 8 | v << 4 | v));
        vdp.cram_dirty[i] = 1;
    }

    vdp_reset_line_events();
    log_info("VDP: totlines = %d (%s)", vdp_timing.lines_per_frame, vdp_timing.fps == 50 ? "PAL" : "NTSC");
}

void vdp_ctrl_write(uint16_t word)
{
    if (vdp.ctrl_pending == 0) {
        if ((word & 0xE000) == 0x8000) {
            const uint32_t r = (word >> 8) & 0x1F;
            if (r >= sizeof vdp.regs) {
                log_detail("%08X [VDP] Invalid register (%d)", pc(), r);
                return;
            }
            vdp_set_register(r, static_cast<uint8_t>(word));
            vdp.code = 0;
            return;
        }
        vdp.ctrl_first = word;
        vdp.ctrl_pending = 1;
        return;
    }

    vdp.ctrl_second = word;
    vdp.address = static_cast<uint16_t>((vdp.ctrl_first & 0x3FFF) | (word << 14));
    vdp.code = (vdp.ctrl_first >> 14) | ((word >> 2) & 0x0C);
    vdp.ctrl_pending = 0;
    if ((word & 0x80) == 0 || !vdp_dma_enabled())
        return;

    vdp.dma_busy = 1;
    vdp.dma_fill_armed = 0;
    switch (vdp_dma_type()) {
    case VDP_DMA_TYPE_FILL: // armed until the next data write
        vdp.dma_fill_armed = 1;
        return;
    case VDP_DMA_TYPE_VRAM_COPY: // counted down by the scheduler
        vdp_dma_vram_copy();
        return;
    default: // a copy from 68000 memory, done at once
        switch (vdp.code) {
        case VDP_VRAM_WRITE: vdp_dma_68k(VDP_DMA_VRAM); break;
        case VDP_CRAM_WRITE: vdp_dma_68k(VDP_DMA_CRAM); break;
        case VDP_VSRAM_WRITE: vdp_dma_68k(VDP_DMA_VSRAM); break;
        default: log_detail("%08X [VDP] start of type %d to address %X", pc(), vdp.code, vdp.address); break;
        }
        vdp.dma_busy = 0;
        return;
    }
}

void vdp_data_write(uint16_t word)
{
    complete_pending_setting();

    switch (vdp.code) {
    case VDP_VRAM_WRITE: vram_store(vdp.address, word); break;
    case VDP_CRAM_WRITE: cram_store(vdp.address, word); break;
    case VDP_VSRAM_WRITE: vsram_store(vdp.address, word); break;
    default:
        log_detail("%08X [VDP] Bad word store to %08X of type %d data = %04X", pc(), vdp.address, vdp.code, word);
        break;
    }
    advance_address();

    if (vdp.dma_busy)
        dma_after_data_write(word);
}

uint16_t vdp_data_read()
{
    complete_pending_setting();

    uint16_t value = 0;
    switch (vdp.code) {
    case VDP_VRAM_READ: value = load_be(vdp.vram + (vdp.address & 0xFFFE)); break;
    case VDP_CRAM_READ: value = load_be(reinterpret_cast<const uint8_t*>(vdp.cram) + (vdp.address & 0x7E)); break;
    case VDP_VSRAM_READ: value = vsram_load(vdp.address); break;
    default: log_detail("%08X [VDP] Bad word fetch of %08X of type %d", pc(), vdp.address, vdp.code); break;
    }
    advance_address();
    return value;
}

void vdp_dma_68k(int target)
{
    switch (target) {
    case VDP_DMA_VRAM: dma_68k_copy([](uint32_t a, uint16_t w) { vram_store(a, w); }, 2); break;
    case VDP_DMA_CRAM: dma_68k_copy([](uint32_t a, uint16_t w) { cram_store(a, w); }, 1); break;
    case VDP_DMA_VSRAM: dma_68k_copy([](uint32_t a, uint16_t w) { vsram_store(a, w); }, 1); break;
    default: break;
    }
}

void vdp_dma_vram_copy()
{
    uint32_t length = vdp_dma_length();
    if (length == 0) {
        log_detail("%08X [VDP] Warning - length of 0 used in vram copy", pc());
        length = 0x10000;
    }
    // Byte by byte, in order: overlapping ranges repeat bytes already copied.
    uint32_t s = vdp_dma_source();
    for (uint32_t n = 0; n < length; ++n) {
        vdp.vram[vdp.address] = vdp.vram[s];
        vdp_line_note_vram_write(vdp.address);
        s = (s + 1) & 0xFFFF;
        advance_address();
    }
    vdp_set_dma_source(s);
    vdp.dma_bytes_left = static_cast<int32_t>(2 * length);
    vdp_clear_dma_length();
}

void vdp_dma_fill(uint8_t byte)
{
    const uint32_t increment = vdp_auto_increment();
    if (increment != 1 && increment != 2 && increment != 4)
        log_detail("VDP fill used with strange increment %d", increment);
    const uint32_t length = vdp_dma_length();
    for (uint32_t n = 0; n < length; ++n) {
        vdp.vram[vdp.address ^ 1] = byte;
        vdp_line_note_vram_write(vdp.address ^ 1u);
        advance_address();
    }
    vdp.dma_bytes_left = static_cast<int32_t>(length + 1);
    vdp_clear_dma_length();
}

uint32_t vdp_dma_rate()
{
    const bool h40 = vdp_h40();
    const bool active = vdp_display_enabled() && vdp.vblank == 0;
    return active ? (h40 ? 18 : 16) : (h40 ? 205 : 167);
}
