/* Zevo's demo cartridge.
 *
 * Plane B: diagonal stripes over the backdrop that scroll sideways and up,
 * their colours cycling.  Plane A: the word ZEVO in large bevelled blocks, bobbing.
 * Sprites: eight balls circling the middle and a large ball that the D-pad
 * moves.  A changes the backdrop, B reverses the stripes, C speeds the
 * circle up, START stops it.
 *
 * The tune: half a second of A (440 Hz) on the YM2612 alone, half a second
 * of C (523 Hz) on the PSG alone, then a melody on the YM2612 over a PSG
 * second voice, for ever.
 */
#include <stdint.h>

#define VDP_DATA (*(volatile uint16_t*)0xC00000)
#define VDP_CTRL (*(volatile uint16_t*)0xC00004)
#define VDP_CTRL_L (*(volatile uint32_t*)0xC00004)
#define PSG (*(volatile uint8_t*)0xC00011)
#define YM_ADDR0 (*(volatile uint8_t*)0xA04000)
#define YM_DATA0 (*(volatile uint8_t*)0xA04001)
#define PAD_DATA (*(volatile uint8_t*)0xA10003)
#define PAD_CTRL (*(volatile uint8_t*)0xA10009)
#define Z80_BUSREQ (*(volatile uint16_t*)0xA11100)
#define Z80_RESET (*(volatile uint16_t*)0xA11200)

enum { PLANE_A = 0xC000, PLANE_B = 0xE000, SPRITES = 0xF000, HSCROLL = 0xFC00 };
enum { TILE_STRIPE = 1, TILE_BLOCK = 2, TILE_BALL = 3, TILE_BIG_BALL = 7 };
enum { BALLS = 8 };

/* Pad bits after decoding (1 = held). */
enum { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, BUTTON_B = 16, BUTTON_C = 32, BUTTON_A = 64, START = 128 };

volatile uint32_t demo_vblanks;

static const int8_t sine[64] = {
    0, 6, 12, 19, 24, 30, 36, 41, 45, 49, 53, 56, 59, 61, 63, 64, 64, 64, 63, 61, 59, 56,
    53, 49, 45, 41, 36, 30, 24, 19, 12, 6, 0, -6, -12, -19, -24, -30, -36, -41, -45, -49,
    -53, -56, -59, -61, -63, -64, -64, -64, -63, -61, -59, -56, -53, -49, -45, -41, -36, -30,
    -24, -19, -12, -6};

/* ---- VDP ---------------------------------------------------------------- */

static void vdp_reg(int reg, int value) { VDP_CTRL = (uint16_t)(0x8000 | reg << 8 | value); }

static void vram_write_at(uint32_t address)
{
    VDP_CTRL_L = 0x40000000u | (address & 0x3FFF) << 16 | address >> 14;
}

static void cram_write_at(uint32_t address) { VDP_CTRL_L = 0xC0000000u | address << 16; }
static void vsram_write_at(uint32_t address) { VDP_CTRL_L = 0x40000010u | address << 16; }

static void vdp_setup(void)
{
    (void)VDP_CTRL;
    static const uint8_t regs[19] = {
        0x04, /* 0: no line interrupt */
        0x24, /* 1: display off while loading, frame interrupt, mode 5 */
        PLANE_A >> 10, 0x34 /* 3: window at 0xD000 */, PLANE_B >> 13, SPRITES >> 9, 0,
        0x00, /* 7: backdrop */
        0, 0, 0xFF,
        0x00, /* 11: whole-screen scrolling */
        0x81, /* 12: 40 cells */
        HSCROLL >> 10, 0,
        0x02, /* 15: auto-increment */
        0x01, /* 16: 64 x 32 cell planes */
        0, 0, /* 17, 18: no window */
    };
    for (int i = 0; i < 19; ++i)
        vdp_reg(i, regs[i]);
    /* Clear plane A, the sprite table and the scroll table (plane B and the
     * tiles are written whole). */
    vram_write_at(PLANE_A);
    for (int i = 0; i < 64 * 32; ++i)
        VDP_DATA = 0;
    vram_write_at(SPRITES);
    for (int i = 0; i < 0x800; ++i)
        VDP_DATA = 0;
}

