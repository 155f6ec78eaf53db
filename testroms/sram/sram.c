/* A cartridge with battery-backed RAM: its header declares 1 KB of SRAM at
 * 0x200000-0x2003FF (runtime/crt0.S with ZEVO_SRAM).  It writes SRAM_TEXT
 * into the first bytes of its SRAM at once, then shows a dark green screen
 * for ever; built with ZEVO_SRAM_THEN_ILLEGAL it runs into an instruction
 * the 68000 does not have (ILLEGAL) two seconds later instead. */
#include <stdint.h>

#include "sram/sram.h"

#define VDP_DATA (*(volatile uint16_t*)0xC00000)
#define VDP_CTRL (*(volatile uint16_t*)0xC00004)
#define VDP_CTRL_L (*(volatile uint32_t*)0xC00004)
#define SRAM ((volatile uint8_t*)0x200000)

static void wait_vblank(void)
{
    while (VDP_CTRL & 0x0008) /* the end of the current blank */
        ;
    while (!(VDP_CTRL & 0x0008))
        ;
}

unsigned int main(void)
{
    static const char text[] = SRAM_TEXT;
    for (unsigned i = 0; i < sizeof text - 1; ++i)
        SRAM[i] = (uint8_t)text[i];
    VDP_CTRL = 0x8144;       /* display on, V28 */
    VDP_CTRL = 0x8C81;       /* 40 cells */
    VDP_CTRL = 0x8700;       /* backdrop: palette 0, colour 0 */
    VDP_CTRL_L = 0xC0000000; /* CRAM write at 0 */
    VDP_DATA = 0x0060;       /* dark green */
#ifdef ZEVO_SRAM_THEN_ILLEGAL
    for (int i = 0; i < 120; ++i)
        wait_vblank();
    __asm__ volatile("illegal");
#endif
    for (;;)
        wait_vblank();
    return 0;
}
