// The line renderer: draws one display row from the VDP state of its own line.
//
// The row is painted layer over layer into the picture itself: plane B fills
// the row, later layers write only their non-zero pixels.  Row r lands at
// picture row r + 8, x = 0 at byte 16; layers spill up to 8 pixels into the
// margins on either side, which are never shown.
#include "vdp/render.h"
#include "vdp/render_common.h"

using namespace vdp_render;

vdp_line_work_t vdp_line_work;

namespace {

constexpr int32_t kMaxRows = 240;    // 30 cell rows, the tallest picture
constexpr uint32_t kMaxLinks = 256;  // a longer link chain is cut here

// Plane sizes in cells by size code.  Code 2, which is no console size, reads
// as 64 here, as 96 in the cell renderer and as 32 wide in the older layer
// renderer: each renderer keeps the reading its reference pictures were made
// with.
constexpr uint32_t kPlaneCells[4] = {32, 64, 64, 128};

// 64-byte patterns and halved vertical positions in interlace modes 1 and 3
// alike (the older layer renderer doubles its cells in mode 3 only).
bool interlaced() { return (vdp_interlace_mode() & 1) != 0; }

// What a row needs of the registers, read once per layer.
struct RowSetup {
    bool h40;                 // 40-cell mode
    bool interlace;           // 64-byte patterns, halved vertical scroll
    int32_t left;             // x of the picture's left edge in the row
    uint32_t pattern_shift;   // pattern number to address
    uint32_t row_shift;       // pattern row to byte offset
};

RowSetup row_setup()
{
    const bool h40 = vdp_h40();
    const bool interlace = interlaced();
    return {h40, interlace, h40 ? 0 : 32, interlace ? 6u : 5u, interlace ? 3u : 2u};
}

// Address of pattern row `row` (already flipped) of an entry's pattern.
inline uint32_t pattern_address(const RowSetup& s, uint32_t entry, uint32_t row)
{
    return (entry & 0x7FF) << s.pattern_shift | row << s.row_shift;
}

// Draws a pattern row of an entry at d with the entry's horizontal flip.
template <bool Opaque>
inline void put_entry_row(uint8_t* d, uint32_t bits, uint32_t entry)
{
    if constexpr (Opaque)
        put_opaque(d, bits, entry & 0x800, entry_palette(entry));
    else
        put_masked(d, bits, entry & 0x800, entry_palette(entry));
}

// Window geometry of a row: whether the whole row is window, and the window's
// columns otherwise (cells k >= h2 on the right, k < h2 on the left).
struct WindowSetup {
    bool whole_row;
    bool right;
    int32_t h2;
};

WindowSetup window_setup(int32_t row)
{
    const int32_t cell_row = row >> 3;
    const int32_t v = int32_t(vdp_window_v());
    const bool whole = vdp_window_bottom() ? cell_row >= v : cell_row < v;
    return {whole, vdp_window_right(), 2 * int32_t(vdp_window_h())};
}

// The low pass of plane A or B for one row (plane B's fills the row, its
// high cells too); the high cells with pixels are kept for the high pass.
// Cells are numbered i = 0.. from the left, cell i starting at
// x = 8 (i - 1) + (h & 7) from the picture's left edge.
template <bool PlaneA>
void draw_plane(int32_t row)
{
    constexpr bool plane_a = PlaneA;
    constexpr bool opaque = !PlaneA;
    vdp_line_work.high_count[plane_a] = 0;
    const RowSetup s = row_setup();
    const int32_t cells = s.h40 ? 41 : 33;

    int32_t first = 0, end = cells;
    if constexpr (plane_a) {
        const WindowSetup w = window_setup(row);
        if (w.whole_row)
            return;
        // Cells wholly inside the window's columns are left out.
        if (w.right)
            end = w.h2 + 1 < end ? w.h2 + 1 : end;
        else
            first = w.h2 < end ? w.h2 : end;
    }

    const uint32_t width = kPlaneCells[vdp_plane_width_code()];
    const uint32_t height = kPlaneCells[vdp_plane_height_code()];
    // One vertical scroll for the whole row, whatever vdp_column_vscroll()
    // says: unlike the cell and layer renderers this one has no 2-cell
    // column scroll.
    uint32_t v = vsram_word(plane_a ? 0 : 1);
    if (s.interlace)
        v >>= 1;
    const uint32_t y = v + uint32_t(row);
    const uint32_t fine = y & 7;

    const uint32_t mode = vdp_hscroll_mode();
    uint32_t hs = vdp_hscroll_base();
    if (mode == 2)
        hs += (uint32_t(row) & ~7u) * 4;
    else if (mode == 3)
        hs += uint32_t(row) * 4;
    const uint32_t h = vram_word(hs + (plane_a ? 0 : 2));

    // This renderer takes the table bases (planes, window, sprites) with every
    // bit of their registers, where the cell and layer renderers keep only the
    // bits the console decodes: a program that sets the others finds its
    // tables where this renderer's reference pictures show them.  Addresses
    // past 64 KB wrap in the VRAM reads.
    const uint32_t base = plane_a ? vdp_plane_a_base_unmasked() : vdp_plane_b_base_unmasked();
    const uint32_t names = base + ((y >> 3) & (height - 1)) * width * 2;
    const uint32_t column0 = 0u - (h >> 3) - 1;
    const uint32_t row_plain = fine << s.row_shift;
    const uint32_t row_flipped = (7 - fine) << s.row_shift;
    uint8_t* const d = vdp_line_work.row + s.left - 8 + int32_t(h & 7);

    vdp_line_work_t::high_cell* const high = vdp_line_work.high[plane_a];
    uint32_t high_count = 0;
    for (int32_t i = first; i < end; ++i) {
        const uint32_t entry = vram_word(names + ((column0 + uint32_t(i)) & (width - 1)) * 2);
        const uint32_t bits = vram_pattern_row(((entry & 0x7FF) << s.pattern_shift) |
                                               ((entry & 0x1000) ? row_flipped : row_plain));
        if ((entry & 0x8000) && bits)
            high[high_count++] = {d + 8 * i, bits, entry};
        if constexpr (opaque)
            put_entry_row<true>(d + 8 * i, bits, entry);
        else if (!(entry & 0x8000) && bits)
            put_entry_row<false>(d + 8 * i, bits, entry);
    }
    vdp_line_work.high_count[plane_a] = high_count;
}

// The high pass of a plane: the cells its low pass kept.
void draw_high_cells(bool plane_a)
{
    const vdp_line_work_t::high_cell* const high = vdp_line_work.high[plane_a];
    for (uint32_t k = 0, n = vdp_line_work.high_count[plane_a]; k < n; ++k)
        put_entry_row<false>(high[k].at, high[k].bits, high[k].entry);
}

// The first and last picture row of the sprite table entry at `entry`.
struct SpriteRows {
    int32_t first, last;
};
SpriteRows sprite_rows(uint32_t entry, bool interlace)
{
    const uint32_t vpos = vram_word(entry);
    const int32_t y = int32_t(interlace ? (vpos & 0x3FE) >> 1 : vpos & 0x1FF) - 128;
    return {y, y + 8 * int32_t(vram_byte(entry + 2) & 3) + 7};
}

// The per-row walk: follows the link bytes from sprite 0 into
// vdp_line_work.sprite_order and keeps the sprites whose rows reach this one.
// The renderer walks this way only as the reference for the kept walk.
void walk_sprites_for_row(int32_t row)
{
    vdp_line_work_t& w = vdp_line_work;
    const uint32_t table = vdp_sprite_base_unmasked();
    const bool interlace = interlaced();
    uint8_t* order = w.sprite_order;
    order[0] = 0;
    uint32_t links = 0;
    uint32_t on_row = 0;
    uint32_t sprite = 0;
    // Every sprite whose link is read is drawn: the last link read is not.
    do {
        const uint32_t entry = table + 8 * sprite;
        const SpriteRows rows = sprite_rows(entry, interlace);
        if (row >= rows.first && row <= rows.last)
            w.each_row_sprites[on_row++] = uint8_t(sprite);
        sprite = vram_byte(entry + 3);
        order[++links] = uint8_t(sprite);
    } while (sprite != 0 && links < kMaxLinks);
    w.sprite_count = links;
    w.row_sprites = w.each_row_sprites;
    w.row_sprite_count = on_row;
}

// The kept walk: the same links followed once, each drawn sprite filed under
// every picture row it reaches, in link order.
void walk_sprites()
{
    vdp_line_work_t& w = vdp_line_work;
    const uint32_t table = vdp_sprite_base_unmasked();
    const bool interlace = interlaced();
    w.walk_stale = false;
    w.walk_base = uint8_t(table >> 9);
    w.walk_window = uint16_t(table);
    w.walk_interlace = interlace;

    // First and last picture row of each drawn sprite (first > last: none),
    // and the change in the number of sprites from one row to the next.
    int16_t first[kMaxLinks], last[kMaxLinks];
    int16_t change[kMaxRows + 1] = {};
    uint8_t* order = w.sprite_order;
    order[0] = 0;
    uint32_t links = 0;
    uint32_t sprite = 0;
    do {
        const uint32_t entry = table + 8 * sprite;
        const SpriteRows rows = sprite_rows(entry, interlace);
        const int32_t from = rows.first > 0 ? rows.first : 0;
        const int32_t to = rows.last < kMaxRows - 1 ? rows.last : kMaxRows - 1;
        first[links] = int16_t(from);
        last[links] = int16_t(to);
        if (from <= to) {
            ++change[from];
            --change[to + 1];
        }
        sprite = vram_byte(entry + 3);
        order[++links] = uint8_t(sprite);
    } while (sprite != 0 && links < kMaxLinks);
    w.sprite_count = links;

    uint16_t fill[kMaxRows];
    uint32_t at = 0;
    int32_t on_row = 0;
    for (int32_t r = 0; r < kMaxRows; ++r) {
        on_row += change[r];
        w.walk_row_start[r] = fill[r] = uint16_t(at);
        at += uint32_t(on_row);
    }
    w.walk_row_start[kMaxRows] = uint16_t(at);
    for (uint32_t i = 0; i < links; ++i)
        for (int32_t r = first[i]; r <= last[i]; ++r)
            w.walk_rows[fill[r]++] = order[i];
}

// Points the sprite passes at the sprites of this row, walking the links
// again only when the kept walk may be out of date.
void pick_row_sprites(int32_t row)
{
    vdp_line_work_t& w = vdp_line_work;
    if (w.walk_each_row) {
        walk_sprites_for_row(row);
        return;
    }
    if (w.walk_stale || w.walk_base != uint8_t(vdp_sprite_base_unmasked() >> 9) ||
        w.walk_interlace != interlaced())
        walk_sprites();
    w.row_sprites = w.walk_rows + w.walk_row_start[row];
    w.row_sprite_count = uint32_t(w.walk_row_start[row + 1] - w.walk_row_start[row]);
}

} // namespace

