// Text drawing with the two built-in proportional fonts, and the IIF1
// picture format that the fonts and the datafile's pictures use.
#pragma once

#include <cstdint>

#include "frontend/gfx.h"

// IIF1 picture: this header, then width x height pixels of the bytes R, G,
// B, A (A = 0x80 opaque), rows top to bottom: the GS's PSMCT32 layout.
struct iif_image {
    char magic[4];       // "IIF1"
    uint32_t width;
    uint32_t height;
    uint32_t format;     // 0 = 32-bit
    const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(iif_image) == 16);

struct text_font {
    uint32_t cell_width;
    uint32_t cell_height;
    uint32_t glyphs_per_row;
    uint32_t row_divisor;
    uint32_t extra_advance;
    uint32_t extra_height;
    uint32_t texture_address;
    uint32_t texture_buffer_width;
    uint32_t texture_size;
    uint32_t texture_format;
    uint32_t palette_address;
    uint32_t palette_format;
    uint8_t widths[256];  // advance of each code in texels, before the + 1
};
extern text_font text_font_big;
extern text_font text_font_small;

// Scales the small font's width table and fills both font records; builds
// the two font pictures in DMA-visible memory.  Runs once: later calls do
// nothing.
void text_init_fonts();

// The built-in picture of a font (256x256 big, 192x192 small), in
// DMA-visible memory; nullptr before text_init_fonts.
const iif_image* text_font_picture(const text_font* font);
// Uploads the first `rows` pixel rows of a font's picture to its GS address.
void text_upload_font(gif_packet_buffer* buffer, const text_font* font, uint32_t rows);

// Left-aligned text with line breaks, clipped at `right` (12.4 coordinates).
void text_draw(gif_packet_buffer* buffer, const text_font* font, int x, int right, int y, uint32_t z,
               uint32_t colour, const char* format, ...) __attribute__((format(printf, 8, 9)));
// One line centred between x0 and x1.
void text_draw_centred(gif_packet_buffer* buffer, const text_font* font, int x0, int x1, int y, uint32_t z,
                       uint32_t colour, const char* format, ...) __attribute__((format(printf, 8, 9)));
