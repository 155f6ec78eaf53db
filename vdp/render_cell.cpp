// The cell renderer: draws the whole picture once at the end of the frame,
// a cell at a time, from the VDP state at that moment.
//
// Coarser than the line renderer: planes scroll per cell row, there is no
// window, and shadow/highlight is a whole-picture pass.  Cells are drawn whole
// and clipped to the picture (320 pixels by 224 or 240 rows from byte 0).
#include <array>
#include <utility>

#include "core/cpu68k.h"
#include "core/log.h"
#include "frontend/frontend.h"
#include "vdp/render.h"
#include "vdp/render_common.h"

using namespace vdp_render;

namespace {

constexpr int32_t kWidth = 320;
constexpr uint32_t kMaxChain = 80;
constexpr uint32_t kCellRows = 29;
// Plane sizes in cells by size code; the size in pixels minus 1 is used as
// the wrap mask.  Code 2, which is no console size, reads as 96 cells here,
// as 64 in the line renderer and as 32 wide in the older layer renderer:
// each renderer keeps the reading its reference pictures were made with.
constexpr uint32_t kPlaneCells[4] = {32, 64, 96, 128};

int32_t picture_height() { return vdp_v30() ? 240 : 224; }

// Operator colours of palette line 3: 14 highlights, 15 shadows the pixel
// below; other colours are plain.
inline void put_operator(uint8_t* d, uint32_t c)
{
    if (c == 14)
        *d = uint8_t((*d & 63) + 64);
    else if (c == 15)
        *d = uint8_t((*d & 63) + 128);
    else if (c)
        *d = uint8_t(0x30 | c);
}

// One pattern row (already mirrored if flipped) whose pixel 0 lands at
// line[x], pixels first..end-1 (x + first >= 0: the pointer never leaves the
// picture's row, even for a cell hanging over its left edge).
template <bool Operator>
inline void put_span(uint8_t* line, int32_t x, uint32_t bits, uint8_t palette, int32_t first,
                     int32_t end)
{
    if (first == 0 && end == 8) {
        uint8_t* const d = line + x;
        if constexpr (Operator) {
            for (int i = 0; i < 8; ++i)
                put_operator(d + i, bits >> (28 - 4 * i) & 15);
        } else {
            put_masked(d, bits, false, palette);
        }
        return;
    }
    for (int32_t i = first; i < end; ++i) {
        const uint32_t c = bits >> (28 - 4 * i) & 15;
        if constexpr (Operator)
            put_operator(line + (x + i), c);
        else if (c)
            line[x + i] = uint8_t(palette | c);
    }
}

template <uint32_t Flags>
void plot(uint32_t pattern, uint32_t palette, uint8_t* picture, uint32_t pitch, int32_t x, int32_t y)
{
    constexpr bool hflip = Flags & 1;
    constexpr bool vflip = Flags & 2;
    constexpr bool operators = Flags & 4;
    const int32_t height = picture_height();
    const int32_t row0 = y < 0 ? -y : 0;
    const int32_t row_end = y + 8 > height ? height - y : 8;
    const int32_t col0 = x < 0 ? -x : 0;
    const int32_t col_end = x + 8 > kWidth ? kWidth - x : 8;
    if (row0 >= row_end || col0 >= col_end)
        return;
    const uint8_t pal = uint8_t(palette << 4);
    for (int32_t r = row0; r < row_end; ++r) {
        uint32_t bits = vram_pattern_row(pattern + 4 * uint32_t(vflip ? 7 - r : r));
        if (!bits)
            continue;
        if constexpr (hflip)
            bits = mirror_row(bits);
        uint8_t* const line = picture + size_t(y + r) * pitch;
        if (operators && palette == 3)
            put_span<true>(line, x, bits, pal, col0, col_end);
        else
            put_span<false>(line, x, bits, pal, col0, col_end);
    }
}

using PlotFn = void (*)(uint32_t, uint32_t, uint8_t*, uint32_t, int32_t, int32_t);

template <size_t... F>
constexpr std::array<PlotFn, sizeof...(F)> make_plotters(std::index_sequence<F...>)
{
    return {&plot<F>...};
}

constexpr auto kPlotters = make_plotters(std::make_index_sequence<8>{});

// Plane A is left out when the window registers say the window covers it.
// This renderer draws no window: rather than decode the window's rows and
// columns as the line renderer does, it recognises the few whole register
// values that hide plane A completely, unused bits included.
bool window_covers_screen()
{
    const uint32_t r17 = vdp_window_h_register();
    const uint32_t r18 = vdp_window_v_register();
    const uint32_t columns = vdp_h40() ? 80 : 64;
    return (r18 == 0x9F && (r17 == 0x9F || r17 == 0x80)) || r18 == 0x80 ||
           (r18 == 0 && r17 > columns);
}

} // namespace

void vdp_plotcell(uint32_t pattern, uint32_t palette, uint32_t flags, uint8_t* picture,
                  uint32_t pitch, int32_t x, int32_t y)
{
    if (flags > 7)
        ui_emulation_error("Unknown plotcell flags");
    kPlotters[flags](pattern, palette & 3, picture, pitch, x, y);
}

