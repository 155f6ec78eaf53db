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

//
// The two releases lay the record out alike but for the region: the first
// keeps a PAL byte and an overseas byte (snapshot_layout, SNAPSHOT_SIZE
// bytes), the second one region-code byte, every later field moving up
// (snapshot_layout_release2 in release2/card_files.h, 4 bytes shorter).  The
// record has room for the longer; bytes past a layout's size stay zero.
inline constexpr uint32_t SNAPSHOT_SIZE = 0x22408;

struct machine_snapshot_t {
    uint8_t bytes[SNAPSHOT_SIZE];
};
extern machine_snapshot_t machine_snapshot;

// Where each part of the machine sits in the first release's record.
struct snapshot_layout {
    static constexpr uint32_t size = SNAPSHOT_SIZE;
    static constexpr uint32_t vram = 0x00000;          // 65536 bytes, 68000 byte order
    static constexpr uint32_t cram = 0x10000;          // 64 words, high byte first
    static constexpr uint32_t vsram = 0x10080;         // 80 bytes
    static constexpr uint32_t vdp_regs = 0x100D0;      // 25 bytes
    static constexpr uint32_t pal = 0x100E9;
    static constexpr uint32_t overseas = 0x100EA;
    static constexpr uint32_t ctrl_pending = 0x100EB;
    static constexpr uint32_t code = 0x100EC;
    static constexpr uint32_t ctrl_first = 0x100EE;
    static constexpr uint32_t ctrl_second = 0x100F0;
    static constexpr uint32_t dma_bytes_left = 0x100F4;
    static constexpr uint32_t vdp_address = 0x100F8;
    static constexpr uint32_t work_ram = 0x100FA;      // 65536 bytes, 68000 byte order
    static constexpr uint32_t cpu68k = 0x200FC;        // 84 bytes
    static constexpr uint32_t z80_ram = 0x20150;       // 8192 bytes
    static constexpr uint32_t z80_running = 0x22150;
    static constexpr uint32_t z80_reset_held = 0x22151;
    static constexpr uint32_t z80_bank = 0x22154;
    static constexpr uint32_t z80 = 0x22158;           // 140 bytes
    static constexpr uint32_t z80_after_ei = 0x221E4;
    static constexpr uint32_t ym2612 = 0x221E8;        // 512 bytes: part I, then part II
    static constexpr uint32_t psg = 0x223E8;           // 8 words
};

// Copies the machine into machine_snapshot; returns 0.
int snapshot_save();
// Copies machine_snapshot back into the machine (between frames); returns 0.
int snapshot_load();