static const uint16_t palettes[64] = {
    /* 0: backdrop and spare */
    0x0200, 0x0EEE, 0x0888, 0x0444, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 1: stripes (cycled) */
    0, 0x0402, 0x0824, 0x0C46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 2: letters, orbit balls */
    0, 0x00EE, 0x008E, 0x004A, 0x0EEE, 0x00E0, 0x0080, 0x0040, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 3: balls */
    0, 0x000E, 0x0AAE, 0x0008, 0x0EEE, 0x0E80, 0x0EEA, 0x0840, 0, 0, 0, 0, 0, 0, 0, 0,
};

static const uint16_t backdrops[4] = {0x0200, 0x0060, 0x0006, 0x0444};

static void set_colour(int index, uint16_t colour)
{
    cram_write_at((uint32_t)index * 2);
    VDP_DATA = colour;
}

/* Tile rows: 8 pixels of 4 bits, leftmost in the top nibble. */
static void write_tile(int tile, uint8_t (*pixel)(int x, int y, int arg), int arg)
{
    vram_write_at((uint32_t)tile * 32);
    for (int y = 0; y < 8; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < 8; ++x)
            row = row << 4 | pixel(x, y, arg);
        VDP_DATA = (uint16_t)(row >> 16);
        VDP_DATA = (uint16_t)row;
    }
}

static uint8_t stripe_pixel(int x, int y, int arg)
{
    (void)arg;
    return (uint8_t)(((x + y) >> 1) & 3); /* colour 0 shows the backdrop */
}

static uint8_t block_pixel(int x, int y, int arg)
{
    (void)arg;
    if (x == 0 || y == 0)
        return 1;
    if (x == 7 || y == 7)
        return 3;
    return 2;
}

/* A shaded ball of 2^shift x 2^shift tiles; arg = shift << 8 | cell number
 * (column-major, as sprites lay their tiles out). */
static uint8_t ball_pixel(int x, int y, int arg)
{
    const int shift = arg >> 8, cell = arg & 0xFF;
    const int px = (cell >> shift) * 8 + x, py = (cell & ((1 << shift) - 1)) * 8 + y;
    const int size = 8 << shift, r = size >> 1;
    const int dx = 2 * px + 1 - size, dy = 2 * py + 1 - size; /* twice the offset from the centre */
    const int d2 = dx * dx + dy * dy;
    if (d2 >= 4 * r * r)
        return 0;
    const int hx = 2 * px + 1 - (size >> 1) - 2, hy = 2 * py + 1 - (size >> 1) - 2; /* highlight up-left */
    if (hx * hx + hy * hy < (r * r) >> 1)
        return 2;
    if (d2 >= 4 * (r - 1) * (r - 1) - 4 * r)
        return 3;
    return 1;
}

static void load_tiles(void)
{
    write_tile(TILE_STRIPE, stripe_pixel, 0);
    write_tile(TILE_BLOCK, block_pixel, 0);
    for (int c = 0; c < 4; ++c)
        write_tile(TILE_BALL + c, ball_pixel, 1 << 8 | c);
    for (int c = 0; c < 16; ++c)
        write_tile(TILE_BIG_BALL + c, ball_pixel, 2 << 8 | c);
}

/* The word ZEVO, 5 x 7 cells a letter. */
static const uint8_t letters[4][7] = {
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, /* Z */
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, /* E */
    {0x11, 0x11, 0x11, 0x11, 0x0A, 0x0A, 0x04}, /* V */
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, /* O */
};

