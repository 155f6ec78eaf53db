// The second release's versioned files: the options file and saved states
// carry a format version, the options hold the region code and the screen
// offsets, and the machine snapshot keeps the region code in one byte.
#pragma once

#include <cstdint>

#include "core/snapshot.h"

// Byte 1 of the options file and of a saved state's header.  Options below
// this version are deleted; states below it are refused.
inline constexpr uint8_t CARD_FORMAT_VERSION_RELEASE2 = 10;

// The second release's machine snapshot: the first release's fields with the
// region code in place of the PAL byte and no overseas byte, so the
// pending-write byte and the access code lie one byte lower, the command
// words two and everything from the DMA count on four.
struct snapshot_layout_release2 {
    static constexpr uint32_t size = 0x22404; // 140292 bytes
    static constexpr uint32_t vram = 0x00000;
    static constexpr uint32_t cram = 0x10000;
    static constexpr uint32_t vsram = 0x10080;
    static constexpr uint32_t vdp_regs = 0x100D0;
    static constexpr uint32_t region_byte = 0x100E9; // the region code's low byte
    static constexpr uint32_t ctrl_pending = 0x100EA;
    static constexpr uint32_t code = 0x100EB;
    static constexpr uint32_t ctrl_first = 0x100EC;
    static constexpr uint32_t ctrl_second = 0x100EE;
    static constexpr uint32_t dma_bytes_left = 0x100F0;
    static constexpr uint32_t vdp_address = 0x100F4;
    static constexpr uint32_t work_ram = 0x100F6;
    static constexpr uint32_t cpu68k = 0x200F8;
    static constexpr uint32_t z80_ram = 0x2014C;
    static constexpr uint32_t z80_running = 0x2214C;
    static constexpr uint32_t z80_reset_held = 0x2214D;
    static constexpr uint32_t z80_bank = 0x22150;
    static constexpr uint32_t z80 = 0x22154;
    static constexpr uint32_t z80_after_ei = 0x221E0;
    static constexpr uint32_t ym2612 = 0x221E4;
    static constexpr uint32_t psg = 0x223E4;
};
