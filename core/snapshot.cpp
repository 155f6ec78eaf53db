// The machine snapshot, field by field in little-endian order.
#include "core/snapshot.h"

#include <algorithm>
#include <cstring>

#include "core/cpu68k.h"
#include "core/machine.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"
#include "z80/z80.h"

machine_snapshot_t machine_snapshot;

namespace {

namespace at = snapshot_layout;

// Extra Z80 cycles a record may carry over: a few instructions' worth.
constexpr int32_t z80_owed_cycles_max = 64;

// One walk over the machine serves both directions: a save pass copies each
// field into the record, a load pass copies it back.  Numbers are
// little-endian of the width the record gives them (Wire); memories are
// copied as they stand.
enum class direction { save, load };

template <direction D>
struct pass {
    uint8_t* base;
    // The YM2612's register image travels through here: the chip fills it
    // before a save and replays it after a load.
    uint8_t ym2612_image[512];

    template <class Wire, class T>
    void field(uint32_t offset, T& value)
    {
        if constexpr (D == direction::save) {
            const auto v = static_cast<uint32_t>(static_cast<Wire>(value));
            for (uint32_t i = 0; i < sizeof(Wire); ++i)
                base[offset + i] = static_cast<uint8_t>(v >> (8 * i));
        } else {
            uint32_t v = 0;
            for (uint32_t i = 0; i < sizeof(Wire); ++i)
                v |= uint32_t{base[offset + i]} << (8 * i);
            value = static_cast<T>(static_cast<Wire>(v));
        }
    }
    // Written by a save, left at the running value by a load.
    template <class Wire, class T>
    void saved_only(uint32_t offset, T& value)
    {
        if constexpr (D == direction::save)
            field<Wire>(offset, value);
    }
    void bytes(uint32_t offset, void* memory, uint32_t n)
    {
        if constexpr (D == direction::save)
            std::memcpy(base + offset, memory, n);
        else
            std::memcpy(memory, base + offset, n);
    }
};

// Offsets inside the 68000 block.
namespace cpu_at {
constexpr uint32_t pc = 0, other_sp = 4, sr = 8, stopped = 12, regs = 16, pending_level = 80;
}

// The Z80 register words, in the block's order from offset 0x04 (PC) to 0x30 (HL').
constexpr uint32_t z80_state_t::*z80_words[] = {
    &z80_state_t::pc, &z80_state_t::sp, &z80_state_t::af, &z80_state_t::bc, &z80_state_t::de,
    &z80_state_t::hl, &z80_state_t::ix, &z80_state_t::iy, &z80_state_t::af2, &z80_state_t::bc2,
    &z80_state_t::de2, &z80_state_t::hl2,
};

// Video memory, registers and control-port state, with the two region words
// that sit beside them.  A load keeps the running VDP's pending-second-word
// flag.
template <class P> void visit_vdp(P& p)
{
    vdp_state_t& vdp = vdp_state;
    p.bytes(at::vram, vdp.vram, sizeof vdp.vram);
    p.bytes(at::cram, vdp.cram, sizeof vdp.cram); // already high byte first
    p.bytes(at::vsram, vdp.vsram, sizeof vdp.vsram);
    p.bytes(at::vdp_regs, vdp.regs, sizeof vdp.regs);
    p.template field<uint8_t>(at::pal, machine_pal);
    p.template field<uint8_t>(at::overseas, machine_overseas);
    p.template saved_only<uint8_t>(at::ctrl_pending, vdp.ctrl_pending);
    p.template field<uint8_t>(at::code, vdp.code);
    p.template field<uint16_t>(at::ctrl_first, vdp.ctrl_first);
    p.template field<uint16_t>(at::ctrl_second, vdp.ctrl_second);
    p.template field<int32_t>(at::dma_bytes_left, vdp.dma_bytes_left);
    p.template field<uint16_t>(at::vdp_address, vdp.address);
}

template <class P> void visit_cpu68k(P& p)
{
    cpu68k_regs_t& cpu = cpu68k_regs;
    p.bytes(at::work_ram, cpu68k_work_ram, CPU68K_WORK_RAM_SIZE);
    p.template field<uint32_t>(at::cpu68k + cpu_at::pc, cpu.pc);
    p.template field<uint32_t>(at::cpu68k + cpu_at::other_sp, cpu.other_sp);
    p.template field<uint32_t>(at::cpu68k + cpu_at::sr, cpu.sr);
    p.template field<uint16_t>(at::cpu68k + cpu_at::stopped, cpu.stopped);
    for (uint32_t i = 0; i < 16; ++i)
        p.template field<uint32_t>(at::cpu68k + cpu_at::regs + 4 * i, cpu.regs[i]);
    p.template field<uint16_t>(at::cpu68k + cpu_at::pending_level, cpu.pending_level);
}

// The Z80's RAM, bus lines and registers.  Its interrupt devices are written
// but not read back: they belong to the running program, as do the device
// entries and the acknowledge routine (0x44-0x87), which stay 0.
template <class P> void visit_z80(P& p)
{
    p.bytes(at::z80_ram, cpuz80_ram, CPUZ80_RAM_SIZE);
    p.template field<uint8_t>(at::z80_running, cpuz80_bus.running);
    p.template field<uint8_t>(at::z80_reset_held, cpuz80_bus.reset_held);
    p.template field<uint32_t>(at::z80_bank, cpuz80_bus.bank_base);

    z80_state_t& z = z80_state;
    p.template field<uint32_t>(at::z80 + 0x00, z.prev_pc);
    for (uint32_t i = 0; i < std::size(z80_words); ++i)
        p.template field<uint32_t>(at::z80 + 0x04 + 4 * i, z.*z80_words[i]);
    p.template field<uint8_t>(at::z80 + 0x34, z.r);
    p.template field<uint8_t>(at::z80 + 0x35, z.r7);
    p.template field<uint8_t>(at::z80 + 0x36, z.iff1);
    p.template field<uint8_t>(at::z80 + 0x37, z.iff2);
    p.template field<uint8_t>(at::z80 + 0x38, z.halt);
    p.template field<uint8_t>(at::z80 + 0x39, z.im);
    p.template field<uint8_t>(at::z80 + 0x3A, z.i);
    p.template saved_only<uint8_t>(at::z80 + 0x3B, z.device_count);
    p.template saved_only<int8_t>(at::z80 + 0x3C, z.request_device);
    p.template saved_only<int8_t>(at::z80 + 0x3D, z.service_device);
    p.template field<uint8_t>(at::z80 + 0x3E, z.nmi_line);
    p.template field<uint8_t>(at::z80 + 0x3F, z.irq_line);
    for (uint32_t i = 0; i < 4; ++i)
        p.template saved_only<uint8_t>(at::z80 + 0x40 + i, z.device_state[i]);
    p.template field<int32_t>(at::z80 + 0x88, z.entry_cycles_owed);
    p.template field<uint32_t>(at::z80_after_ei, z80_after_ei);
}

// The sound chips travel as register values: the YM2612's 512-byte image and
// the PSG's eight saved registers.
template <class P> void visit_sound(P& p)
{
    p.bytes(at::ym2612, p.ym2612_image, sizeof p.ym2612_image);
    for (uint32_t i = 0; i < 8; ++i)
        p.template field<uint32_t>(at::psg + 4 * i, psg_state.saved[i]);
}

template <class P> void visit_machine(P& p)
{
    visit_vdp(p);
    visit_cpu68k(p);
    visit_z80(p);
    visit_sound(p);
}

uint8_t flag(uint32_t value) { return value != 0; }

// A record may come from outside: after a load every field holds a value the
// machine can run with.
void sanitise_loaded()
{
    vdp_state_t& vdp = vdp_state;
    vdp.code &= 0x3F;
    machine_pal = flag(machine_pal);
    machine_overseas = flag(machine_overseas);
    vdp.dma_bytes_left = std::max(vdp.dma_bytes_left, 0);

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
        psg_state.saved[i] &= i & 1 ? 0x0F : 0x3FF;
}

} // namespace

int snapshot_save()
{
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    pass<direction::save> p{machine_snapshot.bytes, {}};
    ym2612_save_registers(p.ym2612_image);
    psg_save_registers();
    visit_machine(p);
    return 0;
}

int snapshot_load()
{
    const uint32_t was_pal = machine_pal;
    pass<direction::load> p{machine_snapshot.bytes, {}};
    visit_machine(p);
    sanitise_loaded();
    if (machine_pal != was_pal) {
        // A record of the other region brings that region's frame timing,
        // and the frame starts again from its first line: a line counter
        // left past the end of the shorter frame would never meet it.
        vdp_setup_timing();
        sched_state.line = 0;
        vdp_reset_line_events();
        // The sound chips' clocks come from the master clock: they start
        // again on the new one, keeping the PSG registers just loaded.
        uint32_t psg_saved[8];
        std::memcpy(psg_saved, psg_state.saved, sizeof psg_saved);
        if (machine_modules.sound_reset() != 0)
            ui_emulation_error("sound failure");
        std::memcpy(psg_state.saved, psg_saved, sizeof psg_saved);
    }
    // The sound chips are rebuilt by replaying their registers.
    ym2612_restore_registers(p.ym2612_image);
    psg_restore_registers();
    return 0;
}
