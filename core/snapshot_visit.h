// The walk over the machine that both releases' snapshots share.  A release
// names its record layout (field offsets as in snapshot_layout) and how its
// region words travel; snapshot_save_as and snapshot_load_as do the rest.
//
// A release's format F provides, besides the offsets:
//   template <class P> static void region(P& p);  // its region fields
//   static uint32_t pal_timing();                 // 1 while PAL timing runs
//   static void sanitise_region();                // held to the region's range
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/cpu68k.h"
#include "core/snapshot.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"
#include "z80/z80.h"

namespace snapshot_detail {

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
inline constexpr uint32_t z80_state_t::*z80_words[] = {
    &z80_state_t::pc, &z80_state_t::sp, &z80_state_t::af, &z80_state_t::bc, &z80_state_t::de,
    &z80_state_t::hl, &z80_state_t::ix, &z80_state_t::iy, &z80_state_t::af2, &z80_state_t::bc2,
    &z80_state_t::de2, &z80_state_t::hl2,
};

// Video memory, registers and control-port state, with the region words
// that sit beside them.  A load keeps the running VDP's pending-second-word
// flag.
template <class F, class P> void visit_vdp(P& p)
{
    vdp_state_t& vdp = vdp_state;
    p.bytes(F::vram, vdp.vram, sizeof vdp.vram);
    p.bytes(F::cram, vdp.cram, sizeof vdp.cram); // already high byte first
    p.bytes(F::vsram, vdp.vsram, sizeof vdp.vsram);
    p.bytes(F::vdp_regs, vdp.regs, sizeof vdp.regs);
    F::region(p);
    p.template saved_only<uint8_t>(F::ctrl_pending, vdp.ctrl_pending);
    p.template field<uint8_t>(F::code, vdp.code);
    p.template field<uint16_t>(F::ctrl_first, vdp.ctrl_first);
    p.template field<uint16_t>(F::ctrl_second, vdp.ctrl_second);
    p.template field<int32_t>(F::dma_bytes_left, vdp.dma_bytes_left);
    p.template field<uint16_t>(F::vdp_address, vdp.address);
}

template <class F, class P> void visit_cpu68k(P& p)
{
    cpu68k_regs_t& cpu = cpu68k_regs;
    p.bytes(F::work_ram, cpu68k_work_ram, CPU68K_WORK_RAM_SIZE);
    p.template field<uint32_t>(F::cpu68k + cpu_at::pc, cpu.pc);
    p.template field<uint32_t>(F::cpu68k + cpu_at::other_sp, cpu.other_sp);
    p.template field<uint32_t>(F::cpu68k + cpu_at::sr, cpu.sr);
    p.template field<uint16_t>(F::cpu68k + cpu_at::stopped, cpu.stopped);
    for (uint32_t i = 0; i < 16; ++i)
        p.template field<uint32_t>(F::cpu68k + cpu_at::regs + 4 * i, cpu.regs[i]);
    p.template field<uint16_t>(F::cpu68k + cpu_at::pending_level, cpu.pending_level);
}

// The Z80's RAM, bus lines and registers.  Its interrupt devices are written
// but not read back: they belong to the running program, as do the device
// entries and the acknowledge routine (0x44-0x87), which stay 0.
template <class F, class P> void visit_z80(P& p)
{
    p.bytes(F::z80_ram, cpuz80_ram, CPUZ80_RAM_SIZE);
    p.template field<uint8_t>(F::z80_running, cpuz80_bus.running);
    p.template field<uint8_t>(F::z80_reset_held, cpuz80_bus.reset_held);
    p.template field<uint32_t>(F::z80_bank, cpuz80_bus.bank_base);

    z80_state_t& z = z80_state;
    p.template field<uint32_t>(F::z80 + 0x00, z.prev_pc);
    for (uint32_t i = 0; i < std::size(z80_words); ++i)
        p.template field<uint32_t>(F::z80 + 0x04 + 4 * i, z.*z80_words[i]);
    p.template field<uint8_t>(F::z80 + 0x34, z.r);
    p.template field<uint8_t>(F::z80 + 0x35, z.r7);
    p.template field<uint8_t>(F::z80 + 0x36, z.iff1);
    p.template field<uint8_t>(F::z80 + 0x37, z.iff2);
    p.template field<uint8_t>(F::z80 + 0x38, z.halt);
    p.template field<uint8_t>(F::z80 + 0x39, z.im);
    p.template field<uint8_t>(F::z80 + 0x3A, z.i);
    p.template saved_only<uint8_t>(F::z80 + 0x3B, z.device_count);
    p.template saved_only<int8_t>(F::z80 + 0x3C, z.request_device);
    p.template saved_only<int8_t>(F::z80 + 0x3D, z.service_device);
    p.template field<uint8_t>(F::z80 + 0x3E, z.nmi_line);
    p.template field<uint8_t>(F::z80 + 0x3F, z.irq_line);
    for (uint32_t i = 0; i < 4; ++i)
        p.template saved_only<uint8_t>(F::z80 + 0x40 + i, z.device_state[i]);
    p.template field<int32_t>(F::z80 + 0x88, z.entry_cycles_owed);
    p.template field<uint32_t>(F::z80_after_ei, z80_after_ei);
}

// The sound chips travel as register values: the YM2612's 512-byte image and
// the PSG's eight saved registers.
template <class F, class P> void visit_sound(P& p)
{
    p.bytes(F::ym2612, p.ym2612_image, sizeof p.ym2612_image);
    for (uint32_t i = 0; i < 8; ++i)
        p.template field<uint32_t>(F::psg + 4 * i, psg_state.saved_registers[i]);
}

template <class F, class P> void visit_machine(P& p)
{
    visit_vdp<F>(p);
    visit_cpu68k<F>(p);
    visit_z80<F>(p);
    visit_sound<F>(p);
}

// A record may come from outside: after a load every field both releases
// share holds a value the machine can run with.
void sanitise_loaded();
// A record of the other timing: the frame restarts from its first line
// under the new timing (a line counter left past the end of the shorter
// frame would never meet it), and the sound chips on its master clock.
void retime_frame();

inline uint8_t flag(uint32_t value) { return value != 0; }

template <class F> int snapshot_save_as()
{
    static_assert(F::size <= SNAPSHOT_SIZE && F::psg + 32 == F::size);
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    pass<direction::save> p{machine_snapshot.bytes, {}};
    ym2612_save_registers(p.ym2612_image);
    psg_save_registers();
    visit_machine<F>(p);
    return 0;
}

template <class F> int snapshot_load_as()
{
    const uint32_t was_pal = F::pal_timing();
    pass<direction::load> p{machine_snapshot.bytes, {}};
    visit_machine<F>(p);
    sanitise_loaded();
    F::sanitise_region();
    if (F::pal_timing() != was_pal)
        retime_frame();
    // The sound chips are rebuilt by replaying their registers.
    ym2612_restore_registers(p.ym2612_image);
    psg_restore_registers();
    return 0;
}

} // namespace snapshot_detail
