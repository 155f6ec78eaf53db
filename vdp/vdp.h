// The video display processor: state, ports, DMA, timing and renderers.
#pragma once

#include <cstdint>

struct vdp_state_t {
    uint16_t cram[64];      // 68000 byte order
    uint8_t cram_dirty[64];
    uint8_t regs[25];
    uint8_t vsram[80];
    uint8_t vram[65536];    // 68000 byte order
    uint8_t ctrl_pending;
    uint16_t ctrl_first;
    uint16_t ctrl_second;
    uint16_t address;
    uint32_t code;
    uint8_t dma_busy;
    // A fill requested by the control port that no data word has met yet.
    // Run-time state like dma_busy: snapshots leave it out.
    uint8_t dma_fill_armed;
    int32_t dma_bytes_left;
    uint8_t vblank;
    uint8_t hblank;
    uint8_t vint_pending;
    uint8_t odd_frame;
    uint32_t collision;
    uint32_t overflow;
    uint32_t hint_counter;
};
extern vdp_state_t vdp_state;

struct vdp_timing_t {
    uint32_t master_clock;
    uint32_t clock_68k;
    uint32_t fps;
    uint32_t lines_per_frame;
    uint32_t first_visible_line;
    uint32_t visible_lines;
    uint32_t first_vblank_line;
    uint32_t cycles_per_line;
};
extern vdp_timing_t vdp_timing;

// Absolute 68000 clock times of the five events of the current line.
extern uint32_t line_events[5];

// Data-port access codes.
constexpr uint32_t VDP_VRAM_READ = 0;
constexpr uint32_t VDP_VRAM_WRITE = 1;
constexpr uint32_t VDP_CRAM_WRITE = 3;
constexpr uint32_t VDP_VSRAM_READ = 4;
constexpr uint32_t VDP_VSRAM_WRITE = 5;
constexpr uint32_t VDP_CRAM_READ = 8;

// Targets of a copy from 68000 memory.
constexpr int VDP_DMA_VRAM = 0;
constexpr int VDP_DMA_CRAM = 1;
constexpr int VDP_DMA_VSRAM = 2;

// Status word bits.
constexpr uint16_t VDP_STATUS_PAL = 1u << 0;
constexpr uint16_t VDP_STATUS_DMA = 1u << 1;
constexpr uint16_t VDP_STATUS_HBLANK = 1u << 2;
constexpr uint16_t VDP_STATUS_VBLANK = 1u << 3;
constexpr uint16_t VDP_STATUS_ODD = 1u << 4;
constexpr uint16_t VDP_STATUS_COLLISION = 1u << 5;
constexpr uint16_t VDP_STATUS_OVERFLOW = 1u << 6;
constexpr uint16_t VDP_STATUS_VINT = 1u << 7;
// Every port write completes at once (there is no write FIFO), so the FIFO
// always reads empty and never full.
constexpr uint16_t VDP_STATUS_FIFO_FULL = 1u << 8;
constexpr uint16_t VDP_STATUS_FIFO_EMPTY = 1u << 9;

int vdp_init();
void vdp_reset();
void vdp_ctrl_write(uint16_t word);
void vdp_data_write(uint16_t word);
uint16_t vdp_data_read();
uint16_t vdp_read_status();
// The status read and the timing set-up of either release, given whether the
// emulated console runs PAL timing (machine_pal in the first release, bit 0
// of region_code in the second).
uint16_t vdp_read_status_for(uint32_t pal);
uint32_t vdp_hcounter();
void vdp_setup_timing();
void vdp_setup_timing_for(uint32_t pal);
void vdp_reset_line_events();
void vdp_reset_line_events_entry();
void vdp_end_field();

// Block transfers, started from the ports.
void vdp_dma_68k(int target);
void vdp_dma_vram_copy();
void vdp_dma_fill(uint8_t byte);
// Bytes a fill, VRAM copy or 68000 copy moves per line under the current
// display settings.
uint32_t vdp_dma_rate();

void vdp_line_render(uint8_t* destination, uint32_t pitch, int32_t row);
// Drops the line renderer's kept sprite walk: for VRAM or registers changed
// other than through the ports (reset, snapshot load).
void vdp_line_forget_sprites();
void vdp_cell_render_frame(uint8_t* destination, uint32_t pitch);
