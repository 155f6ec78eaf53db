// The older layer renderer: each line is drawn into separate sprite, plane A
// and plane B buffers with a priority buffer, then composed pixel by pixel
// with full shadow/highlight.  It keeps the per-line sprite limits and sets
// the sprite collision flag.  Nothing in the running system calls it.
#include <algorithm>
#include <initializer_list>

#include "core/log.h"
#include "vdp/render.h"
#include "vdp/render_common.h"

using namespace vdp_render;

namespace {

constexpr int32_t kLine = 320;
constexpr uint8_t kBPriority = 1, kAPriority = 2, kSpritePriority = 4;
constexpr uint8_t kShadowOperator = 0x3F, kHighlightOperator = 0x3E;

struct LayerSetup {
    bool h40;
    bool double_res;     // interlace mode 3: 16-row cells of 64-byte patterns
    int32_t width;       // line width in pixels
    uint32_t cell_rows;  // pixel rows per cell
};

LayerSetup layer_setup()
{
    // This older renderer has 16-row cells in double resolution (interlace
    // mode 3) only, and is kept as it was; the line renderer takes 64-byte
    // patterns in interlace mode 1 as well.
    const bool h40 = vdp_h40();
    const bool dbl = vdp_interlace_mode() == 3;
    return {h40, dbl, h40 ? 320 : 256, dbl ? 16u : 8u};
}

// The window-row rule, in cells of the line's height.
bool window_line(int32_t line, const LayerSetup& s)
{
    const int32_t cell = line / int32_t(s.cell_rows);
    const int32_t v = int32_t(vdp_window_v());
    return vdp_window_bottom() ? cell >= v : cell < v;
}

// Pixel `column` (0-7) of row `row` of the cell of `entry`, flips applied.
uint8_t cell_pixel(uint32_t entry, uint32_t row, uint32_t column, const LayerSetup& s)
{
    if (entry & 0x1000)
        row = s.cell_rows - 1 - row;
    if (entry & 0x800)
        column = 7 - column;
    const uint32_t bits = vram_pattern_row((entry & 0x7FF) * s.cell_rows * 4 + row * 4);
    const uint32_t c = bits >> (28 - 4 * column) & 15;
    return c ? uint8_t(entry_palette(entry) | c) : 0;
}

// First non-zero of the values, else the backdrop k.
uint8_t first_of(uint8_t k, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        if (v)
            return v;
    return k;
}

// The composition of one pixel from its layers by priority key:
// shadow/highlight 8 | sprite high 4 | plane A high 2 | plane B high 1.
uint8_t compose(uint32_t key, uint8_t s, uint8_t a, uint8_t b, uint8_t k)
{
    // A sprite pixel of 0 or an operator lets `under` through (shadowed or
    // highlighted by the operator); any other sprite pixel is shown itself.
    const auto through_sprite = [s](uint8_t under) -> uint8_t {
        if (s == kShadowOperator)
            return under | 0x80;
        if (s == kHighlightOperator)
            return under | 0x40;
        return s ? s : under;
    };
    switch (key) {
    case 0: case 4: case 6: case 7: return first_of(k, {s, a, b});
    case 1: return first_of(k, {b, s, a});
    case 2: return first_of(k, {a, s, b});
    case 3: return first_of(k, {a, b, s});
    case 5: return first_of(k, {s, b, a});
    case 8:
    case 12:
        // Nothing of priority: all shadowed but what a normal sprite covers
        // (itself shadowed without sprite priority).
        if (s == 0 || s == kShadowOperator)
            return first_of(k, {a, b}) | 0x80;
        if (s == kHighlightOperator)
            return first_of(k, {a, b});
        return key == 8 ? s | 0x80 : s;
    case 9: return b ? b : through_sprite(first_of(k, {a}));
    case 10: return a ? a : through_sprite(first_of(k, {b}));
    case 11: return a ? a : b ? b : through_sprite(k);
    case 13: return through_sprite(first_of(k, {b, a}));
    default: return through_sprite(first_of(k, {a, b}));   // 14, 15
    }
}

struct LineSprite {
    int32_t x;
    int32_t y;
    uint32_t width;      // cells
    uint32_t height;     // cells
    uint32_t attributes;
    uint32_t drawn;      // cells left to it by the line's budget
};

} // namespace