void vdp_draw_plane_b_low(int32_t row) { draw_plane<false>(row); }
void vdp_draw_plane_b_high(int32_t) { draw_high_cells(false); }
void vdp_draw_plane_a_low(int32_t row) { draw_plane<true>(row); }
void vdp_draw_plane_a_high(int32_t) { draw_high_cells(true); }

void vdp_draw_window_line(int32_t row, uint32_t priority)
{
    const RowSetup s = row_setup();
    const WindowSetup w = window_setup(row);
    const uint32_t width = s.h40 ? 64 : 32;
    const int32_t cells = s.h40 ? 41 : 33;   // k = -1 to 39 (or 31), i = k + 1

    int32_t first = 0, end = cells;
    if (!w.whole_row) {
        if (w.right)
            first = w.h2 + 1 < end ? w.h2 + 1 : end;
        else
            end = w.h2 + 1 < end ? w.h2 + 1 : end;
    }

    const uint32_t want = priority ? 0x8000 : 0;
    const uint32_t names = vdp_window_base_unmasked() + ((uint32_t(row) >> 3) & 63) * width * 2;
    const uint32_t fine = uint32_t(row) & 7;
    const uint32_t row_plain = fine << s.row_shift;
    const uint32_t row_flipped = (7 - fine) << s.row_shift;
    uint8_t* const d = vdp_line_work.row + s.left - 8;

    for (int32_t i = first; i < end; ++i) {
        const uint32_t entry = vram_word(names + ((uint32_t(i) - 1) & (width - 1)) * 2);
        if ((entry & 0x8000) != want)
            continue;
        const uint32_t bits = vram_pattern_row(((entry & 0x7FF) << s.pattern_shift) |
                                               ((entry & 0x1000) ? row_flipped : row_plain));
        if (bits)
            put_entry_row<false>(d + 8 * i, bits, entry);
    }
}

