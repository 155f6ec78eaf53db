/*
 * Hands display frames from the emulation to the vertical-blank presenter through a ring of slots,
 * each a picture and a palette. The emulation fills the write slot through current_pixels and
 * current_palette, then calls frame_ring_push, which queues it and moves on to the next slot. Each
 * blank, frame_vsync_present shows the next queued slot on the GS and counts shown frames per
 * second. frame_pace sits between the two: it waits for a free slot and skips drawing a frame
 * after a blank that found nothing to show.
 */
#include "core/frame_ring.h"

#include "frontend/frontend.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/gs_regs.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

// Starts with the presenter on slot 0 and the emulation writing slot 1, nothing queued, and
// drawing on.
frame_ring_t frame_ring = {{}, {}, nullptr, nullptr, 1, 0, 0, 1, 0, 0};
frame_presenter_t frame_presenter;

namespace {

constexpr uint32_t PICTURE_BYTES = FRAME_PICTURE_WIDTH * FRAME_PICTURE_HEIGHT; // 0x20000
constexpr uint32_t PALETTE_BYTES = 256 * 2;
constexpr uint32_t HANDLER_PACKET_BYTES = 256 * 1024;

void point_at_write_slot()
{
    frame_ring.current_pixels = frame_ring.pixels[frame_ring.write_index];
    frame_ring.current_palette = frame_ring.palettes[frame_ring.write_index];
}

} // namespace

int frame_ring_init()
{
    if (!frame_ring.pixels[0]) {
        // One 64-byte-aligned block holds all pictures first and then all palettes, so palette i
        // starts after the slot-count pictures.
        auto* storage = static_cast<uint8_t*>(ee_alloc(FRAME_RING_SLOTS * (PICTURE_BYTES + PALETTE_BYTES), 64));
        for (int i = 0; i < FRAME_RING_SLOTS; ++i) {
            frame_ring.pixels[i] = storage + i * PICTURE_BYTES;
            frame_ring.palettes[i] = reinterpret_cast<uint16_t*>(storage + FRAME_RING_SLOTS * PICTURE_BYTES + i * PALETTE_BYTES);
        }
        gfx_packet_init(&frame_presenter.packets, ee_alloc(HANDLER_PACKET_BYTES, 64), HANDLER_PACKET_BYTES);
    }
    // Allocation runs only on the first call; later calls clear the queue but keep both indices.
    frame_ring.queued = 0;
    point_at_write_slot();
    return 1;
}

void frame_ring_reset()
{
    frame_ring.display_index = 0;
    frame_ring.write_index = 1;
    frame_ring.queued = 0;
    point_at_write_slot();
}

void frame_ring_push()
{
    // Only poll points run the handler, so this increment cannot interleave
    // with its decrement.
    ++frame_ring.queued;
    // Waits while the queue is full. From display 0 and write 1, the third push makes queued 3 and
    // write wraps to 0; a fourth push would wait for the handler.
    while (frame_ring.queued >= FRAME_RING_SLOTS)
        ee_wait_poll();
    frame_ring.write_index = (frame_ring.write_index + 1) % FRAME_RING_SLOTS;
    point_at_write_slot();
}

void frame_pace()
{
    // Equal indices mean the presenter still shows the slot to be written next.
    while (frame_ring.display_index == frame_ring.write_index)
        ee_wait_poll();
    // One empty blank costs one drawn frame, which lets the emulation catch up.
    if (frame_ring.missed) {
        frame_ring.missed = 0;
        frame_ring.draw = 0;
        ++frame_ring.skipped;
    } else {
        frame_ring.draw = 1;
    }
}

void frame_vsync_present(int counter_y)
{
    console_restore_gp();
    if (frame_ring.queued > 0 && !ui_menu_active) {
        gif_packet_buffer* b = &frame_presenter.packets;
        gfx_show_buffer(frame_presenter.draw_buffer);
        frame_presenter.draw_buffer ^= 1;
        gfx_draw_to_buffer(frame_presenter.draw_buffer);
        frame_ring.display_index = (frame_ring.display_index + 1) % FRAME_RING_SLOTS;
        const int slot = frame_ring.display_index;
        gfx_upload_image(b, GS_PICTURE, 512, 0, 0, gs::PSMT8, frame_ring.pixels[slot], 512, 256);
        gfx_upload_image(b, GS_PICTURE_PALETTE, 256, 0, 0, gs::PSMCT16, frame_ring.palettes[slot], 256, 1);
        gfx_set_texture(b, GS_PICTURE, 512, 512, 256, gs::PSMT8, GS_PICTURE_PALETTE, 0, gs::PSMCT16);
        // The line renderer leaves 8 rows above and 16 columns (40 cells) or
        // 48 columns (32 cells) left of the picture; the cell renderer none.
        const int h = static_cast<int>(vdp_timing.visible_lines);
        const bool wide = vdp_h40();
        const bool line = frontend_options.renderer == 0;
        const int x0 = wide ? 0 : 32, x1 = wide ? 320 : 288, width = wide ? 320 : 256;
        // For 32 cells with the line renderer, screen x runs 32 to 288 and texture u 48 to 304;
        // coordinates are scaled by 16.
        const int tx0 = line ? (wide ? 16 : 48) : 0, ty0 = line ? 8 : 0;
        gfx_draw_textured_sprite(b, x0 * 16, 0, tx0 * 16, ty0 * 16, x1 * 16, h * 16, (tx0 + width) * 16,
                                 (ty0 + h) * 16, 10, 0x80808080);
        if (frontend_options.frame_counter)
            text_draw(b, &text_font_small, 0x1E0, 320 * 16, counter_y, 50, 0xB4808080,
                      console_video_mode.ntsc ? "%d/60" : "%d/50", frame_presenter.frames_per_second);
        gfx_packet_flush_irq(b);
        --frame_ring.queued;
        ++frame_presenter.shown_this_second;
    } else {
        frame_ring.missed = 1;
    }
    ++gfx_vblank_count;
    if (gfx_vblank_count >= (console_video_mode.ntsc ? 60u : 50u)) {
        frame_presenter.frames_per_second = frame_presenter.shown_this_second;
        frame_presenter.shown_this_second = 0;
        gfx_vblank_count = 0;
    }
}

void frame_line_poll() { ee_poll(); }
