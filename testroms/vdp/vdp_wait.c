/* Waits for the VDP the way console programs do.  After plain VRAM writes,
 * after a DMA fill and after a copy from 68000 memory it polls the status
 * word until the write FIFO is empty (bit 9) and then until DMA busy (bit 1)
 * is clear, and at the end it reads VRAM back.
 *
 * main returns 0 when every step finished and VRAM holds what was written,
 * otherwise the number of the first check that failed (enum below). */
#include "vdp/vdp_ports.h"

enum { WORDS = 0x1000, FILL = 0x2000, COPY = 0x3000 };
enum { FILL_STEPS = 0x100, FILL_WORD = 0xABAB, COPY_WORDS = 64 };

enum {
    OK,
    BAD_WORDS,      /* the plain writes did not land */
    FILL_NOT_BUSY,  /* DMA busy was not set right after the fill started */
    BAD_FILL,       /* the filled range does not hold the fill byte */
    FILL_SPILLED,   /* the fill reached past its length */
    BAD_COPY,       /* the copy did not land */
};

static const uint16_t copy_source[COPY_WORDS] = {
    0x0123, 0x4567, 0x89AB, 0xCDEF, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777,
    0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF, 0x0F0F, 0xF0F0, 0x00FF,
    0xFF00, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
    0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000, 0x7FFF,
    0xBFFF, 0xDFFF, 0xEFFF, 0xF7FF, 0xFBFF, 0xFDFF, 0xFEFF, 0xFF7F, 0xFFBF, 0xFFDF, 0xFFEF,
    0xFFF7, 0xFFFB, 0xFFFD, 0xFFFE, 0xA5A5, 0x5A5A, 0xC3C3, 0x3C3C, 0x9669,
};

static void wait_fifo_empty(void)
{
    while (!(VDP_CTRL & STATUS_FIFO_EMPTY))
        ;
}

static void wait_vdp(void)
{
    wait_fifo_empty();
    wait_dma_done();
}

static uint16_t word_of(uint32_t i) { return (uint16_t)(i * 0x0101 + 0x1020); }

int main(void)
{
    vdp_start();

    /* Plain writes, and clear the fill range with a margin behind it. */
    VDP_CTRL_L = setting(VRAM_WRITE, WORDS);
    for (uint32_t i = 0; i < 32; ++i)
        VDP_DATA = word_of(i);
    VDP_CTRL_L = setting(VRAM_WRITE, FILL);
    for (uint32_t i = 0; i < FILL_STEPS / 2 + 16; ++i)
        VDP_DATA = 0;
    wait_vdp();

    /* The fill: armed by the address setting, run by the data write. */
    vdp_reg(15, 1);
    vdp_reg(19, FILL_STEPS & 0xFF);
    vdp_reg(20, FILL_STEPS >> 8);
    vdp_reg(23, 0x80);
    VDP_CTRL_L = setting(VRAM_WRITE | DMA, FILL);
    VDP_DATA = FILL_WORD;
    const int fill_busy = (VDP_CTRL & STATUS_DMA_BUSY) != 0;
    wait_vdp();
    vdp_reg(15, 2);

    /* The copy from the cartridge image: source as a word index. */
    const uint32_t source = (uint32_t)copy_source >> 1;
    vdp_reg(19, COPY_WORDS);
    vdp_reg(20, 0);
    vdp_reg(21, source & 0xFF);
    vdp_reg(22, (source >> 8) & 0xFF);
    vdp_reg(23, (source >> 16) & 0x7F);
    VDP_CTRL_L = setting(VRAM_WRITE | DMA, COPY);
    wait_vdp();

    VDP_CTRL_L = setting(VRAM_READ, WORDS);
    for (uint32_t i = 0; i < 32; ++i)
        if (VDP_DATA != word_of(i))
            return BAD_WORDS;
    if (!fill_busy)
        return FILL_NOT_BUSY;
    VDP_CTRL_L = setting(VRAM_READ, FILL);
    for (uint32_t i = 0; i < FILL_STEPS / 2; ++i)
        if (VDP_DATA != FILL_WORD)
            return BAD_FILL;
    VDP_CTRL_L = setting(VRAM_READ, FILL + FILL_STEPS + 2);
    for (uint32_t i = 0; i < 8; ++i)
        if (VDP_DATA != 0)
            return FILL_SPILLED;
    VDP_CTRL_L = setting(VRAM_READ, COPY);
    for (uint32_t i = 0; i < COPY_WORDS; ++i)
        if (VDP_DATA != copy_source[i])
            return BAD_COPY;
    return OK;
}
