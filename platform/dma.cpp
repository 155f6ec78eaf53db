/*
 * Models the EE DMA controller's registers as plain words in one static state: writes only store
 * values, and the transfers run later in dma_service. dma_write32 and dma_read32 send each address
 * through reg to a channel register or a common register, while D_STAT is handled apart for its
 * clear and toggle bits. dma_service first finishes any VIF1 transfer that reads the GS back, then
 * runs the GIF channel in normal mode with send or in chain mode with run_chain. It then clears
 * the channel's start bit and sets its status bit. dma_power_on returns everything to zero,
 * statistics included.
 */
#include "platform/dma.h"

#include "platform/ee_memory.h"
#include "platform/gs.h"
#include "platform/gs_regs.h"

namespace {

// Holds only the registers that reg maps; a channel's other offsets read 0 and ignore writes.
struct channel_t {
    uint32_t chcr, madr, qwc, tadr, asr0, asr1, sadr;
};

struct dma_state_t {
    channel_t gif, vif1;
    uint32_t d_ctrl, d_stat, d_pcr, d_sqwc, d_rbsr, d_rbor;
    dma_stats_t stats;
};
dma_state_t dma;

// The longest chain a transfer may follow before it counts as runaway.
constexpr uint32_t MAX_TAGS = 1u << 20;

// Sends qwc quadwords from an EE address to the GIF; false on a bad address.
bool send(uint32_t address, uint32_t qwc)
{
    if (qwc == 0)
        return true;
    // The low four bits are dropped because quadwords are 16-byte aligned; for example, address
    // 0x1008 sends from 0x1000.
    const uint8_t* data = ee_ptr(address & ~15u, qwc * 16);
    if (!data)
        return false;
    gs_gif_write(data, qwc);
    dma.stats.gif_qwords += qwc;
    return true;
}

// Follows the source chain from tadr, sending each tag's data and moving tadr as the tag's ID
// says. Returns true at END, REFE, a RET with an empty address stack or an IRQ stop. Returns false
// on a bad address, a third nested CALL or a chain of MAX_TAGS tags.
bool run_chain(channel_t& c)
{
    for (uint32_t n = 0; n < MAX_TAGS; ++n) {
        const uint8_t* tag = ee_ptr(c.tadr & ~15u, 16);
        if (!tag)
            return false;
        // The tag's first two words, little-endian: QWC is in bits 0-15 and the ID in bits 28-30,
        // and the second word holds the address.
        const uint32_t w0 = tag[0] | tag[1] << 8 | tag[2] << 16 | uint32_t{tag[3]} << 24;
        const uint32_t addr = tag[4] | tag[5] << 8 | tag[6] << 16 | uint32_t{tag[7]} << 24;
        const uint32_t qwc = w0 & 0xFFFF, id = (w0 >> 28) & 7;
        c.chcr = (c.chcr & 0xFFFF) | (w0 & 0xFFFF0000u); // the tag's upper half reads back
        const uint32_t after_tag = c.tadr + 16;
        switch (id) {
        case dmac::TAG_REFE:
            // REFE sends from the tag's address and ends, leaving tadr just past the tag.
            return send(addr, qwc) && (c.tadr = after_tag, true);
        case dmac::TAG_CNT:
            if (!send(after_tag, qwc)) return false;
            // CNT data follows the tag, and the next tag follows the data; for example, tadr 0x100
            // with qwc 2 moves to 0x130.
            c.tadr = after_tag + qwc * 16;
            break;
        case dmac::TAG_NEXT:
            if (!send(after_tag, qwc)) return false;
            c.tadr = addr;
            break;
        case dmac::TAG_REF: case dmac::TAG_REFS:
            if (!send(addr, qwc)) return false;
            c.tadr = after_tag;
            break;
        case dmac::TAG_CALL: {
            if (!send(after_tag, qwc)) return false;
            // CHCR bits 4-5 count the pushed return addresses; the first CALL pushes into ASR0 and
            // the second into ASR1.
            const uint32_t asp = (c.chcr >> 4) & 3;
            if (asp >= 2) return false;
            (asp == 0 ? c.asr0 : c.asr1) = after_tag + qwc * 16;
            c.chcr = (c.chcr & ~0x30u) | (asp + 1) << 4;
            c.tadr = addr;
            break;
        }
        case dmac::TAG_RET: {
            if (!send(after_tag, qwc)) return false;
            const uint32_t asp = (c.chcr >> 4) & 3;
            // A RET with nothing pushed ends the chain as END does.
            if (asp == 0) return true;
            // Pops the most recent push: at depth 2 it returns to ASR1, at depth 1 to ASR0.
            c.tadr = asp == 2 ? c.asr1 : c.asr0;
            c.chcr = (c.chcr & ~0x30u) | (asp - 1) << 4;
            break;
        }
        default: // END
            if (!send(after_tag, qwc)) return false;
            c.tadr = after_tag + qwc * 16;
            return true;
        }
        if (w0 & 0x80000000u && c.chcr & 0x80)
            return true; // IRQ bit with the tag interrupt enabled stops the chain
    }
    // A chain still running after MAX_TAGS tags counts as a runaway and fails.
    return false;
}

uint32_t* reg(uint32_t address)
{
    // The pages at 0x1000A000 and 0x10009000 map to the GIF and VIF1 channels, and within a page
    // the low byte picks the register.
    channel_t* c = (address & 0xFFFFF000u) == 0x1000A000 ? &dma.gif : (address & 0xFFFFF000u) == 0x10009000 ? &dma.vif1 : nullptr;
    if (c) {
        switch (address & 0xFF) {
        case 0x00: return &c->chcr;
        case 0x10: return &c->madr;
        case 0x20: return &c->qwc;
        case 0x30: return &c->tadr;
        case 0x40: return &c->asr0;
        case 0x50: return &c->asr1;
        case 0x80: return &c->sadr;
        default: return nullptr;
        }
    }
    // Any other address gives nullptr, so writes to it are dropped and reads return 0.
    switch (address) {
    case dmac::D_CTRL: return &dma.d_ctrl;
    case dmac::D_PCR: return &dma.d_pcr;
    case dmac::D_SQWC: return &dma.d_sqwc;
    case dmac::D_RBSR: return &dma.d_rbsr;
    case dmac::D_RBOR: return &dma.d_rbor;
    default: return nullptr;
    }
}

} // namespace