void vdp_cell_draw_plane(uint32_t which, uint32_t priority, uint8_t* picture, uint32_t pitch)
{
    const uint32_t plane = which ? 1 : 0;   // 0 = A, anything else B
    if (plane == 0 && window_covers_screen())
        return;

    const uint32_t columns = vdp_h40() ? 40 : 32;
    const uint32_t width_cells = kPlaneCells[vdp_plane_width_code()];
    const uint32_t width_mask = width_cells * 8 - 1;
    const uint32_t height_mask = kPlaneCells[vdp_plane_height_code()] * 8 - 1;
    const uint32_t base = plane == 0 ? vdp_plane_a_base() : vdp_plane_b_base();
    const uint32_t want = priority ? 0x8000 : 0;

    // Horizontal scroll, one value per cell row (line 8k; the last row reuses
    // line 208's) in modes 2 and 3, one for the picture in modes 0 and 1.
    const uint32_t hs_table = vdp_hscroll_base() + 2 * plane;
    const bool per_row = vdp_hscroll_mode() >= 2;
    uint32_t hstart[kCellRows];
    for (uint32_t k = 0; k < kCellRows; ++k) {
        const uint32_t line = per_row ? 8 * (k < 28 ? k : 26) : 0;
        hstart[k] = (0u - vram_word(hs_table + 4 * line)) & 0x3FF;
    }

    const bool column_scroll = vdp_column_vscroll();
    for (uint32_t c = 0; c < columns; ++c) {
        const uint32_t v = vsram_word(column_scroll ? (c & ~1u) + plane : plane) & 0x3FF;
        uint32_t yk = v & height_mask;
        const int32_t top = -int32_t(v & 7);
        for (uint32_t k = 0; k < kCellRows; ++k, yk = (yk + 8) & height_mask) {
            const uint32_t q = (hstart[k] + 8 * c) & width_mask;
            const uint32_t entry = vram_word(base + ((yk >> 3) * width_cells + (q >> 3)) * 2);
            if ((entry & 0x8000) != want)
                continue;
            kPlotters[entry >> 11 & 3]((entry & 0x7FF) * 32, entry >> 13 & 3, picture, pitch,
                                       int32_t(8 * c) - int32_t(q & 7), top + int32_t(8 * k));
        }
    }
}

void vdp_cell_shadow_picture(uint8_t* picture, uint32_t pitch)
{
    const int32_t height = picture_height();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = picture + size_t(y) * pitch;
        for (int32_t x = 0; x < kWidth; ++x)
            d[x] = uint8_t((d[x] & 63) + 128);
    }
}

uint32_t vdp_cell_draw_sprite_chain(uint32_t priority, uint8_t* picture, uint32_t pitch,
                                    uint32_t position, uint32_t entry, uint32_t table)
{
    if (position > kMaxChain) {
        log_info("%08X [VDP] Maximum of 80 sprites exceeded", cpu68k_regs.pc);
        return 0;
    }
    const int32_t y = int32_t(vram_word(entry) & 0x3FF) - 128;
    const uint32_t size = vram_byte(entry + 2);
    const uint32_t link = vram_byte(entry + 3) & 0x7F;
    const uint32_t a = vram_word(entry + 4);
    const int32_t x = int32_t(vram_word(entry + 6) & 0x1FF) - 128;
    const int32_t w = int32_t(size >> 2 & 3) + 1;
    const int32_t h = int32_t(size & 3) + 1;

    // The rest of the chain goes below this sprite.
    uint32_t drawn = 1;
    if (link)
        drawn += vdp_cell_draw_sprite_chain(priority, picture, pitch, position + 1,
                                            table + 8 * link, table);

    if ((a >> 15) != priority || y >= 240 || x >= kWidth || y + 8 * h <= 0 || x + 8 * w <= 0)
        return drawn;
    const uint32_t flags = (a >> 11 & 3) | (vdp_shadow_highlight() ? 4 : 0);
    const PlotFn plotter = kPlotters[flags];
    const uint32_t palette = a >> 13 & 3;
    for (int32_t r = 0; r < h; ++r) {
        const int32_t top = y + 8 * r;
        if (top < -7 || top > 239)
            continue;
        const int32_t rr = (flags & 2) ? h - 1 - r : r;
        for (int32_t c = 0; c < w; ++c) {
            const int32_t left = x + 8 * c;
            if (left < -7 || left > 319)
                continue;
            const int32_t cc = (flags & 1) ? w - 1 - c : c;
            const uint32_t pattern = (a & 0x7FF) + uint32_t(cc * h + rr);
            plotter(32 * pattern, palette, picture, pitch, left, top);
        }
    }
    return drawn;
}

void vdp_cell_draw_sprites(uint32_t priority, uint8_t* picture, uint32_t pitch)
{
    const uint32_t table = vdp_sprite_base();
    vdp_cell_draw_sprite_chain(priority, picture, pitch, 1, table, table);
}

void vdp_cell_render_frame(uint8_t* destination, uint32_t pitch)
{
    const int32_t height = picture_height();
    const uint8_t backdrop = uint8_t(vdp_backdrop());
    for (int32_t y = 0; y < height; ++y)
        std::memset(destination + size_t(y) * pitch, backdrop, kWidth);
    if (!vdp_display_enabled())
        return;

    if (layer_switches.plane_b_low)
        vdp_cell_draw_plane(1, 0, destination, pitch);
    if (layer_switches.plane_a_low)
        vdp_cell_draw_plane(0, 0, destination, pitch);
    if (layer_switches.shadow && vdp_shadow_highlight())
        vdp_cell_shadow_picture(destination, pitch);
    if (layer_switches.sprites_low)
        vdp_cell_draw_sprites(0, destination, pitch);
    if (layer_switches.plane_b_high)
        vdp_cell_draw_plane(1, 1, destination, pitch);
    if (layer_switches.plane_a_high)
        vdp_cell_draw_plane(0, 1, destination, pitch);
    if (layer_switches.sprites_high)
        vdp_cell_draw_sprites(1, destination, pitch);
}