void vdp_layer_sprites(int32_t line, uint8_t* priorities, uint8_t* sprites)
{
    const LayerSetup s = layer_setup();
    const uint32_t table = vdp_sprite_base();
    const uint32_t max_sprites = s.h40 ? 20 : 16;
    const uint32_t max_cells = s.h40 ? 40 : 32;

    // Collect the sprites on the line in link order.
    LineSprite found[20];
    uint32_t count = 0;
    uint32_t sprite = 0;
    for (uint32_t steps = 0; steps < 256 && count < max_sprites; ++steps) {
        const uint32_t entry = table + 8 * sprite;
        const uint32_t size = vram_byte(entry + 2);
        const uint32_t h = (size & 3) + 1;
        const int32_t y = s.double_res ? int32_t(vram_word(entry) & 0x3FF) - 256
                                       : int32_t(vram_word(entry) & 0x1FF) - 128;
        const int32_t rows = int32_t(h * s.cell_rows);
        if (y <= line && line < y + rows)
            found[count++] = {int32_t(vram_word(entry + 6) & 0x1FF) - 128, y, (size >> 2 & 3) + 1, h,
                              vram_word(entry + 4), 0};
        sprite = vram_byte(entry + 3) & 0x7F;
        if (sprite == 0)
            break;
    }

    // Apply the masking sprite and the line's cell budget.
    uint32_t cells_left = max_cells;
    uint32_t kept = 0;
    for (; kept < count; ++kept) {
        LineSprite& sp = found[kept];
        if (sp.x == -128)
            break;
        if (sp.x == -127)
            log_info("Warning: Use of hpos = 1 in plotter");
        if (cells_left == 0)
            break;
        sp.drawn = std::min(sp.width, cells_left);
        cells_left -= sp.drawn;
    }

    // The first sprite of the list ends up in front.
    while (kept-- > 0) {
        const LineSprite& sp = found[kept];
        const uint32_t a = sp.attributes;
        uint32_t l = uint32_t(line - sp.y);
        if (a & 0x1000)
            l = sp.height * s.cell_rows - 1 - l;
        const uint32_t cell_row = l / s.cell_rows;
        const uint32_t pattern_row = l % s.cell_rows;
        const bool hflip = a & 0x800;
        const uint8_t palette = entry_palette(a);
        const uint8_t priority = (a & 0x8000) ? kSpritePriority : 0;
        for (uint32_t j = 0; j < sp.drawn; ++j) {
            const uint32_t column = hflip ? sp.width - 1 - j : j;
            const uint32_t pattern = (a & 0x7FF) + column * sp.height + cell_row;
            uint32_t bits = vram_pattern_row(pattern * s.cell_rows * 4 + pattern_row * 4);
            if (hflip)
                bits = mirror_row(bits);
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t x = sp.x + 8 * int32_t(j) + i;
                const uint32_t c = bits >> (28 - 4 * i) & 15;
                if (!c || x < 0 || x >= s.width)
                    continue;
                // Two sprites meet where one finds the other's pixel below.
                if (sprites[x])
                    vdp_state.collision = 1;
                priorities[x] = uint8_t((priorities[x] & ~kSpritePriority) | priority);
                sprites[x] = uint8_t(palette | c);
            }
        }
    }
}

