// Helpers shared by the sound tests: a fresh sound module, frames run line by
// line as the scheduler runs them, YM2612 and PSG writes, and WAV files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "sound/ym2612.h"
#include "vdp/vdp.h"

namespace sound_test {

// Sound on, NTSC timing, the given output refresh; both chips reset.
inline void fresh_sound(uint32_t refresh = 60, uint32_t lines = 262)
{
    frontend_options.sound_on = 1;
    vdp_timing.master_clock = lines == 312 ? 53200000 : 53693100;
    vdp_timing.lines_per_frame = lines;
    sound_set_console_refresh(refresh);
    sound_reset();
}

// Writes register reg of port pair part (0 or 1) through the ports.
inline int ym(uint32_t reg, uint32_t value, int part = 0)
{
    sound_ym2612_write(2 * part, static_cast<uint8_t>(reg));
    return ym2612_write(2 * part + 1, value);
}

// One register write at a line of a frame.
struct timed_write {
    uint32_t frame;
    uint32_t line;
    enum { YM0, YM1, PSG } chip;
    uint32_t reg;    // unused for the PSG
    uint32_t value;
};

// Runs frames as the scheduler does (writes land at the start of their line)
// and returns the 48 kHz output as interleaved left/right samples.
inline std::vector<int16_t> run_frames(uint32_t frames, const std::vector<timed_write>& writes = {})
{
    std::vector<int16_t> out;
    size_t next = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t line = 0; line < vdp_timing.lines_per_frame; ++line) {
            sched_state.line = line;
            if (line == 0)
                sound_frame_begin();
            for (; next < writes.size() && writes[next].frame == f && writes[next].line == line; ++next) {
                const auto& w = writes[next];
                if (w.chip == timed_write::PSG)
                    sound_psg_write(static_cast<uint8_t>(w.value));
                else
                    ym(w.reg, w.value, w.chip == timed_write::YM1 ? 1 : 0);
            }
            sound_line();
        }
        sound_frame_end();
        for (uint32_t i = 0; i < sound_state.out_samples_per_frame; ++i) {
            out.push_back(sound_state.out_buffers[0][i]);
            out.push_back(sound_state.out_buffers[1][i]);
        }
    }
    return out;
}

// 16-bit stereo WAV at 48000 Hz.
bool write_wav(const std::string& path, const std::vector<int16_t>& interleaved);
bool read_wav(const std::string& path, std::vector<int16_t>& interleaved, uint32_t* rate = nullptr,
              uint32_t* channels = nullptr);

// One side (0 left, 1 right) of interleaved samples in [first, last) frames.
std::vector<int16_t> side(const std::vector<int16_t>& interleaved, int which, size_t first = 0, size_t last = SIZE_MAX);
// Frequency in Hz of a periodic signal at rate Hz, from the mean crossings.
double measured_frequency(const std::vector<int16_t>& samples, double rate);

}  // namespace sound_test

namespace sound_test {

// Operators of a channel (0-5) by operator number 1-4, for register offsets.
inline uint32_t op_offset(int op) { return op == 1 ? 0 : op == 2 ? 8 : op == 3 ? 4 : 12; }

// A voice on channel ch: the given algorithm and feedback; the operators in
// loud have total level 0, the others 127; multiple 1, fastest attack, no
// decay (sustain level 0), release rate r.
inline void voice(int ch, uint32_t algorithm, uint32_t feedback, std::initializer_list<int> loud, uint32_t release = 15)
{
    const int part = ch / 3;
    const uint32_t c = static_cast<uint32_t>(ch % 3);
    ym(0xB0 + c, feedback << 3 | algorithm, part);
    for (int op = 1; op <= 4; ++op) {
        const uint32_t r = c + op_offset(op);
        bool on = false;
        for (int l : loud)
            on |= l == op;
        ym(0x30 + r, 0x01, part);
        ym(0x40 + r, on ? 0 : 127, part);
        ym(0x50 + r, 0x1F, part);
        ym(0x60 + r, 0x00, part);
        ym(0x70 + r, 0x00, part);
        ym(0x80 + r, 0x00 | release, part);
    }
}

inline void frequency(int ch, uint32_t fnum, uint32_t block)
{
    const int part = ch / 3;
    const uint32_t c = static_cast<uint32_t>(ch % 3);
    ym(0xA4 + c, block << 3 | fnum >> 8, part);
    ym(0xA0 + c, fnum & 0xFF, part);
}

// Key byte of register 0x28 for channel ch with the operators' bits.
inline uint32_t key(int ch, uint32_t operators = 0xF0) { return operators | (ch >= 3 ? 4u + ch - 3 : ch); }

// The frequency in Hz that F-number and block give at the NTSC chip clock.
inline double fm_hz(uint32_t fnum, uint32_t block) { return fnum * (1 << block) * (7670442.0 / 144.0) / (1 << 21); }

}  // namespace sound_test
