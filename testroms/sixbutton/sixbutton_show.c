/* A cartridge that declares a six-button pad and shows what it reads from
 * the pad in port 1, every frame, as games do (read_pad.h): a row of 16
 * squares across the middle of the screen, one per bit of the read, green
 * while the bit is set and grey while it is clear:
 *   squares 0-11: Up Down Left Right B C A Start Z Y X Mode,
 *   squares 12-14: always grey, square 15: the pad answered as a six-button pad.
 * Square i covers pixels x 16 + 16i to 31 + 16i, y 96 to 111 of the picture.
 * The last read is also kept at 0xFFFFF0 in work RAM. */
#include <stdint.h>

#include "read_pad.h"

#define VDP_DATA (*(volatile uint16_t *)0xC00000)
#define VDP_CTRL (*(volatile uint16_t *)0xC00004)
#define VDP_CTRL_L (*(volatile uint32_t *)0xC00004)
#define LAST_READ (*(volatile uint32_t *)0xFFFFF0)

enum { PLANE_A = 0xC000, PLANE_B = 0xE000, SPRITES = 0xF000, HSCROLL = 0xFC00 };
enum { TILE_CLEAR = 1, TILE_SET = 2 };
enum { ROW = 12, FIRST_COLUMN = 2 };

static void vdp_reg(int reg, int value) { VDP_CTRL = (uint16_t)(0x8000 | reg << 8 | value); }

static void vram_write_at(uint32_t address)
{
    VDP_CTRL_L = 0x40000000u | (address & 0x3FFF) << 16 | address >> 14;
}

/* A square's quarter: colour `fill` framed by colour 3 on the square's outer edges. */
static void write_tile(int tile, int fill, int left, int top)
{
    vram_write_at((uint32_t)tile * 32);
    for (int y = 0; y < 8; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < 8; ++x) {
            const int edge = (left ? x == 0 : x == 7) || (top ? y == 0 : y == 7);
            row = row << 4 | (uint32_t)(edge ? 3 : fill);
        }
        VDP_DATA = (uint16_t)(row >> 16);
        VDP_DATA = (uint16_t)row;
    }
}

static void setup(void)
{
    static const uint8_t regs[19] = {
        0x04, 0x44 /* display on, mode 5, no interrupts */, PLANE_A >> 10, 0, PLANE_B >> 13, SPRITES >> 9, 0,
        0x00, 0, 0, 0xFF, 0x00, 0x81 /* 40 cells */, HSCROLL >> 10, 0, 0x02, 0x01, 0, 0,
    };
    static const uint16_t colours[4] = {0x0000, 0x0666, 0x00E0, 0x0EEE};
    (void)VDP_CTRL;
    for (int i = 0; i < 19; ++i)
        vdp_reg(i, regs[i]);
    VDP_CTRL_L = 0xC0000000u;
    for (int i = 0; i < 4; ++i)
        VDP_DATA = colours[i];
    /* Tiles 1-4: the quarters of a grey square, 5-8 of a green one. */
    for (int q = 0; q < 4; ++q) {
        write_tile(TILE_CLEAR * 4 - 3 + q, 1, !(q & 1), !(q & 2));
        write_tile(TILE_SET * 4 - 3 + q, 2, !(q & 1), !(q & 2));
    }
    vram_write_at(PLANE_A);
    for (int i = 0; i < 64 * 32; ++i)
        VDP_DATA = 0;
    vram_write_at(PLANE_B);
    for (int i = 0; i < 64 * 32; ++i)
        VDP_DATA = 0;
    vram_write_at(SPRITES);
    for (int i = 0; i < 4; ++i)
        VDP_DATA = 0;
    vram_write_at(HSCROLL);
    VDP_DATA = 0;
    VDP_DATA = 0;
    VDP_CTRL_L = 0x40000010u; /* vertical scroll 0 */
    VDP_DATA = 0;
    VDP_DATA = 0;
}

static void show(unsigned pressed)
{
    for (int half = 0; half < 2; ++half) {
        vram_write_at(PLANE_A + (uint32_t)((ROW + half) * 64 + FIRST_COLUMN) * 2);
        for (int bit = 0; bit < 16; ++bit) {
            const int first = ((pressed >> bit) & 1 ? TILE_SET : TILE_CLEAR) * 4 - 3 + half * 2;
            VDP_DATA = (uint16_t)first;
            VDP_DATA = (uint16_t)(first + 1);
        }
    }
}

static void wait_frame(void)
{
    while (VDP_CTRL & 8)
        ;
    while (!(VDP_CTRL & 8))
        ;
}

int main(void)
{
    setup();
    CTRL1 = 0x40;
    DATA1 = 0x00;
    for (;;) {
        wait_frame();
        const unsigned pressed = read_pad();
        LAST_READ = pressed;
        show(pressed);
    }
}