void vdp_layer_plane(int32_t line, uint8_t* priorities, uint8_t* pixels, uint32_t which)
{
    const uint32_t plane = which ? 1 : 0;   // 0 = A, anything else B
    const LayerSetup s = layer_setup();
    int32_t from = 0;
    if (plane == 0) {
        const bool right = vdp_window_right();
        const int32_t h = int32_t(vdp_window_h());
        const int32_t cells = s.width / 8;
        if (window_line(line, s) || (!right && 2 * h >= cells) || (right && h == 0))
            return;
        if (!right && h > 0)
            from = 16 * h;   // decided below against the fine scroll
    }

    // Size code 2, which is no console size, gives a 32-cell plane whose rows
    // all show cell row 0 here (and a 96-cell height); the line and cell
    // renderers read it as 64 and 96 cells, each keeping the reading its
    // reference pictures were made with.
    const uint32_t wcode = vdp_plane_width_code();
    const uint32_t hcode = vdp_plane_height_code();
    const uint32_t width = wcode == 2 ? 32 : 32 * (wcode + 1);
    const uint32_t height = 32 * (hcode + 1);
    const bool first_row_only = wcode == 2;
    const uint32_t plane_width = width * 8;
    const uint32_t plane_height = height * s.cell_rows;
    const uint32_t base = plane == 0 ? vdp_plane_a_base() : vdp_plane_b_base();

    const uint32_t mode = vdp_hscroll_mode();
    const uint32_t n = uint32_t(line);
    const uint32_t entry = mode == 0 ? 0 : mode == 1 ? (n & 7) : mode == 2 ? (n & ~7u) : n;
    const uint32_t hscroll = vram_word(vdp_hscroll_base() + 4 * entry + 2 * plane);
    if (from && (hscroll & 15) == 0)
        from = 0;

    const bool column_scroll = vdp_column_vscroll();
    const int32_t fine = int32_t(hscroll & 15);
    const uint8_t priority_bit = plane == 0 ? kAPriority : kBPriority;
    for (int32_t x = from; x < s.width; ++x) {
        uint32_t v = 0;
        if (!column_scroll)
            v = vsram_word(plane);
        else if (x >= fine)
            v = vsram_word(2 * uint32_t((x - fine) >> 4) + plane);
        const uint32_t py = (n + v) % plane_height;
        const uint32_t px = (uint32_t(x) - hscroll) % plane_width;
        const uint32_t cell_row = first_row_only ? 0 : py / s.cell_rows;
        const uint32_t name = vram_word(base + (cell_row * width + px / 8) * 2);
        pixels[x] = cell_pixel(name, py % s.cell_rows, px & 7, s);
        if (name & 0x8000)
            priorities[x] |= priority_bit;
    }
}

void vdp_layer_window(int32_t line, uint8_t* priorities, uint8_t* pixels)
{
    const LayerSetup s = layer_setup();
    int32_t from = 0, to = s.width;
    if (!window_line(line, s)) {
        const int32_t edge = std::min(16 * std::min(int32_t(vdp_window_h()), 20), s.width);
        if (vdp_window_right())
            from = edge;
        else
            to = edge;
        for (int32_t x = from; x < to; ++x) {
            pixels[x] = 0;
            priorities[x] &= uint8_t(~kAPriority);
        }
    }

    const uint32_t width = s.h40 ? 64 : 32;
    const uint32_t row = uint32_t(line) / s.cell_rows;
    const uint32_t names = vdp_window_base() + (row & 63) * width * 2;
    const uint32_t pattern_row = uint32_t(line) % s.cell_rows;
    for (int32_t x = from; x < to; ++x) {
        const uint32_t name = vram_word(names + (uint32_t(x / 8) & (width - 1)) * 2);
        pixels[x] = cell_pixel(name, pattern_row, uint32_t(x) & 7, s);
        if (name & 0x8000)
            priorities[x] |= kAPriority;
    }
}

void vdp_layer_render_line(int32_t line, uint8_t* destination, uint32_t field)
{
    uint8_t sprites[kLine] = {}, plane_a[kLine] = {}, plane_b[kLine] = {}, priorities[kLine] = {};
    const uint8_t backdrop = uint8_t(vdp_backdrop());
    if (!vdp_display_enabled()) {
        std::memset(destination, backdrop, kLine);
        return;
    }
    const LayerSetup s = layer_setup();
    const int32_t n = s.double_res ? 2 * line + int32_t(field & 1) : line;

    if (layer_switches.sprites_low || layer_switches.sprites_high)
        vdp_layer_sprites(n, priorities, sprites);
    if (layer_switches.plane_a_low || layer_switches.plane_a_high)
        vdp_layer_plane(n, priorities, plane_a, 0);
    if (layer_switches.window_low || layer_switches.window_high)
        vdp_layer_window(n, priorities, plane_a);
    if (layer_switches.plane_b_low || layer_switches.plane_b_high)
        vdp_layer_plane(n, priorities, plane_b, 1);

    const uint32_t shadow = vdp_shadow_highlight() ? 8 : 0;
    for (int32_t x = 0; x < kLine; ++x)
        destination[x] = compose(shadow | priorities[x], sprites[x], plane_a[x], plane_b[x], backdrop);
}
