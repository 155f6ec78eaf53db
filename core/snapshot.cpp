// The machine snapshot, field by field in little-endian order.
#include "core/snapshot.h"

#include <algorithm>
#include <cstring>

#include "core/cpu68k.h"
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

// A cursor over the record: little-endian numbers of 1, 2 or 4 bytes.
struct record {
    uint8_t* base;

    template <class T>
    void put(uint32_t offset, T value) const
    {
        const auto v = static_cast<uint32_t>(value);
        for (uint32_t i = 0; i < sizeof(T); ++i)
            base[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    template <class T>
    T get(uint32_t offset) const
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < sizeof(T); ++i)
            v |= uint32_t{base[offset + i]} << (8 * i);
        return static_cast<T>(v);
    }
    void put_bytes(uint32_t offset, const void* source, uint32_t n) const { std::memcpy(base + offset, source, n); }
    void get_bytes(uint32_t offset, void* destination, uint32_t n) const { std::memcpy(destination, base + offset, n); }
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

uint8_t flag(uint8_t byte) { return byte != 0; }

void save_z80(const record& r)
{
    const z80_state_t& z = z80_state;
    r.put<uint32_t>(at::z80 + 0x00, z.prev_pc);
    for (uint32_t i = 0; i < std::size(z80_words); ++i)
        r.put<uint32_t>(at::z80 + 0x04 + 4 * i, z.*z80_words[i]);
    r.put<uint8_t>(at::z80 + 0x34, z.r);
    r.put<uint8_t>(at::z80 + 0x35, z.r7);
    r.put<uint8_t>(at::z80 + 0x36, z.iff1);
    r.put<uint8_t>(at::z80 + 0x37, z.iff2);
    r.put<uint8_t>(at::z80 + 0x38, z.halt);
    r.put<uint8_t>(at::z80 + 0x39, z.im);
    r.put<uint8_t>(at::z80 + 0x3A, z.i);
    r.put<uint8_t>(at::z80 + 0x3B, z.device_count);
    r.put<int8_t>(at::z80 + 0x3C, z.request_device);
    r.put<int8_t>(at::z80 + 0x3D, z.service_device);
    r.put<uint8_t>(at::z80 + 0x3E, z.nmi_line);
    r.put<uint8_t>(at::z80 + 0x3F, z.irq_line);
    for (uint32_t i = 0; i < 4; ++i)
        r.put<uint8_t>(at::z80 + 0x40 + i, z.device_state[i]);
    // 0x44-0x87: the device entries and the acknowledge routine refer to the
    // running program and are written as 0.
    r.put<int32_t>(at::z80 + 0x88, z.entry_cycles_owed);
    r.put<uint32_t>(at::z80_after_ei, z80_after_ei);
}

// Everything but the interrupt devices and the acknowledge routine, which
// keep the running core's values.
void load_z80(const record& r)
{
    z80_state_t& z = z80_state;
    const uint32_t prev_pc = r.get<uint32_t>(at::z80 + 0x00);
    z.prev_pc = prev_pc == 0xFFFFFFFFu ? prev_pc : prev_pc & 0xFFFF;
    for (uint32_t i = 0; i < std::size(z80_words); ++i)
        z.*z80_words[i] = r.get<uint32_t>(at::z80 + 0x04 + 4 * i) & 0xFFFF;
    z.r = r.get<uint8_t>(at::z80 + 0x34);
    z.r7 = r.get<uint8_t>(at::z80 + 0x35) & 0x80;
    z.iff1 = flag(r.get<uint8_t>(at::z80 + 0x36));
    z.iff2 = flag(r.get<uint8_t>(at::z80 + 0x37));
    z.halt = flag(r.get<uint8_t>(at::z80 + 0x38));
    z.im = std::min<uint8_t>(r.get<uint8_t>(at::z80 + 0x39), 2);
    z.i = r.get<uint8_t>(at::z80 + 0x3A);
    z.nmi_line = flag(r.get<uint8_t>(at::z80 + 0x3E));
    z.irq_line = flag(r.get<uint8_t>(at::z80 + 0x3F));
    z.entry_cycles_owed = std::clamp(r.get<int32_t>(at::z80 + 0x88), 0, z80_owed_cycles_max);
    z80_after_ei = r.get<uint32_t>(at::z80_after_ei) != 0;
}

} // namespace

