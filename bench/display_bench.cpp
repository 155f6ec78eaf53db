// The vertical-blank presenter's cost per shown frame: the environment
// clear, the 8-bit picture and palette upload, the textured sprite and the
// frame counter through the software GS.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"

static void BM_PresentOneFrame(benchmark::State& state)
{
    ee_host.output = ee_display_output::headless;
    ee_kernel_reset();
    ui_menu_active = 0;
    console_init_video();
    frame_ring_reset();
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
    for (int i = 0; i < 4; ++i)
        for (int p = 0; p < 512 * 256; ++p)
            frame_ring.pixels[i][p] = static_cast<uint8_t>(p * 7);
    for (auto _ : state) {
        frame_ring_push();
        ee_wait_poll(); // the next blank shows it
    }
}
BENCHMARK(BM_PresentOneFrame)->Unit(benchmark::kMicrosecond);

// The drawing environment's full clear of a 320x256 frame buffer.
static void BM_ClearFrameBuffer(benchmark::State& state)
{
    ee_host.output = ee_display_output::headless;
    ee_kernel_reset();
    console_init_video();
    for (auto _ : state) {
        gfx_draw_to_buffer(0);
        gfx_dma_wait_gif();
    }
}
BENCHMARK(BM_ClearFrameBuffer)->Unit(benchmark::kMicrosecond);