static void fill_planes(void)
{
    /* Plane B: stripes everywhere, palette line 1. */
    vram_write_at(PLANE_B);
    for (int i = 0; i < 64 * 32; ++i)
        VDP_DATA = 1 << 13 | TILE_STRIPE;
    /* Plane A: the letters, palette line 2, high priority, from cell (8, 10). */
    for (int l = 0; l < 4; ++l)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (letters[l][row] >> (4 - col) & 1) {
                    vram_write_at(PLANE_A + 2u * (uint32_t)((10 + row) * 64 + 8 + l * 6 + col));
                    VDP_DATA = 0x8000 | 2 << 13 | TILE_BLOCK;
                }
}

static void load_palettes(void)
{
    cram_write_at(0);
    for (int i = 0; i < 64; ++i)
        VDP_DATA = palettes[i];
}

/* ---- Sound -------------------------------------------------------------- */

static void ym_write(uint8_t reg, uint8_t value)
{
    YM_ADDR0 = reg;
    YM_DATA0 = value;
}

/* Channel 1 as a plain sine: algorithm 7, only operator 4 heard. */
static void sound_setup(void)
{
    Z80_BUSREQ = 0x100;
    Z80_RESET = 0;
    PSG = 0x9F;
    PSG = 0xBF;
    PSG = 0xDF;
    PSG = 0xFF;
    ym_write(0x22, 0);
    ym_write(0x27, 0);
    ym_write(0x2B, 0);
    for (int op = 0; op < 16; op += 4) {
        ym_write((uint8_t)(0x30 + op), 0x01);
        ym_write((uint8_t)(0x40 + op), op == 12 ? 0x06 : 0x7F);
        ym_write((uint8_t)(0x50 + op), 0x1F);
        ym_write((uint8_t)(0x60 + op), 0x04);
        ym_write((uint8_t)(0x70 + op), 0x00);
        ym_write((uint8_t)(0x80 + op), 0x28);
        ym_write((uint8_t)(0x90 + op), 0x00);
    }
    ym_write(0xB0, 0x07);
    ym_write(0xB4, 0xC0);
}

/* F-numbers of C4-B4 (block 4) and PSG periods of C4-C6. */
static const uint16_t fm_numbers[12] = {644, 682, 723, 766, 811, 859, 910, 965, 1022, 1083, 1147, 1215};
static const uint16_t psg_periods[25] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214,
                                         202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113, 107};

enum { REST = -1, A4 = 9, C5 = 12 };

static void fm_note(int note)
{
    ym_write(0x28, 0x00);
    if (note < 0)
        return;
    const int block = 4 + note / 12;
    const int number = fm_numbers[note % 12];
    ym_write(0xA4, (uint8_t)(block << 3 | number >> 8));
    ym_write(0xA0, (uint8_t)number);
    ym_write(0x28, 0xF0);
}

static void psg_note(int note)
{
    if (note < 0) {
        PSG = 0x9F;
        return;
    }
    const int period = psg_periods[note];
    PSG = (uint8_t)(0x80 | (period & 0xF));
    PSG = (uint8_t)(period >> 4);
    PSG = 0x92;
}

struct step {
    uint8_t frames;
    int8_t fm, psg;
};

static const struct step tune[] = {
    {30, A4, REST}, {30, REST, C5},
    {12, 12, 0}, {12, 16, 0}, {12, 19, 4}, {12, 16, 4}, {12, 17, 5}, {12, 21, 5}, {24, 19, 4},
    {12, 14, 2}, {12, 17, 2}, {12, 21, 5}, {12, 17, 5}, {12, 16, 4}, {12, 19, 4}, {24, 12, 0},
    {24, REST, REST},
};
enum { TUNE_STEPS = sizeof tune / sizeof tune[0], TUNE_LOOP = 2 };

struct player {
    int step;
    int left;
};

static void tune_tick(struct player* p)
{
    if (p->left-- > 0)
        return;
    fm_note(tune[p->step].fm);
    psg_note(tune[p->step].psg);
    p->left = tune[p->step].frames - 1;
    if (++p->step == TUNE_STEPS)
        p->step = TUNE_LOOP;
}

/* ---- Pad ---------------------------------------------------------------- */

