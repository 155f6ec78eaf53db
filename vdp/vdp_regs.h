// Named fields of the VDP registers.  Everything that reads what a register
// means reads it here; copying the register file whole (the snapshot, reset)
// stays on vdp_state.regs.  Each accessor is one load and a mask, so the
// renderers' per-line set-up costs what the bare reads did.
//
// Registers 6, 8, 9, 14 and 24 are stored and never read.
#pragma once

#include <cstdint>

#include "vdp/vdp.h"

namespace vdp_regs_detail {
inline uint32_t reg(uint32_t r) { return vdp_state.regs[r]; }
inline bool bit(uint32_t r, uint32_t b) { return vdp_state.regs[r] & (1u << b); }
} // namespace vdp_regs_detail

// The whole byte of register r, as the control port stores it.
inline void vdp_set_register(uint32_t r, uint8_t value) { vdp_state.regs[r] = value; }

// Register 0: mode set 1.
inline bool vdp_hint_enabled() { return vdp_regs_detail::bit(0, 4); }

// Register 1: mode set 2.
inline bool vdp_v30() { return vdp_regs_detail::bit(1, 3); }            // 30 cell rows (240 lines)
inline bool vdp_dma_enabled() { return vdp_regs_detail::bit(1, 4); }
inline bool vdp_vint_enabled() { return vdp_regs_detail::bit(1, 5); }
inline bool vdp_display_enabled() { return vdp_regs_detail::bit(1, 6); }

// Registers 2-5: table bases as VRAM byte addresses.  The plain forms keep
// only the bits the console decodes; the unmasked forms take every bit of
// the register (the line renderer's reading, see there) and can point past
// 64 KB, so their users wrap VRAM addresses.
inline uint32_t vdp_plane_a_base() { return (vdp_regs_detail::reg(2) & 0x38) << 10; }
inline uint32_t vdp_plane_a_base_unmasked() { return vdp_regs_detail::reg(2) << 10; }
inline uint32_t vdp_window_base() { return (vdp_regs_detail::reg(3) & 0x3E) << 10; }
inline uint32_t vdp_window_base_unmasked() { return vdp_regs_detail::reg(3) << 10; }
inline uint32_t vdp_plane_b_base() { return (vdp_regs_detail::reg(4) & 0x07) << 13; }
inline uint32_t vdp_plane_b_base_unmasked() { return vdp_regs_detail::reg(4) << 13; }
inline uint32_t vdp_sprite_base() { return (vdp_regs_detail::reg(5) & 0x7F) << 9; }
inline uint32_t vdp_sprite_base_unmasked() { return vdp_regs_detail::reg(5) << 9; }

// Register 7: the backdrop colour index (palette line x 16 + colour).
inline uint32_t vdp_backdrop() { return vdp_regs_detail::reg(7) & 0x3F; }

// Register 10: the horizontal interrupt counter's reload value.
inline uint32_t vdp_hint_reload() { return vdp_regs_detail::reg(10); }

// Register 11: mode set 3.  Horizontal scroll mode 0 whole screen, 1 first
// eight lines (read as 0 here), 2 per cell row, 3 per line; vertical scroll
// per 2-cell column when set.
inline uint32_t vdp_hscroll_mode() { return vdp_regs_detail::reg(11) & 3; }
inline bool vdp_column_vscroll() { return vdp_regs_detail::bit(11, 2); }

// Register 12: mode set 4.  Interlace mode 0 off, 1 interlace, 2 (not a
// console mode), 3 double resolution.
inline bool vdp_h40() { return vdp_regs_detail::bit(12, 0); }            // 40 cells, 320 pixels
inline uint32_t vdp_interlace_mode() { return vdp_regs_detail::reg(12) >> 1 & 3; }
inline bool vdp_shadow_highlight() { return vdp_regs_detail::bit(12, 3); }

// Register 13: the horizontal scroll table's VRAM address.
inline uint32_t vdp_hscroll_base() { return (vdp_regs_detail::reg(13) & 0x3F) << 10; }

// Register 15: added to the data-port address after every word.
inline uint32_t vdp_auto_increment() { return vdp_regs_detail::reg(15); }

// Register 16: plane size codes, 0 = 32 cells, 1 = 64, 3 = 128.  Code 2 is
// not a size the console offers; each renderer keeps its own reading of it.
inline uint32_t vdp_plane_width_code() { return vdp_regs_detail::reg(16) & 3; }
inline uint32_t vdp_plane_height_code() { return vdp_regs_detail::reg(16) >> 4 & 3; }

// Register 17: the window's columns are right of the boundary when set, left
// otherwise; the boundary is in units of 2 cells.
inline bool vdp_window_right() { return vdp_regs_detail::bit(17, 7); }
inline uint32_t vdp_window_h() { return vdp_regs_detail::reg(17) & 0x1F; }
// Register 18: the window's rows are from the boundary down when set, above
// it otherwise; the boundary is in cell rows.
inline bool vdp_window_bottom() { return vdp_regs_detail::bit(18, 7); }
inline uint32_t vdp_window_v() { return vdp_regs_detail::reg(18) & 0x1F; }
// The whole bytes of registers 17 and 18, for the cell renderer's test of a
// window that covers the screen, which compares whole register values.
inline uint32_t vdp_window_h_register() { return vdp_regs_detail::reg(17); }
inline uint32_t vdp_window_v_register() { return vdp_regs_detail::reg(18); }

// Registers 19/20: the DMA length (words for a 68000 copy, steps for a fill
// or VRAM copy).  A transfer leaves it at 0.
inline uint32_t vdp_dma_length() { return vdp_regs_detail::reg(19) | vdp_regs_detail::reg(20) << 8; }
inline void vdp_clear_dma_length() { vdp_state.regs[19] = vdp_state.regs[20] = 0; }

// Registers 21/22: the DMA source, a word index for a 68000 copy, a VRAM
// byte address for a VRAM copy.  A transfer leaves it past what it read.
inline uint32_t vdp_dma_source() { return vdp_regs_detail::reg(21) | vdp_regs_detail::reg(22) << 8; }
inline void vdp_set_dma_source(uint32_t source)
{
    vdp_state.regs[21] = static_cast<uint8_t>(source);
    vdp_state.regs[22] = static_cast<uint8_t>(source >> 8);
}

// Register 23: the DMA type (0 or 1 copy from 68000 memory, 2 fill, 3 VRAM
// copy).  For a 68000 copy bit 6 selects work RAM, and otherwise the whole
// byte selects the 128 KB block of the cartridge image.
constexpr uint32_t VDP_DMA_TYPE_FILL = 2;
constexpr uint32_t VDP_DMA_TYPE_VRAM_COPY = 3;
inline uint32_t vdp_dma_type() { return vdp_regs_detail::reg(23) >> 6; }
inline bool vdp_dma_from_work_ram() { return vdp_regs_detail::bit(23, 6); }
inline uint32_t vdp_dma_source_block() { return vdp_regs_detail::reg(23); }
