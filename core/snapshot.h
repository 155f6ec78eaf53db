// The machine snapshot: the whole emulated machine in one fixed record of
// little-endian fields (the same bytes on every host) - video memory and VDP
// port state, 68000 work RAM and registers, Z80 RAM, bus and registers, the
// YM2612's register image and the PSG's registers.  The cartridge image and
// its SRAM are not part of it.
//
// It serves the in-game quick-save slot and is the payload of saved-state
// files, so a record may come from outside: the load keeps every field it
// restores within the range the machine can run with.
#pragma once

#include <cstdint>

inline constexpr uint32_t SNAPSHOT_SIZE = 0x22408;

struct machine_snapshot_t {
    uint8_t bytes[SNAPSHOT_SIZE];
};
extern machine_snapshot_t machine_snapshot;

// Where each part of the machine sits in the record.
namespace snapshot_layout {
inline constexpr uint32_t vram = 0x00000;          // 65536 bytes, 68000 byte order
inline constexpr uint32_t cram = 0x10000;          // 64 words, high byte first
inline constexpr uint32_t vsram = 0x10080;         // 80 bytes
inline constexpr uint32_t vdp_regs = 0x100D0;      // 25 bytes
inline constexpr uint32_t pal = 0x100E9;
inline constexpr uint32_t overseas = 0x100EA;
inline constexpr uint32_t ctrl_pending = 0x100EB;
inline constexpr uint32_t code = 0x100EC;
inline constexpr uint32_t ctrl_first = 0x100EE;
inline constexpr uint32_t ctrl_second = 0x100F0;
inline constexpr uint32_t dma_bytes_left = 0x100F4;
inline constexpr uint32_t vdp_address = 0x100F8;
inline constexpr uint32_t work_ram = 0x100FA;      // 65536 bytes, 68000 byte order
inline constexpr uint32_t cpu68k = 0x200FC;        // 84 bytes
inline constexpr uint32_t z80_ram = 0x20150;       // 8192 bytes
inline constexpr uint32_t z80_running = 0x22150;
inline constexpr uint32_t z80_reset_held = 0x22151;
inline constexpr uint32_t z80_bank = 0x22154;
inline constexpr uint32_t z80 = 0x22158;           // 140 bytes
inline constexpr uint32_t z80_after_ei = 0x221E4;
inline constexpr uint32_t ym2612 = 0x221E8;        // 512 bytes: part I, then part II
inline constexpr uint32_t psg = 0x223E8;           // 8 words
} // namespace snapshot_layout

// Copies the machine into machine_snapshot; returns 0.
int snapshot_save();
// Copies machine_snapshot back into the machine (between frames); returns 0.
int snapshot_load();