void dma_write32(uint32_t address, uint32_t value)
{
    // Example: with d_stat 0x00000006, writing 0x00040002 clears bit 1 and flips bit 18, which
    // gives 0x00040004.
    if (address == dmac::D_STAT) {
        // Status bits clear where 1 is written; mask bits toggle.
        dma.d_stat = (dma.d_stat & ~(value & 0xFFFF)) ^ (value & 0xFFFF0000u);
        return;
    }
    if (uint32_t* r = reg(address))
        *r = value;
}

uint32_t dma_read32(uint32_t address)
{
    if (address == dmac::D_STAT)
        return dma.d_stat;
    const uint32_t* r = reg(address);
    return r ? *r : 0;
}

// Tests only the start bits of the two modeled channels.
bool dma_pending() { return (dma.gif.chcr | dma.vif1.chcr) & dmac::CHCR_STR; }

namespace {

// VIF1 in the direction to memory, with the GS bus turned towards the host
// (BUSDIR): the rectangle of a local-to-host transfer.  Data towards the VIF
// is taken and dropped.
bool service_vif1()
{
    channel_t& c = dma.vif1;
    if (!(c.chcr & dmac::CHCR_STR))
        return false;
    // Data is read from the GS only for a transfer towards memory with BUSDIR bit 0 set: qwc × 16
    // bytes go into EE memory at madr, and madr then advances.
    if (!(c.chcr & dmac::CHCR_DIR_FROM_MEMORY) && (gs_priv_read64(gs::BUSDIR) & 1)) {
        uint8_t* out = ee_ptr(c.madr & ~15u, c.qwc * 16);
        if (out) {
            gs_download_read(out, c.qwc * 16);
            c.madr += c.qwc * 16;
        } else {
            ++dma.stats.errors;
            dma.d_stat |= 1u << 15;
        }
    }
    // Every started VIF1 transfer finishes here, whatever its direction or outcome, and qwc then
    // reads back 0.
    c.qwc = 0;
    c.chcr &= ~dmac::CHCR_STR;
    dma.d_stat |= 1u << 1; // channel 1 finished
    return true;
}

} // namespace

bool dma_service()
{
    const bool vif1 = service_vif1();
    channel_t& c = dma.gif;
    if (!(c.chcr & dmac::CHCR_STR))
        return vif1;
    bool ok;
    // CHCR mode bits 2-3 equal to 1 select chain mode; any other mode sends qwc quadwords from
    // madr.
    if (((c.chcr >> 2) & 3) == 1) {
        ok = run_chain(c);
    } else {
        ok = send(c.madr, c.qwc);
        c.madr += c.qwc * 16;
    }
    c.qwc = 0;
    c.chcr &= ~dmac::CHCR_STR;
    // Status bit 2 marks the finish, and a failure also sets bit 15; both stay set until a 1 is
    // written to them through D_STAT.
    dma.d_stat |= 1u << 2; // channel 2 finished
    if (ok)
        ++dma.stats.gif_transfers;
    else {
        ++dma.stats.errors;
        dma.d_stat |= 1u << 15; // bus error
    }
    // Returns true whenever a GIF transfer ran, so ee_wait_poll counts the poll as progress and
    // not as idle.
    return true;
}

// Value-initializes every register, channel and statistic to 0.
void dma_power_on() { dma = dma_state_t{}; }

const dma_stats_t& dma_stats() { return dma.stats; }
