// Shows the display path on its own: a moving test picture queued through
// the frame ring and presented at each vertical blank, with the frame
// counter, in a window or headless.
//
//   display_demo [--window | --headless] [--pal | --ntsc] [--png=out%d.png --png-interval=N] [frames]
#include <cstdio>
#include <cstdlib>

#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "vdp/vdp.h"
#include "vdp/vdp_regs.h"

namespace {

// A 40-cell picture in the line renderer's layout: colour bars that move one
// pixel per frame over a checkerboard.
void draw_picture(uint8_t* pixels, uint16_t* palette, uint32_t frame, uint32_t visible)
{
    for (uint32_t y = 0; y < visible; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            const uint32_t bar = ((x + frame) / 20) % 16;
            const bool check = ((x / 8) ^ (y / 8)) & 1;
            pixels[(y + 8) * 512 + 16 + x] = static_cast<uint8_t>(y < visible / 2 ? bar : 16 + check);
        }
    for (uint32_t i = 0; i < 16; ++i)
        palette[i] = static_cast<uint16_t>((i & 1 ? 31 : 8) | (i & 2 ? 31 : 8) << 5 | (i & 4 ? 31 : 8) << 10);
    palette[16] = 0x2108;
    palette[17] = 0x6318;
}

} // namespace

int main(int argc, char** argv)
{
    ee_host.output = ee_display_output::window;
    argc = ee_host_parse_options(argc, argv);
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
    ui_menu_active = 0;
    console_init_video();
    vdp_set_register(12, 0x81); // 40 cells
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
    gfx_packet_flush(&ui_packet_buffer);
    for (long f = 0; f < frames; ++f) {
        frame_pace();
        if (frame_ring.draw)
            draw_picture(frame_ring.current_pixels, frame_ring.current_palette, static_cast<uint32_t>(f),
                         vdp_timing.visible_lines);
        for (uint32_t line = 0; line < vdp_timing.lines_per_frame; ++line)
            frame_line_poll();
        if (frame_ring.draw)
            frame_ring_push();
    }
    std::printf("%ld frames, %u shown per second, %u skipped\n", frames,
                static_cast<unsigned>(frame_presenter.frames_per_second), frame_ring.skipped);
    return 0;
}