static uint8_t read_pad(void)
{
    PAD_DATA = 0x40;
    __asm__ volatile("nop\n\tnop");
    const uint8_t high = PAD_DATA; /* ? 1 C B R L D U */
    PAD_DATA = 0x00;
    __asm__ volatile("nop\n\tnop");
    const uint8_t low = PAD_DATA; /* ? 0 S A 0 0 D U */
    return (uint8_t)~((high & 0x3F) | (low & 0x30) << 2);
}

/* ---- Frames ------------------------------------------------------------- */

static void wait_frame(void)
{
    const uint32_t seen = demo_vblanks;
    while (demo_vblanks == seen)
        ;
}

static void sprite(int index, int x, int y, int size, int attributes, int link)
{
    vram_write_at(SPRITES + 8u * (uint32_t)index);
    VDP_DATA = (uint16_t)(y + 128);
    VDP_DATA = (uint16_t)(size << 8 | link);
    VDP_DATA = (uint16_t)attributes;
    VDP_DATA = (uint16_t)(x + 128);
}

int main(void)
{
    vdp_setup();
    load_palettes();
    load_tiles();
    fill_planes();
    sound_setup();
    PAD_CTRL = 0x40;
    vdp_reg(1, 0x64); /* display on */
    __asm__ volatile("move.w #0x2000, %%sr" ::: "cc");

    struct player music = {0, 0};
    int player_x = 144, player_y = 150;
    int scroll_b = 0, angle = 0, cycle = 0, backdrop = 0, direction = 1;
    uint8_t previous = 0;
    for (uint32_t frame = 0;; ++frame) {
        wait_frame();
        tune_tick(&music);
        const uint8_t pad = read_pad();
        const uint8_t pressed = pad & (uint8_t)~previous;
        previous = pad;

        if (pad & UP) player_y -= 2;
        if (pad & DOWN) player_y += 2;
        if (pad & LEFT) player_x -= 2;
        if (pad & RIGHT) player_x += 2;
        player_x = player_x < 0 ? 0 : player_x > 288 ? 288 : player_x;
        player_y = player_y < 0 ? 0 : player_y > 192 ? 192 : player_y;
        if (pressed & BUTTON_A) {
            backdrop = (backdrop + 1) & 3;
            set_colour(0, backdrops[backdrop]);
        }
        if (pressed & BUTTON_B)
            direction = -direction;
        if (!(pad & START))
            angle += pad & BUTTON_C ? 3 : 1;

        /* Stripes: sideways and slowly up; plane A bobs. */
        scroll_b += direction;
        vram_write_at(HSCROLL);
        VDP_DATA = 0;
        VDP_DATA = (uint16_t)(-scroll_b);
        vsram_write_at(0);
        VDP_DATA = (uint16_t)(sine[(frame >> 1) & 63] >> 3);
        VDP_DATA = (uint16_t)(frame >> 2);

        /* Colour cycling of the stripes every 6 frames. */
        if (frame % 6 == 0) {
            ++cycle;
            static const uint16_t shades[3] = {0x0402, 0x0824, 0x0C46};
            if (cycle == 3)
                cycle = 0;
            for (int i = 0; i < 3; ++i)
                set_colour(16 + 1 + i, shades[i + cycle < 3 ? i + cycle : i + cycle - 3]);
        }

        /* The player's ball first, then the circle. */
        sprite(0, player_x, player_y, 0x0F, 0x8000 | 3 << 13 | TILE_BIG_BALL, 1);
        for (int b = 0; b < BALLS; ++b) {
            const int a = (angle + b * 8) & 63;
            const int x = 152 + (sine[a] * 3 >> 1);
            const int y = 104 + sine[(a + 16) & 63];
            sprite(1 + b, x, y, 0x05, 0x8000 | (b & 1 ? 2 : 3) << 13 | TILE_BALL, b + 2 < BALLS + 1 ? b + 2 : 0);
        }
    }
    return 0;
}