int snapshot_save()
{
    const record r{machine_snapshot.bytes};
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    vdp_state_t& vdp = vdp_state;

    // 1-2: video memory, registers and port state.
    r.put_bytes(at::vram, vdp.vram, sizeof vdp.vram);
    r.put_bytes(at::cram, vdp.cram, sizeof vdp.cram); // already high byte first
    r.put_bytes(at::vsram, vdp.vsram, sizeof vdp.vsram);
    r.put_bytes(at::vdp_regs, vdp.regs, sizeof vdp.regs);
    r.put<uint8_t>(at::pal, machine_pal);
    r.put<uint8_t>(at::overseas, machine_overseas);
    r.put<uint8_t>(at::ctrl_pending, vdp.ctrl_pending);
    r.put<uint8_t>(at::code, vdp.code);
    r.put<uint16_t>(at::ctrl_first, vdp.ctrl_first);
    r.put<uint16_t>(at::ctrl_second, vdp.ctrl_second);
    r.put<int32_t>(at::dma_bytes_left, vdp.dma_bytes_left);
    r.put<uint16_t>(at::vdp_address, vdp.address);

    // 3-4: the 68000.
    r.put_bytes(at::work_ram, cpu68k_work_ram, CPU68K_WORK_RAM_SIZE);
    const cpu68k_regs_t& cpu = cpu68k_regs;
    r.put<uint32_t>(at::cpu68k + cpu_at::pc, cpu.pc);
    r.put<uint32_t>(at::cpu68k + cpu_at::other_sp, cpu.other_sp);
    r.put<uint32_t>(at::cpu68k + cpu_at::sr, cpu.sr);
    r.put<uint16_t>(at::cpu68k + cpu_at::stopped, cpu.stopped);
    for (uint32_t i = 0; i < 16; ++i)
        r.put<uint32_t>(at::cpu68k + cpu_at::regs + 4 * i, cpu.regs[i]);
    r.put<uint16_t>(at::cpu68k + cpu_at::pending_level, cpu.pending_level);

    // 5-6: the Z80.
    r.put_bytes(at::z80_ram, cpuz80_ram, CPUZ80_RAM_SIZE);
    r.put<uint8_t>(at::z80_running, cpuz80_bus.running);
    r.put<uint8_t>(at::z80_reset_held, cpuz80_bus.reset_held);
    r.put<uint32_t>(at::z80_bank, cpuz80_bus.bank_base);
    save_z80(r);

    // 7-8: sound.
    uint8_t image[512];
    ym2612_save_registers(image);
    r.put_bytes(at::ym2612, image, sizeof image);
    psg_save_registers();
    for (uint32_t i = 0; i < 8; ++i)
        r.put<uint32_t>(at::psg + 4 * i, psg_state.saved[i]);
    return 0;
}

int snapshot_load()
{
    const record r{machine_snapshot.bytes};
    vdp_state_t& vdp = vdp_state;

    // 1-2: video memory, port state, registers.  The running VDP keeps its
    // own pending-second-word flag.
    r.get_bytes(at::vram, vdp.vram, sizeof vdp.vram);
    r.get_bytes(at::cram, vdp.cram, sizeof vdp.cram);
    r.get_bytes(at::vsram, vdp.vsram, sizeof vdp.vsram);
    vdp.code = r.get<uint8_t>(at::code) & 0x3F;
    vdp.ctrl_first = r.get<uint16_t>(at::ctrl_first);
    const uint32_t was_pal = machine_pal;
    machine_pal = flag(r.get<uint8_t>(at::pal));
    machine_overseas = flag(r.get<uint8_t>(at::overseas));
    vdp.ctrl_second = r.get<uint16_t>(at::ctrl_second);
    vdp.dma_bytes_left = std::max(r.get<int32_t>(at::dma_bytes_left), 0);
    vdp.address = r.get<uint16_t>(at::vdp_address);
    r.get_bytes(at::vdp_regs, vdp.regs, sizeof vdp.regs);
    if (machine_pal != was_pal) {
        // A record of the other region brings that region's frame timing,
        // and the frame starts again from its first line: a line counter
        // left past the end of the shorter frame would never meet it.
        vdp_setup_timing();
        sched_state.line = 0;
        vdp_reset_line_events();
    }

    // 3: the 68000.
    r.get_bytes(at::work_ram, cpu68k_work_ram, CPU68K_WORK_RAM_SIZE);
    cpu68k_regs_t& cpu = cpu68k_regs;
    cpu.pc = r.get<uint32_t>(at::cpu68k + cpu_at::pc) & 0xFFFFFE;
    cpu.other_sp = r.get<uint32_t>(at::cpu68k + cpu_at::other_sp);
    cpu.sr = r.get<uint32_t>(at::cpu68k + cpu_at::sr) & 0xA71F;
    cpu.stopped = r.get<uint16_t>(at::cpu68k + cpu_at::stopped) != 0;
    for (uint32_t i = 0; i < 16; ++i)
        cpu.regs[i] = r.get<uint32_t>(at::cpu68k + cpu_at::regs + 4 * i);
    cpu.pending_level = std::min<uint16_t>(r.get<uint16_t>(at::cpu68k + cpu_at::pending_level), 7);

    // 4-5: the Z80.
    r.get_bytes(at::z80_ram, cpuz80_ram, CPUZ80_RAM_SIZE);
    cpuz80_bus.running = flag(r.get<uint8_t>(at::z80_running));
    cpuz80_bus.reset_held = flag(r.get<uint8_t>(at::z80_reset_held));
    cpuz80_bus.bank_base = r.get<uint32_t>(at::z80_bank) & 0xFF8000;
    load_z80(r);

    // 6-7: sound, by replaying the registers.
    uint8_t image[512];
    r.get_bytes(at::ym2612, image, sizeof image);
    ym2612_restore_registers(image);
    for (uint32_t i = 0; i < 8; ++i)
        psg_state.saved[i] = r.get<uint32_t>(at::psg + 4 * i) & (i & 1 ? 0x0F : 0x3FF);
    psg_restore_registers();
    return 0;
}
