// The display frame ring between the emulation and the vertical-blank
// presenter: four slots of a 512x256 8-bit picture and a 256-colour
// palette, frame pacing, and the handler that shows queued slots.
#pragma once

#include <cstdint>

#include "frontend/gfx.h"

inline constexpr int FRAME_RING_SLOTS = 4;
inline constexpr uint32_t FRAME_PICTURE_WIDTH = 512;
inline constexpr uint32_t FRAME_PICTURE_HEIGHT = 256;

struct frame_ring_t {
    uint8_t* pixels[FRAME_RING_SLOTS];    // 512 x 256, pitch 512, DMA-visible
    uint16_t* palettes[FRAME_RING_SLOTS]; // 256 PSMCT16 colours each, DMA-visible
    uint8_t* current_pixels;              // pixels[write_index]
    uint16_t* current_palette;            // palettes[write_index]
    int32_t write_index;
    int32_t display_index;
    int32_t queued;                       // finished slots not yet shown, 0-4
    int32_t draw;                         // 1: the frame being emulated is drawn
    int32_t missed;                       // a vertical blank found nothing to show
    uint32_t skipped;                     // frames emulated without drawing
};
extern frame_ring_t frame_ring;

struct frame_presenter_t {
    int32_t shown_this_second;
    int32_t frames_per_second;            // last count, shown by the frame counter
    int32_t draw_buffer;                  // GS frame buffer being drawn
    gif_packet_buffer packets;            // the handler's own, 256 KB
};
extern frame_presenter_t frame_presenter;

int frame_ring_init();
void frame_ring_reset();
void frame_ring_push();
void frame_pace();
void frame_vsync_handler();
// The body of the vertical-blank handler: shows the next queued frame unless
// a menu owns the display, with the frame counter (when on) at `counter_y`
// (12.4 fixed point), and counts the blank.
void frame_vsync_present(int counter_y);

// The poll point after each emulated line: a vertical blank that is due runs
// its handler here.  Emulated lines take no console time of their own: the
// emulation runs as fast as the host lets it and waits for the display in
// frame_pace and frame_ring_push (headless, virtual time only moves in those
// waits, so every blank finds a frame when the emulation keeps up).
void frame_line_poll();
