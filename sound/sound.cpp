// The sound glue: per-line DAC and timers, the frame's render, mix, clamp and
// 24000 -> 48000 Hz resampling, the hand-off to the PCM output, and the ports.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "sound/vkpcm.h"
#include "sound/ym2612.h"
#include "vdp/vdp.h"

// The one record every function here shares; its arrays hold at most 960 samples per side, the 50
// Hz output frame.
sound_state_t sound_state;

namespace {

int sound_hw_start() { return 0; }
void sound_hw_stop() {}

// This is read on every call, so switching sound off in the front-end takes effect at the next
// line or frame end, with no reset.
bool sound_on() { return frontend_options.sound_on != 0; }

}  // namespace

uint32_t sound_console_refresh() { return sound_state.console_refresh; }

// Any value but 50 becomes 60 (59 gives 60). The sample counts change only when sound_init next
// runs.
void sound_set_console_refresh(uint32_t hz) { sound_state.console_refresh = hz == 50 ? 50 : 60; }

// The sample counts come from the stored refresh. At 60 Hz that is 24000 / 60 = 400 chip samples
// and 48000 / 60 = 800 output samples a frame; at 50 Hz it is 480 and 960. FM runs at master clock
// / 7 and the PSG at master / 15, both at 24000 Hz. An FM failure stops output again and returns
// 1.
int sound_init()
{
    auto& s = sound_state;
    const uint32_t refresh = sound_console_refresh();
    s.samples_per_frame = sound_rate / refresh;
    s.out_samples_per_frame = 48000 / refresh;
    if (const int r = sound_start(); r != 0)
        return r;
    const uint32_t master = vdp_timing.master_clock;
    if (ym2612_init(static_cast<int32_t>(master / 7), static_cast<int32_t>(sound_rate), 0) != 0) {
        log_info("YM2612 failed init");
        sound_stop();
        return 1;
    }
    psg_init(master / 15, sound_rate);
    log_info("YM2612 Initialised @ sample rate %d", sound_rate);
    return 0;
}

// Shuts down and then inits, which also applies a console refresh changed since the last init.
int sound_reset()
{
    sound_shutdown();
    return sound_init();
}

void sound_shutdown()
{
    sound_stop();
    ym2612_end();
}

int sound_start()
{
    auto& s = sound_state;
    if (s.started)
        sound_stop();
    log_info("Starting sound...");
    if (sound_hw_start() == -1) {
        log_info("Failed to start sound hardware");
        return -1;
    }
    s.started = 1;
    log_info("Started sound.");
    return 0;
}

void sound_stop()
{
    auto& s = sound_state;
    if (!s.started)
        return;
    log_info("Stopping sound...");
    sound_hw_stop();
    s.started = 0;
    log_info("Stopped sound.");
}

void sound_frame_begin()
{
    auto& s = sound_state;
    // The chip routines add into these buffers and never clear them, so each frame must start from
    // zero before its first sound_line.
    std::fill_n(s.mix_buffers[0], s.samples_per_frame, 0);
    std::fill_n(s.mix_buffers[1], s.samples_per_frame, 0);
}

void sound_line()
{
    auto& s = sound_state;
    const uint32_t line = sched_state.line;
    const uint32_t lines = vdp_timing.lines_per_frame;
    if (lines == 0 || line >= lines)
        return;
    const uint32_t start = s.samples_per_frame * line / lines;
    const uint32_t end = s.samples_per_frame * (line + 1) / lines;
    if (!sound_on())
        return;
    const sound_buffer_pair span{s.mix_buffers[0] + start, s.mix_buffers[1] + start};
    // This skips lines whose slice rounds down to zero samples, which happens when there are more
    // lines than samples.
    if (end > start)
        ym2612_update_dac_and_timers(span, static_cast<int>(end - start));
}

void sound_frame_end()
{
    if (!sound_on())
        return;
    // The mix must come first, because output reads the clip buffers that the mix fills.
    sound_mix_frame();
    sound_output_frame();
}

void sound_mix_frame()
{
    auto& s = sound_state;
    const sound_buffer_pair frame{s.mix_buffers[0], s.mix_buffers[1]};
    const int n = static_cast<int>(s.samples_per_frame);
    // The DAC and timers were already added line by line; PSG and then FM now add the whole frame
    // on top.
    if (s.psg_enabled)
        psg_update(frame, n);
    if (s.fm_enabled)
        ym2612_update(frame, n);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < n; ++i) {
            // The sum is clamped to 16 bits (40000 becomes 32767) and kept both here and as int16
            // for the resampler.
            const int32_t v = std::clamp(s.mix_buffers[side][i], -32768, 32767);
            s.mix_buffers[side][i] = v;
            s.clip_buffers[side][i] = static_cast<int16_t>(v);
        }
    }
}

void sound_output_frame()
{
    auto& s = sound_state;
    sound_resample(s.clip_buffers[0], s.clip_buffers[1], s.out_buffers[0], s.out_buffers[1],
                   s.out_samples_per_frame, s.samples_per_frame);
    // With wait 1 this returns only after both DMA transfers finish, so next frame's buffers may
    // be overwritten.
    vkpcm_enqueue(s.out_buffers[0], s.out_buffers[1], s.out_samples_per_frame, 1);
}

void sound_resample(const int16_t* source_left, const int16_t* source_right, int16_t* destination_left,
                    int16_t* destination_right, uint32_t out, uint32_t spf)
{
    if (spf == 0)
        return;
    // The ratio is an integer: 800 / 400 = 2, so output i takes source i / 2 and each sample
    // appears twice. If out is below spf the ratio is 0 and nothing is written.
    const uint32_t ratio = out / spf;
    const uint32_t total = spf * ratio;
    if (total < 1)
        return;
    for (uint32_t i = 0; i < total; ++i) {
        destination_left[i] = source_left[i / ratio];
        destination_right[i] = source_right[i / ratio];
    }
}

// The port is ignored; every read returns the low byte of the status, which holds the timer flags.
uint8_t sound_ym2612_read(int) { return static_cast<uint8_t>(ym2612_read() & 0xFF); }

void sound_ym2612_write(int port, uint8_t byte) { ym2612_write(port & 0xFF, byte); }

void sound_psg_write(uint8_t byte) { psg_write(byte); }

void sound_ym2612_reset() { ym2612_reset(); }
