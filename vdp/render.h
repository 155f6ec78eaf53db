// The renderers: VRAM, CRAM and VSRAM into 8-bit palette-indexed pictures.
//
// Pixel values are palette line x 16 + colour (0-63); + 64 selects the
// highlighted and + 128 the shadowed copy of a colour.  The line renderer
// (vdp_line_render) and the cell renderer (vdp_cell_render_frame) are
// declared in vdp/vdp.h; the rest of their entry points, the older layer
// renderer, the palette converter and the debug descriptions are here.
#pragma once

#include <cstdint>

#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

// Working state shared by the line renderer's layer routines for one row, and
// the sprite link walk they share, kept from row to row.
struct vdp_line_work_t {
    uint8_t* row;                 // x = 0 of the row being drawn
    uint32_t sprite_count;        // entries of sprite_order that are drawn
    uint8_t sprite_order[257];    // sprite numbers in link order, [0] = 0
    // The drawn sprites that reach the row being drawn, in link order.
    const uint8_t* row_sprites;
    uint32_t row_sprite_count;

    // The walk (sprite_order) and the rows each walked sprite reaches are
    // kept until the sprite table can have changed: a VRAM write into its
    // window, another table base or interlace mode, a reset or a snapshot
    // load drop it, and every frame walks anew from its first row.
    bool walk_stale = true;
    uint8_t walk_base;            // register 5 of the kept walk
    uint16_t walk_window;         // its table's first VRAM byte
    bool walk_interlace;          // and its interlace reading
    // Row r's sprites are walk_rows[walk_row_start[r] .. walk_row_start[r + 1]).
    uint16_t walk_row_start[241];
    uint8_t walk_rows[256 * 32];  // 256 sprites of at most 32 rows
    // Walks the links on every row instead, as the renderer once did: the
    // reference that the kept walk is checked against.
    bool walk_each_row;
    uint8_t each_row_sprites[256];
    // The high-priority cells with pixels that the low pass of plane B ([0])
    // and of plane A ([1]) met on this row: their high passes draw only these.
    struct high_cell {
        uint8_t* at;   // where the cell's 8 pixels go
        uint32_t bits; // its pattern row
        uint32_t entry;
    };
    uint32_t high_count[2];
    high_cell high[2][41];
};
extern vdp_line_work_t vdp_line_work;

// The sprite table's window: 256 entries of 8 bytes from the table base.
constexpr uint32_t VDP_SPRITE_TABLE_BYTES = 256 * 8;

// A VRAM byte written at `address` (0-0xFFFF): one inside the window of the
// kept walk's table drops the walk.  The window is the walk's own, not the
// register's: a walk made for another base is walked anew anyway.
inline void vdp_line_note_vram_write(uint32_t address)
{
    if (uint16_t(address - vdp_line_work.walk_window) < VDP_SPRITE_TABLE_BYTES)
        vdp_line_work.walk_stale = true;
}

// Line renderer layers, in drawing order (called by vdp_line_render).
void vdp_draw_plane_b_low(int32_t row);
void vdp_draw_plane_a_low(int32_t row);
void vdp_draw_window_line(int32_t row, uint32_t priority);
void vdp_draw_sprites_line(int32_t row, uint32_t priority);
// The high passes draw the cells that the low pass of the same plane found
// on the same row.
void vdp_draw_plane_b_high(int32_t row);
void vdp_draw_plane_a_high(int32_t row);
// One 8-pixel pattern row of a name-table entry, all pixels or only the
// non-zero ones.  The layers inline the same code.
void vdp_draw_cell_row_opaque(uint16_t entry, uint32_t pattern_row, uint8_t* destination);
void vdp_draw_cell_row_masked(uint16_t entry, uint32_t pattern_row, uint8_t* destination);

// The cell renderer's layer switches: all on, nothing changes them.
struct vdp_layer_switches_t {
    bool plane_b_low, plane_b_high, plane_a_low, plane_a_high;
    bool window_low, window_high, shadow, sprites_low, sprites_high;
};
inline constexpr vdp_layer_switches_t layer_switches{true, true, true, true, true, true, true, true, true};

// Cell renderer parts.  The picture is 320 pixels wide and 224 or 240 rows
// high (register 1 bit 3); cells are clipped to it.
void vdp_cell_draw_plane(uint32_t plane, uint32_t priority, uint8_t* picture, uint32_t pitch);
void vdp_cell_shadow_picture(uint8_t* picture, uint32_t pitch);
void vdp_cell_draw_sprites(uint32_t priority, uint8_t* picture, uint32_t pitch);
// Draws the chain from the sprite at VRAM address `entry` (chain position
// `position`, 1 for the first), later sprites first; returns how many sprites
// of the chain it visited.
uint32_t vdp_cell_draw_sprite_chain(uint32_t priority, uint8_t* picture, uint32_t pitch,
                                    uint32_t position, uint32_t entry, uint32_t table);
// Plots the 8x8 pattern at VRAM address `pattern` with its top-left pixel at
// (x, y) of the picture.  flags: bit 0 horizontal flip, bit 1 vertical flip,
// bit 2 operator colours (palette line 3 colours 14 and 15 highlight and
// shadow what lies below).  Flags above 7 are a fatal emulation error.
void vdp_plotcell(uint32_t pattern, uint32_t palette, uint32_t flags, uint8_t* picture,
                  uint32_t pitch, int32_t x, int32_t y);

// Converts CRAM into a 256-entry palette of 16-bit colours (red bits 0-4,
// green 5-9, blue 10-14): normal colours at 0-63, highlighted at 64-127,
// shadowed at 128-191; entries 0, 16, 32 and 48 take the backdrop colour.
// Clears every CRAM dirty flag.
void vdp_convert_palette(uint16_t* palette);

// The older buffer-based line renderer: per-line sprite limits, sprite
// collision and full shadow/highlight composition.  Nothing calls it.
void vdp_layer_render_line(int32_t line, uint8_t* destination, uint32_t field);
void vdp_layer_sprites(int32_t line, uint8_t* priorities, uint8_t* sprites);
void vdp_layer_plane(int32_t line, uint8_t* priorities, uint8_t* pixels, uint32_t plane);
void vdp_layer_window(int32_t line, uint8_t* priorities, uint8_t* pixels);

// Debug descriptions through log_notice.  vdp_dump_sprites returns the number
// of sprites it described; it stops when the link list comes back to a sprite
// already described.
uint32_t vdp_dump_sprites();
void vdp_describe();
