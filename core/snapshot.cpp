// The machine snapshot: the parts both releases share.  Each release's
// snapshot_save and snapshot_load (release1/ and release2/snapshot.cpp) walk
// the machine in its own layout through core/snapshot_visit.h.
#include "core/snapshot.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "core/sched.h"
#include "core/snapshot_visit.h"
#include "frontend/frontend.h"

machine_snapshot_t machine_snapshot;

namespace snapshot_detail {

namespace {
// Extra Z80 cycles a record may carry over: a few instructions' worth.
constexpr int32_t z80_owed_cycles_max = 64;
} // namespace

void sanitise_loaded()
{
    vdp_state_t& vdp = vdp_state;
    vdp.code &= 0x3F;
    vdp.dma_bytes_left = std::max(vdp.dma_bytes_left, 0);
    vdp_line_forget_sprites();

    cpu68k_regs_t& cpu = cpu68k_regs;
    cpu.pc &= 0xFFFFFE;
    cpu.sr &= 0xA71F;
    cpu.stopped = flag(cpu.stopped);
    cpu.pending_level = std::min<uint16_t>(cpu.pending_level, 7);

    cpuz80_bus.running = flag(cpuz80_bus.running);
    cpuz80_bus.reset_held = flag(cpuz80_bus.reset_held);
    cpuz80_bus.bank_base &= 0xFF8000;

    z80_state_t& z = z80_state;
    if (z.prev_pc != 0xFFFFFFFFu)
        z.prev_pc &= 0xFFFF;
    for (const auto word : z80_words)
        z.*word &= 0xFFFF;
    z.r7 &= 0x80;
    z.iff1 = flag(z.iff1);
    z.iff2 = flag(z.iff2);
    z.halt = flag(z.halt);
    z.im = std::min<uint8_t>(z.im, 2);
    z.nmi_line = flag(z.nmi_line);
    z.irq_line = flag(z.irq_line);
    z.entry_cycles_owed = std::clamp(z.entry_cycles_owed, 0, z80_owed_cycles_max);
    z80_after_ei = flag(z80_after_ei);

    for (uint32_t i = 0; i < 8; ++i)
        psg_state.saved_registers[i] &= i & 1 ? 0x0F : 0x3FF;
}

void retime_frame()
{
    vdp_setup_timing();
    sched_state.line = 0;
    vdp_reset_line_events();
    // The sound chips' clocks come from the master clock: they start again
    // on the new one, keeping the PSG registers just loaded.
    uint32_t psg_saved[8];
    std::memcpy(psg_saved, psg_state.saved_registers, sizeof psg_saved);
    if (machine_modules.sound_reset() != 0)
        ui_emulation_error("sound failure");
    std::memcpy(psg_state.saved_registers, psg_saved, sizeof psg_saved);
}

} // namespace snapshot_detail
