/* Fill requests that no VRAM write follows, as console programs make them:
 * a fill request for CRAM and one for VSRAM, each followed by its data word,
 * and a VRAM fill request with a register write between it and its data
 * word.  After each the program waits for DMA busy to clear, as it does
 * after every DMA.  Then it reads back what the data words stored and
 * paints the backdrop BACKDROP_COLOUR.
 *
 * main returns 0 when every wait ended and the memories hold what they
 * should, otherwise the number of the first check that failed (enum below);
 * the backdrop is painted only on success. */
#include "vdp/vdp_ports.h"

enum { CRAM_READ = 0x08, VSRAM_READ = 0x04 };
enum { FILL_STEPS = 0x40, CRAM_AT = 0x20, CRAM_WORD = 0x0246, VSRAM_AT = 0x10, VSRAM_WORD = 0x0135 };
enum { VRAM_AT = 0x4000, VRAM_WORD = 0xFFFF };
enum { BACKDROP = 0x2B, BACKDROP_COLOUR = 0x0C6A };

enum {
    OK,
    BAD_CRAM_WORD,  /* the CRAM data word did not land */
    BAD_VSRAM_WORD, /* the VSRAM data word did not land */
    VRAM_WRITTEN,   /* the data word after the register write reached VRAM */
};

static void request_fill(uint32_t code, uint32_t address)
{
    vdp_reg(19, FILL_STEPS);
    vdp_reg(20, 0);
    vdp_reg(23, 0x80);
    VDP_CTRL_L = setting(code | DMA, address);
}

int main(void)
{
    vdp_start();

    request_fill(CRAM_WRITE, CRAM_AT);
    VDP_DATA = CRAM_WORD;
    wait_dma_done();

    request_fill(VSRAM_WRITE, VSRAM_AT);
    VDP_DATA = VSRAM_WORD;
    wait_dma_done();

    /* The register write leaves the data port without a code to store by. */
    request_fill(VRAM_WRITE, VRAM_AT);
    vdp_reg(1, 0x54);
    VDP_DATA = VRAM_WORD;
    wait_dma_done();

    VDP_CTRL_L = setting(CRAM_READ, CRAM_AT);
    if (VDP_DATA != CRAM_WORD)
        return BAD_CRAM_WORD;
    VDP_CTRL_L = setting(VSRAM_READ, VSRAM_AT);
    if (VDP_DATA != VSRAM_WORD)
        return BAD_VSRAM_WORD;
    VDP_CTRL_L = setting(VRAM_READ, VRAM_AT);
    for (uint32_t i = 0; i < FILL_STEPS; ++i)
        if (VDP_DATA != 0)
            return VRAM_WRITTEN;

    VDP_CTRL_L = setting(CRAM_WRITE, BACKDROP * 2);
    VDP_DATA = BACKDROP_COLOUR;
    vdp_reg(7, BACKDROP);
    return OK;
}
