// The vertical-blank presenter's cost per shown frame: the environment
// clear, the 8-bit picture and palette upload, and the textured, blended
// 320x224 sprite of a 40-cell NTSC frame through the software GS.  With
// argument 1 every frame is read out as the window reads it; without, as in
// a headless run, the picture waits in the GS until a clear covers it.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/gs.h"
#include "vdp/vdp.h"

static void BM_PresentOneFrame(benchmark::State& state)
{
    ee_host.output = ee_display_output::headless;
    ee_kernel_reset();
    ui_menu_active = 0;
    console_init_video();
    frame_ring_reset();
    frontend_options.renderer = 0;
    vdp_state.regs[12] = 0x81; // 40 cells
    vdp_timing.visible_lines = 224;
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
    // A picture of every colour, black (shown through the blend) among them.
    for (int i = 0; i < 4; ++i) {
        for (int p = 0; p < 512 * 256; ++p)
            frame_ring.pixels[i][p] = static_cast<uint8_t>(p * 7);
        for (int c = 0; c < 256; ++c)
            frame_ring.palettes[i][c] = static_cast<uint16_t>(c * 0x0421 * 3 & 0x7FFF);
    }
    const uint64_t drawn = gs_stats().primitives;
    const bool read_out = state.range(0) != 0;
    for (auto _ : state) {
        frame_ring_push();
        ee_wait_poll(); // the next blank shows it
        if (read_out)
            benchmark::DoNotOptimize(gs_read_display().pixels.data());
    }
    if (gs_stats().primitives == drawn)
        state.SkipWithError("the presenter drew nothing");
}
BENCHMARK(BM_PresentOneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
