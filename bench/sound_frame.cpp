// Rendering one video frame of sound: six FM channels and the PSG with noise.
#include <benchmark/benchmark.h>

#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "sound/ym2612.h"
#include "vdp/vdp.h"

namespace {

void write(int part, uint32_t reg, uint32_t value)
{
    sound_ym2612_write(2 * part, static_cast<uint8_t>(reg));
    sound_ym2612_write(2 * part + 1, static_cast<uint8_t>(value));
}

// All six channels sounding (a different algorithm on each) and all four PSG channels.
void busy_chips()
{
    frontend_options.sound_on = 1;
    sound_set_console_refresh(60);
    vdp_init();  // the chips take their clocks from the VDP's timing
    sound_reset();
    for (int ch = 0; ch < 6; ++ch) {
        const int part = ch / 3;
        const uint32_t c = static_cast<uint32_t>(ch % 3);
        write(part, 0xB0 + c, static_cast<uint32_t>(ch + 2) | 0x18);
        for (uint32_t op = 0; op < 16; op += 4) {
            write(part, 0x30 + c + op, 0x01 + op / 4);
            write(part, 0x40 + c + op, 0x10);
            write(part, 0x50 + c + op, 0x1F);
            write(part, 0x80 + c + op, 0x0F);  // sustain level 0, kept forever
        }
        write(part, 0xA4 + c, 4 << 3 | 2);
        write(part, 0xA0 + c, 0x40 + 0x10 * c);
        write(0, 0x28, 0xF0 | (ch < 3 ? c : 4 + c));
    }
    for (uint8_t b : {0x8E, 0x0F, 0x90, 0xA5, 0x0A, 0xB2, 0xC3, 0x05, 0xD4, 0xE4, 0xF3})
        sound_psg_write(b);
}

void BM_SoundFrameFmAndPsg(benchmark::State& state)
{
    busy_chips();
    for (auto _ : state) {
        sound_frame_begin();
        sound_mix_frame();
        benchmark::DoNotOptimize(sound_state.clip_buffers[0][100]);
    }
    state.SetItemsProcessed(state.iterations() * sound_state.samples_per_frame);
}
BENCHMARK(BM_SoundFrameFmAndPsg);

// The whole frame as the scheduler drives it: line spans, render, resampling.
void BM_SoundFrameWithLines(benchmark::State& state)
{
    busy_chips();
    write(0, 0x24, 0x80);
    write(0, 0x27, 0x05);
    for (auto _ : state) {
        for (uint32_t line = 0; line < vdp_timing.lines_per_frame; ++line) {
            sched_state.line = line;
            if (line == 0)
                sound_frame_begin();
            sound_line();
        }
        sound_frame_end();
        benchmark::DoNotOptimize(sound_state.out_buffers[0][100]);
    }
}
BENCHMARK(BM_SoundFrameWithLines);

}  // namespace
