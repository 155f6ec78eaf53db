/* A cartridge that goes wrong: a dark red screen for two seconds, then an
 * instruction the 68000 does not have (ILLEGAL).  The emulator shows its
 * error screen and goes back to the main menu. */
#include <stdint.h>

#define VDP_DATA (*(volatile uint16_t*)0xC00000)
#define VDP_CTRL (*(volatile uint16_t*)0xC00004)
#define VDP_CTRL_L (*(volatile uint32_t*)0xC00004)

static void wait_vblank(void)
{
    while (VDP_CTRL & 0x0008) /* the end of the current blank */
        ;
    while (!(VDP_CTRL & 0x0008))
        ;
}

unsigned int main(void)
{
    VDP_CTRL = 0x8144;             /* display on, V28 */
    VDP_CTRL = 0x8C81;             /* 40 cells */
    VDP_CTRL = 0x8700;             /* backdrop: palette 0, colour 0 */
    VDP_CTRL_L = 0xC0000000;       /* CRAM write at 0 */
    VDP_DATA = 0x0006;             /* dark red */
    for (int i = 0; i < 120; ++i)
        wait_vblank();
    __asm__ volatile("illegal");
    return 0;
}
