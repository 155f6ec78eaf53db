// Register-write traces rendered to 48 kHz stereo and compared with stored
// reference WAVs (tests/sound/ref).  Each trace is also measured, so a
// reference that is stored again is vetted the same way: pitch against
// frequency number and block, PSG periods, the clamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

#include "sound_test_util.h"

using namespace sound_test;

namespace {

using W = timed_write;

std::string reference_path(const char* name) { return std::string(ZEVO_SOURCE_DIR) + "/tests/sound/ref/" + name; }

// Compares with the stored reference; ZEVO_UPDATE_SOUND_REFS=1 stores it anew.
void expect_reference(const char* name, const std::vector<int16_t>& rendered)
{
    const std::string path = reference_path(name);
    if (std::getenv("ZEVO_UPDATE_SOUND_REFS") != nullptr) {
        ASSERT_TRUE(write_wav(path, rendered)) << path;
        return;
    }
    std::vector<int16_t> stored;
    uint32_t rate = 0, channels = 0;
    ASSERT_TRUE(read_wav(path, stored, &rate, &channels)) << "missing reference " << path
                                                          << " (ZEVO_UPDATE_SOUND_REFS=1 stores it)";
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(channels, 2u);
    ASSERT_EQ(stored.size(), rendered.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != rendered[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "first at sample " << first / 2 << (first % 2 ? " right" : " left");
}

// Output frames of 48 kHz per video frame at 60 Hz.
constexpr size_t per_frame = 800;

int16_t peak(const std::vector<int16_t>& s)
{
    int16_t p = 0;
    for (int16_t v : s)
        p = std::max<int16_t>(p, static_cast<int16_t>(std::abs(v)));
    return p;
}

std::vector<W> fm_voice_writes(uint32_t frame, int ch, uint32_t algorithm, uint32_t feedback,
                               std::initializer_list<int> loud, uint32_t pan, uint32_t release)
{
    std::vector<W> w;
    const auto part = ch < 3 ? W::YM0 : W::YM1;
    const uint32_t c = static_cast<uint32_t>(ch % 3);
    w.push_back({frame, 0, part, 0xB0 + c, feedback << 3 | algorithm});
    w.push_back({frame, 0, part, 0xB4 + c, pan});
    for (int op = 1; op <= 4; ++op) {
        const uint32_t r = c + op_offset(op);
        bool on = false;
        for (int l : loud)
            on |= l == op;
        w.push_back({frame, 0, part, 0x30 + r, 0x01});
        w.push_back({frame, 0, part, 0x40 + r, on ? 0u : 0x20u});  // the others modulate softly
        w.push_back({frame, 0, part, 0x50 + r, 0x1F});
        w.push_back({frame, 0, part, 0x60 + r, 0x04});
        w.push_back({frame, 0, part, 0x70 + r, 0x02});
        w.push_back({frame, 0, part, 0x80 + r, 0x20 | release});
    }
    return w;
}

}  // namespace

TEST(SoundReference, FmNotes)
{
    fresh_sound();
    std::vector<W> w;
    // Channel 0: operator 4 alone, a pure tone.
    for (int op = 1; op <= 4; ++op) {
        const uint32_t r = op_offset(op);
        w.push_back({0, 0, W::YM0, 0x30 + r, 0x01});
        w.push_back({0, 0, W::YM0, 0x40 + r, op == 4 ? 0u : 127u});
        w.push_back({0, 0, W::YM0, 0x50 + r, 0x1F});
        w.push_back({0, 0, W::YM0, 0x80 + r, 0x0F});
    }
    w.push_back({0, 0, W::YM0, 0xB0, 0x07});
    w.push_back({0, 10, W::YM0, 0xA4, 4 << 3 | 4});
    w.push_back({0, 10, W::YM0, 0xA0, 0x00});
    w.push_back({0, 10, W::YM0, 0x28, 0x80});
    w.push_back({12, 100, W::YM0, 0x28, 0x00});
    w.push_back({15, 0, W::YM0, 0xA4, 5 << 3 | 2});
    w.push_back({15, 0, W::YM0, 0xA0, 0x69});
    w.push_back({15, 0, W::YM0, 0x28, 0x80});
    w.push_back({27, 0, W::YM0, 0x28, 0x00});
    // Channel 4 (second pair): a modulated voice, left only, from frame 30.
    for (auto x : fm_voice_writes(30, 4, 4, 5, {2, 4}, 0x80, 0x8))
        w.push_back(x);
    w.push_back({30, 0, W::YM1, 0xA5, 4 << 3 | 3});
    w.push_back({30, 0, W::YM1, 0xA1, 0x40});
    w.push_back({30, 0, W::YM0, 0x28, 0xF5});
    w.push_back({40, 0, W::YM0, 0x28, 0x05});
    const auto out = run_frames(50, w);

    // Vetting: the pitch of each note against its frequency number and block.
    const auto first = side(out, 0, 1 * per_frame, 12 * per_frame);
    const auto second = side(out, 0, 16 * per_frame, 27 * per_frame);
    EXPECT_NEAR(measured_frequency(first, 48000), fm_hz(0x400, 4), fm_hz(0x400, 4) * 0.003);
    EXPECT_NEAR(measured_frequency(second, 48000), fm_hz(0x269, 5), fm_hz(0x269, 5) * 0.003);
    EXPECT_EQ(side(out, 0, 0, 30 * per_frame), side(out, 1, 0, 30 * per_frame));  // centred
    EXPECT_GE(peak(first), 16000);
    EXPECT_LE(peak(first), 16384);
    EXPECT_EQ(peak(side(out, 0, 29 * per_frame, 30 * per_frame)), 0);  // released to silence
    const auto voice = side(out, 0, 31 * per_frame, 40 * per_frame);
    EXPECT_GT(peak(voice), 4000);
    EXPECT_EQ(peak(side(out, 1, 30 * per_frame, 50 * per_frame)), 0);  // left only
    EXPECT_LT(peak(side(out, 0, 48 * per_frame, 50 * per_frame)), peak(voice) / 4);  // decaying after key-off

    expect_reference("fm_notes.wav", out);
}

TEST(SoundReference, PsgTonesAndNoise)
{
    fresh_sound();
    const std::vector<W> w = {
        {0, 0, W::PSG, 0, 0x8E},  {0, 0, W::PSG, 0, 0x0F},  {0, 0, W::PSG, 0, 0x90},   // tone 0: 254, 0 dB
        {10, 0, W::PSG, 0, 0x9F}, {10, 0, W::PSG, 0, 0xAC}, {10, 0, W::PSG, 0, 0x1A},  // tone 1: 428
        {10, 0, W::PSG, 0, 0xB2},                                                      // 4 dB
        {20, 0, W::PSG, 0, 0xBF}, {20, 0, W::PSG, 0, 0xE6}, {20, 0, W::PSG, 0, 0xF4},  // white noise, 8 dB
        {30, 0, W::PSG, 0, 0xFF},
    };
    const auto out = run_frames(32, w);

    const auto a = side(out, 0, 0, 10 * per_frame);
    const auto b = side(out, 0, 10 * per_frame, 20 * per_frame);
    const auto noise = side(out, 0, 20 * per_frame, 30 * per_frame);
    // Vetting: a square wave of clock / (32 x period) Hz, at the attenuation's level.
    EXPECT_NEAR(measured_frequency(a, 48000), 3579540.0 / (32 * 254), 1.0);
    EXPECT_NEAR(measured_frequency(b, 48000), 3579540.0 / (32 * 428), 1.0);
    EXPECT_EQ(peak(a), 8191);
    EXPECT_EQ(peak(b), 5168);
    EXPECT_EQ(peak(noise), 3261);
    size_t high = 0;
    for (int16_t v : noise)
        high += v != 0;
    EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(noise.size()), 0.5, 0.1);
    EXPECT_EQ(peak(side(out, 0, 30 * per_frame, 32 * per_frame)), 0);
    EXPECT_EQ(side(out, 0), side(out, 1));

    expect_reference("psg_tones_noise.wav", out);
}

TEST(SoundReference, ClampAndDac)
{
    fresh_sound();
    std::vector<W> w;
    // Six loud channels in phase, algorithm 7: far beyond 16 bits.
    for (int ch = 0; ch < 6; ++ch) {
        for (auto x : fm_voice_writes(0, ch, 7, 0, {1, 2, 3, 4}, 0xC0, 0xF))
            w.push_back(x);
        const auto part = ch < 3 ? W::YM0 : W::YM1;
        w.push_back({0, 0, part, 0xA4u + ch % 3, 4 << 3 | 2});
        w.push_back({0, 0, part, 0xA0u + ch % 3, 0x00});
    }
    for (uint32_t k : {0u, 1u, 2u, 4u, 5u, 6u})
        w.push_back({0, 0, W::YM0, 0x28, 0xF0 | k});
    for (uint32_t k : {0u, 1u, 2u, 4u, 5u, 6u})
        w.push_back({6, 0, W::YM0, 0x28, k});
    // Then the DAC in place of channel 5: a ramp of one step a line, one frame long.
    w.push_back({10, 0, W::YM0, 0x2B, 0x80});
    for (uint32_t line = 0; line < 262; ++line)
        w.push_back({10, line, W::YM0, 0x2A, line & 0xFF});
    w.push_back({11, 0, W::YM0, 0x2B, 0x00});
    const auto out = run_frames(12, w);

    // Vetting: the sum is clamped, never wrapped.
    const auto loud = side(out, 0, 0, 6 * per_frame);
    size_t top = 0, bottom = 0;
    for (int16_t v : loud) {
        top += v == 32767;
        bottom += v == -32768;
    }
    EXPECT_GT(top, loud.size() / 10);
    EXPECT_GT(bottom, loud.size() / 10);
    // The DAC frame: each line's value on its samples, each 24 kHz sample twice.
    const auto dac = side(out, 0, 10 * per_frame, 11 * per_frame);
    uint32_t line = 0;
    for (uint32_t i = 0; i < 400; ++i) {
        while (400 * (line + 1) / 262 <= i)
            ++line;  // the line whose span holds sample i
        const int32_t level = (static_cast<int32_t>(line & 0xFF) - 128) << 7;
        ASSERT_EQ(dac[2 * i], level) << i;
        ASSERT_EQ(dac[2 * i + 1], level) << i;
    }
    expect_reference("clamp_dac.wav", out);
}
