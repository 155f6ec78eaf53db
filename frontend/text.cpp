/*
 * Builds the two fonts and draws text with them. The glyph tables are constants with their
 * per-character widths filled in at compile time; text_init_fonts scales the small font's widths
 * and turns each embedded coverage table into a white IIF1 picture in EE memory. Until it has run,
 * text_font_picture gives null and text_upload_font does nothing. The draw functions format into
 * fixed 4096-byte buffers, then emit one textured sprite per glyph, stopping at the right bound.
 */
#include "frontend/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/font_widths.h"
#include "platform/ee_memory.h"
#include "platform/gs_regs.h"

namespace {

#include "assets/fonts.inc"

constexpr uint32_t TEXT_BUFFER_SIZE = 4096;

struct text_state_t {
    bool fonts_ready;
    iif_image* big_picture;
    iif_image* small_picture;
    // Each draw function has its own buffer; vsnprintf cuts a longer text to 4095 characters.
    char draw_text[TEXT_BUFFER_SIZE];
    char centred_text[TEXT_BUFFER_SIZE];
};
text_state_t text;

constexpr text_font with_widths(text_font f, const font_widths_t& widths)
{
    for (int c = 0; c < 256; ++c)
        f.widths[c] = widths[c];
    return f;
}

constexpr text_font make_big_font()
{
    return with_widths({16, 16, 16, 16, 0, 0, 0x180000, 256, 256, gs::PSMCT32, 0, 0, {}}, font_big_widths());
}

// The small font's table as stored; text_init_fonts scales it.
constexpr text_font make_small_font()
{
    return with_widths({12, 12, 16, 16, 0, 1, 0x1C0000, 256, 256, gs::PSMCT32, 0, 0, {}}, font_small_widths());
}

// An IIF1 picture of white pixels carrying the coverage in alpha.
iif_image* build_picture(const uint8_t* coverage, uint32_t size)
{
    // The header followed by size by size pixels of 4 bytes, e.g. 262144 bytes of pixels for the
    // 256 picture.
    auto* image = static_cast<iif_image*>(ee_alloc(sizeof(iif_image) + size_t{size} * size * 4, 64));
    std::memcpy(image->magic, "IIF1", 4);
    image->width = size;
    image->height = size;
    image->format = 0;
    auto* pixels = reinterpret_cast<uint8_t*>(image + 1);
    for (uint32_t i = 0; i < size * size; ++i) {
        // White colour with coverage as alpha, so the draw colour alone decides the glyph's tint.
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 0xFF;
        pixels[4 * i + 3] = coverage[i];
    }
    return image;
}

// A glyph's width plus the font's extra advance plus a one-pixel gap.
uint32_t advance_of(const text_font* font, uint8_t c) { return font->widths[c] + font->extra_advance + 1; }

void set_texture(gif_packet_buffer* buffer, const text_font* font)
{
    gfx_set_texture(buffer, font->texture_address, font->texture_buffer_width, font->texture_size,
                    font->texture_size, font->texture_format, font->palette_address, 0, font->palette_format);
}

// Draws glyph c with its left edge at x; the caller has checked the right edge.
void draw_glyph(gif_packet_buffer* buffer, const text_font* font, uint8_t c, int x, int next_x, int y, uint32_t z,
                uint32_t colour)
{
    const int column = c % font->glyphs_per_row, row = c / font->row_divisor;
    const int tx = static_cast<int>(column * font->cell_width), ty = static_cast<int>(row * font->cell_height);
    const int height = static_cast<int>(font->cell_height + font->extra_height);
    // Positions are 12.4 fixed point; the source width equals the advance, so the glyph is copied
    // 1:1 across.
    gfx_draw_textured_sprite(buffer, x, y, tx * 16, ty * 16, next_x, y + height * 16,
                             (tx + static_cast<int>(advance_of(font, c))) * 16, (ty + height) * 16, z, colour);
}

// Formats a text to draw into out and selects the font's texture.
void format_text(gif_packet_buffer* buffer, const text_font* font, char* out, const char* format, va_list ap)
{
    std::vsnprintf(out, TEXT_BUFFER_SIZE, format, ap);
    set_texture(buffer, font);
}

} // namespace

text_font text_font_big = make_big_font();
text_font text_font_small = make_small_font();

void text_init_fonts()
{
    // Guarded because scaling the small widths again would shrink them a second time.
    if (text.fonts_ready)
        return;
    text.fonts_ready = true;
    for (uint8_t& w : text_font_small.widths)
        w = font_small_scaled(w);
    text.big_picture = build_picture(font_big_coverage, 256);
    text.small_picture = build_picture(font_small_coverage, 192);
}

const iif_image* text_font_picture(const text_font* font)
{
    // Any other font has no picture, which makes text_upload_font return early.
    return font == &text_font_big ? text.big_picture : font == &text_font_small ? text.small_picture : nullptr;
}

void text_upload_font(gif_packet_buffer* buffer, const text_font* font, uint32_t rows)
{
    const iif_image* picture = text_font_picture(font);
    if (!picture)
        return;
    // rows is capped at the picture's height, so the big font's 128 uploads half of its 256 rows.
    gfx_upload_image(buffer, font->texture_address, font->texture_buffer_width, 0, 0, gs::PSMCT32,
                     picture->pixels(), picture->width, rows < picture->height ? rows : picture->height);
}

void text_draw(gif_packet_buffer* buffer, const text_font* font, int x, int right, int y, uint32_t z,
               uint32_t colour, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    format_text(buffer, font, text.draw_text, format, ap);
    va_end(ap);
    const int left = x;
    for (const char* p = text.draw_text; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        // A newline draws nothing: it moves down cell_height + 2 pixels and back to the left edge.
        if (c == '\n') {
            y += static_cast<int>(font->cell_height + 2) * 16;
            x = left;
            continue;
        }
        const int next_x = x + static_cast<int>(advance_of(font, c)) * 16;
        // There is no wrapping: the first glyph that would pass right ends the whole text.
        if (next_x > right)
            return;
        draw_glyph(buffer, font, c, x, next_x, y, z, colour);
        x = next_x;
    }
}

void text_draw_centred(gif_packet_buffer* buffer, const text_font* font, int x0, int x1, int y, uint32_t z,
                       uint32_t colour, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    format_text(buffer, font, text.centred_text, format, ap);
    va_end(ap);
    // The total is in pixels; newlines are not treated apart here and count as glyphs.
    int total = 0;
    for (const char* p = text.centred_text; *p; ++p)
        total += static_cast<int>(advance_of(font, static_cast<uint8_t>(*p)));
    const int span = x1 - x0;
    // Centres by halving in pixels, then scaling: span 180 pixels (2880) and total 100 give x0 +
    // 1440 - 800, 40 pixels in; a text wider than the span starts at x0.
    int x = span < total * 16 ? x0 : x0 + span / 2 - (total / 2) * 16;
    for (const char* p = text.centred_text; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        const int next_x = x + static_cast<int>(advance_of(font, c)) * 16;
        if (next_x > x1)
            return;
        draw_glyph(buffer, font, c, x, next_x, y, z, colour);
        x = next_x;
    }
}