void vdp_draw_sprites_line(int32_t row, uint32_t priority)
{
    const RowSetup s = row_setup();
    const uint32_t table = vdp_sprite_base_unmasked();
    const uint32_t want = priority ? 0x8000 : 0;
    uint8_t* const line = vdp_line_work.row;

    // Later sprites of the list first, so that earlier ones end up in front.
    for (uint32_t n = vdp_line_work.row_sprite_count; n-- > 0;) {
        const uint32_t entry = table + 8 * vdp_line_work.row_sprites[n];
        const uint32_t attributes = vram_word(entry + 4);
        if ((attributes & 0x8000) != want)
            continue;

        const uint32_t vpos = vram_word(entry);
        const int32_t y = int32_t(s.interlace ? (vpos & 0x3FE) >> 1 : vpos & 0x1FF) - 128;
        const int32_t x = int32_t(vram_word(entry + 6) & 0x1FF) - 128 + (s.h40 ? 0 : 32);
        const uint32_t size = vram_byte(entry + 2);
        const int32_t w = int32_t(size >> 2 & 3) + 1;
        const int32_t h = int32_t(size & 3) + 1;
        // The walk picked only sprites whose rows reach this one.
        if (x + 8 * (w - 1) < -7 || x >= 320)
            continue;

        const int32_t l = row - y;
        const bool vflip = attributes & 0x1000;
        const uint32_t cell_row = uint32_t(vflip ? h - 1 - (l >> 3) : l >> 3);
        const uint32_t pattern_row = uint32_t(vflip ? 7 - (l & 7) : l & 7);

        // Columns run left to right, or right to left with horizontal flip;
        // each adds the sprite's height to the entry (carry and all).
        const bool hflip = attributes & 0x800;
        int32_t cx = hflip ? x + 8 * (w - 1) : x;
        const int32_t step = hflip ? -8 : 8;
        uint32_t cell = (attributes + cell_row) & 0xFFFF;
        for (int32_t c = 0; c < w; ++c, cx += step, cell = (cell + uint32_t(h)) & 0xFFFF) {
            if (cx < -7 || cx > 319)
                continue;
            const uint32_t bits = vram_pattern_row(pattern_address(s, cell, pattern_row));
            if (bits)
                put_entry_row<false>(line + cx, bits, cell);
        }
    }
}

