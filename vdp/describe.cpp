// Debug descriptions of the sprite table and of the planes' set-up, written
// through log_notice.
#include "core/log.h"
#include "vdp/render.h"
#include "vdp/render_common.h"

using namespace vdp_render;

uint32_t vdp_dump_sprites()
{
    const uint32_t table = vdp_sprite_base();
    log_notice("SPRITE DUMP: (base=vram+%X)", table);
    // Links reach 128 sprites; a list that comes back to one already
    // described loops and ends there.
    bool seen[128] = {};
    uint32_t count = 0;
    uint32_t sprite = 0;
    do {
        seen[sprite] = true;
        ++count;
        // Each entry is 8 bytes: y at 0-1, size at 2, link at 3, attributes at 4-5, x at 6-7;
        // sprite 3 sits at table + 24.
        const uint32_t entry = table + 8 * sprite;
        const uint32_t size = vram_byte(entry + 2);
        const uint32_t a = vram_word(entry + 4);
        const uint32_t pattern = a & 0x7FF;
        log_notice("Sprite %d @ %X", sprite, entry);
        // Stored positions are offset by 128, so a stored x of 128 prints as 0; x keeps 9 bits and
        // y 10.
        log_notice("  Pos:  %d,%d", int(vram_word(entry + 6) & 0x1FF) - 128,
                   int(vram_word(entry) & 0x3FF) - 128);
        // Size bits 2-3 are the width and bits 0-1 the height, each in cells minus 1; 0x0F prints
        // 4,4.
        log_notice("  Size: %d,%d", (size >> 2 & 3) + 1, (size & 3) + 1);
        log_notice("  Pri: %d, Pal: %d, Vflip: %d, Hflip: %d", a >> 15, a >> 13 & 3, a >> 12 & 1,
                   a >> 11 & 1);
        // 32 bytes per 8x8 pattern, and 64 for the interlaced 8x16 form.
        log_notice("  Pattern: %d (%x) @ vram+%X (%X if interlaced)", pattern, pattern,
                   32 * pattern, 64 * pattern);
        // The 7-bit mask keeps the link inside seen's 128 entries; link 0 ends the list.
        sprite = vram_byte(entry + 3) & 0x7F;
    } while (sprite != 0 && !seen[sprite]);
    // At most 128, since the loop ends on any sprite already marked.
    return count;
}

void vdp_describe()
{
    // Sizes as 32 cells per code step (code 2 as 96), as the older layer
    // renderer's heights are.
    const uint32_t hsize = vdp_plane_width_code();
    const uint32_t vsize = vdp_plane_height_code();
    // Size code 1 gives 64 cells, and code 2 gives 96.
    const uint32_t width = 32 * hsize + 32;
    const uint32_t mode = vdp_hscroll_mode();
    log_notice("VDP description:");
    log_notice("  hsize = %d (ie. width=%d)", hsize, width);
    log_notice("  vsize = %d (ie. width=%d)", vsize, 32 * vsize + 32);
    log_notice("  hmode = %d (0=full, 2=cell, 3=line)", mode);
    log_notice("  vmode = %d (0=full, 1=2cell", vdp_column_vscroll() ? 1 : 0);

    for (uint32_t plane = 0; plane < 2; ++plane) {
        const uint32_t names = plane == 0 ? vdp_plane_a_base() : vdp_plane_b_base();
        const uint32_t hscroll = vdp_hscroll_base() + 2 * plane;
        log_notice("  Layer %s:", plane == 0 ? "A" : "B");
        log_notice("    Pattern data @ vram+%08X", names);
        log_notice("    Hscroll data @ vram+%08X", hscroll);
        for (uint32_t line = 0; line < vdp_timing.visible_lines; ++line) {
            // Picks the hscroll table line: one for mode 0, line & 7 for mode 1, the cell row's
            // first line for mode 2, and each line for mode 3.
            const uint32_t entry = mode == 0 ? 0 : mode == 1 ? (line & 7) : mode == 2 ? (line & ~7u) : line;
            // Entries are 4 bytes per line, and plane B's are 2 bytes after A's; a stored 16
            // negates to 0x3F0.
            const uint32_t hoffset = (0x400 - vram_word(hscroll + 4 * entry)) & 0x3FF;
            const uint32_t voffset = (line + vsram_word(plane)) & 0x3FF;
            // Cell row times the plane width plus the cell column, 2 bytes per name-table entry.
            log_notice("     line %d: hoffset=%d=%d, voffset=%d, firstcell=vram+%08X", line, hoffset,
                       hoffset, voffset, names + ((voffset >> 3) * width + (hoffset >> 3)) * 2);
        }
    }
}
