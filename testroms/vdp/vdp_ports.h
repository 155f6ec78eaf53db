/* The VDP's ports as the VDP test programs drive them: register words,
 * address settings and the wait for DMA busy to clear. */
#pragma once

#include <stdint.h>

#define VDP_DATA (*(volatile uint16_t*)0xC00000)
#define VDP_CTRL (*(volatile uint16_t*)0xC00004)
#define VDP_CTRL_L (*(volatile uint32_t*)0xC00004)

enum { STATUS_DMA_BUSY = 0x0002, STATUS_FIFO_EMPTY = 0x0200 };

/* Access codes; DMA added to a write code makes the setting start a DMA. */
enum { VRAM_READ = 0x00, VRAM_WRITE = 0x01, CRAM_WRITE = 0x03, VSRAM_WRITE = 0x05, DMA = 0x20 };

static inline void vdp_reg(int reg, int value) { VDP_CTRL = (uint16_t)(0x8000 | reg << 8 | value); }

/* Address settings: code bits 0-1 in the first word, bits 2-5 in the second;
 * bit 7 of the second word starts a DMA. */
static inline uint32_t setting(uint32_t code, uint32_t address)
{
    return (code & 3) << 30 | (address & 0x3FFF) << 16 | (code & 0x3C) << 2 | address >> 14;
}

static inline void wait_dma_done(void)
{
    while (VDP_CTRL & STATUS_DMA_BUSY)
        ;
}

/* The set-up both VDP programs start from: no interrupts, display and DMA
 * on, 40 cells, increment 2.  The status read first clears any half-done
 * address setting. */
static inline void vdp_start(void)
{
    (void)VDP_CTRL;
    vdp_reg(0, 0x04);
    vdp_reg(1, 0x54);
    vdp_reg(12, 0x81);
    vdp_reg(15, 2);
}