void vdp_draw_cell_row_opaque(uint16_t entry, uint32_t pattern_row, uint8_t* destination)
{
    const RowSetup s = row_setup();
    const uint32_t r = (entry & 0x1000) ? 7 - (pattern_row & 7) : pattern_row & 7;
    put_entry_row<true>(destination, vram_pattern_row(pattern_address(s, entry, r)), entry);
}

void vdp_draw_cell_row_masked(uint16_t entry, uint32_t pattern_row, uint8_t* destination)
{
    const RowSetup s = row_setup();
    const uint32_t r = (entry & 0x1000) ? 7 - (pattern_row & 7) : pattern_row & 7;
    put_entry_row<false>(destination, vram_pattern_row(pattern_address(s, entry, r)), entry);
}

void vdp_line_render(uint8_t* destination, uint32_t pitch, int32_t row)
{
    // Rows beyond the tallest picture would leave the frame slot.
    if (row < 0 || row >= kMaxRows)
        return;
    uint8_t* const line = destination + size_t(row + 8) * pitch + 16;
    vdp_line_work.row = line;
    // Each frame walks the links at least once, from its first row.
    if (row == 0)
        vdp_line_work.walk_stale = true;

    if (!vdp_display_enabled()) {
        std::memset(line, 0, 320);
        return;
    }

    pick_row_sprites(row);
    vdp_draw_plane_b_low(row);
    vdp_draw_plane_a_low(row);
    vdp_draw_window_line(row, 0);
    vdp_draw_sprites_line(row, 0);
    vdp_draw_plane_b_high(row);
    vdp_draw_plane_a_high(row);
    vdp_draw_window_line(row, 1);
    vdp_draw_sprites_line(row, 1);
}

void vdp_line_forget_sprites() { vdp_line_work.walk_stale = true; }
