// The PSG: tone periods, attenuation, noise and its register protocol.
#include <gtest/gtest.h>

#include <vector>

#include "sound_test_util.h"

using namespace sound_test;

namespace {

// n samples of the PSG alone (left side).
std::vector<int32_t> psg_render(int n)
{
    std::vector<int32_t> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    psg_update({l.data(), r.data()}, n);
    EXPECT_EQ(l, r);
    return l;
}

void tone(uint32_t channel, uint32_t period, uint32_t attenuation)
{
    psg_write(0x80 | channel << 5 | (period & 0xF));
    psg_write((period >> 4) & 0x3F);
    psg_write(0x90 | channel << 5 | attenuation);
}

// Samples from one rising edge of the square wave to the next, averaged.
double half_periods_high(const std::vector<int32_t>& s, int32_t level)
{
    long first = -1, last = -1, edges = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] == 0 && s[i] == level) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++edges;
        }
    return edges > 1 ? static_cast<double>(last - first) / static_cast<double>(edges - 1) : 0;
}

}  // namespace

TEST(Psg, TonePeriodFollowsTheToneValue)
{
    struct Case { uint32_t channel; uint32_t period; uint32_t attenuation; int32_t level; };
    const Case cases[] = {{0, 254, 0, 8191}, {1, 0x3FF, 2, 5168}, {2, 100, 14, 326}, {0, 10, 0, 8191}};
    for (const auto& c : cases) {
        fresh_sound();
        tone(c.channel, c.period, c.attenuation);
        EXPECT_EQ(psg_state.psg_registers[2 * c.channel], c.period);
        const auto s = psg_render(48000);
        // A square wave of clock / (32 x period) Hz at 24000 samples per second.
        const double expected = 24000.0 * 32.0 * c.period / 3579540.0;
        EXPECT_NEAR(half_periods_high(s, c.level), expected, expected * 0.002) << c.period;
        int32_t peak = 0;
        for (int32_t v : s)
            peak = std::max(peak, v);
        EXPECT_EQ(peak, c.level);
    }
}

TEST(Psg, SilentChannels)
{
    struct Case { uint32_t period; uint32_t attenuation; };
    // Attenuation 15, and tone values whose steps pass half a period per sample.
    const Case cases[] = {{254, 15}, {0, 0}, {1, 0}, {9, 0}};
    for (const auto& c : cases) {
        fresh_sound();
        tone(0, c.period, c.attenuation);
        const uint32_t step = psg_state.psg_steps[0];
        for (int32_t v : psg_render(400))
            ASSERT_EQ(v, 0) << c.period << "/" << c.attenuation;
        EXPECT_EQ(psg_state.psg_counters[0], step * 400);  // still counted
    }
}

TEST(Psg, DataBytesOnlyFollowToneLatches)
{
    fresh_sound();
    tone(1, 0x155, 3);
    psg_write(0xB5);  // attenuation of channel 1
    psg_write(0x3F);  // ignored
    EXPECT_EQ(psg_state.psg_registers[2], 0x155u);
    EXPECT_EQ(psg_state.psg_registers[3], 5u);
    psg_write(0xE4);  // noise control
    psg_write(0x3F);  // ignored
    EXPECT_EQ(psg_state.psg_registers[6], 4u);
    psg_write(0xC3);  // tone 2 low bits, then its high bits
    psg_write(0x12);
    EXPECT_EQ(psg_state.psg_registers[4], 0x123u);
}

TEST(Psg, PeriodicNoiseCyclesThroughFifteenPositions)
{
    fresh_sound();
    psg_write(0xE0);  // periodic, fastest rate
    psg_write(0xF0);
    EXPECT_EQ(psg_state.noise_shift, 0xF35u);
    EXPECT_EQ(psg_state.noise_pattern, 0x8000u);
    EXPECT_EQ(psg_state.psg_steps[3], 19090u);
    // The shift register after each shift: its ones circulate through 15 positions.
    std::vector<uint32_t> states;
    while (states.size() < 60) {
        const uint32_t before = psg_state.noise_shift;
        psg_render(1);
        if (psg_state.noise_shift != before)
            states.push_back(psg_state.noise_shift);
    }
    for (size_t k = 0; k + 15 < states.size(); ++k)
        EXPECT_EQ(states[k], states[k + 15]) << k;
    for (size_t period : {1u, 3u, 5u})
        EXPECT_NE(states[0], states[period]) << period;
    // A shift every 65536 / 19090 samples; the output is high while bit 0 is set.
    fresh_sound();
    psg_write(0xE0);
    psg_write(0xF0);
    const auto s = psg_render(24000);
    long high = 0;
    for (int32_t v : s)
        high += v != 0;
    EXPECT_NEAR(static_cast<double>(high) / 24000.0, 8.0 / 15.0, 0.01);  // 0xF35 has eight ones
}

TEST(Psg, WhiteNoise)
{
    fresh_sound();
    psg_write(0xE6);  // white, rate 2
    psg_write(0xF0);
    EXPECT_EQ(psg_state.noise_pattern, 0x12000u);
    const auto s = psg_render(24000);
    long high = 0;
    for (int32_t v : s) {
        ASSERT_TRUE(v == 0 || v == 8191);
        high += v != 0;
    }
    EXPECT_GT(high, 24000 * 4 / 10);
    EXPECT_LT(high, 24000 * 6 / 10);
    // Noise steps 4772 a sample: runs of the same value are multiples of about 13.7 samples.
    long changes = 0;
    for (size_t i = 1; i < s.size(); ++i)
        changes += s[i] != s[i - 1];
    EXPECT_LT(changes, 24000 * 4772 / 65536 + 1);
    EXPECT_GT(changes, 24000 * 4772 / 65536 / 4);
}

TEST(Psg, NoiseRateThreeFollowsToneTwo)
{
    fresh_sound();
    tone(2, 0x80, 15);
    psg_write(0xE7);  // white, rate 3: half of tone 2's step
    EXPECT_EQ(psg_state.psg_steps[3], psg_state.psg_steps[2] >> 1);
    psg_state.noise_shift = 0x1234;
    tone(2, 0x40, 15);  // retunes the noise at once, without a restart
    EXPECT_EQ(psg_state.psg_steps[3], psg_state.psg_steps[2] >> 1);
    EXPECT_EQ(psg_state.noise_shift, 0x1234u);
    psg_write(0xE7);  // a noise control write restarts the shift register
    EXPECT_EQ(psg_state.noise_shift, 0xF35u);
}

TEST(Psg, SaveAndRestoreReplayTheRegisters)
{
    fresh_sound();
    tone(0, 0x2A5, 4);
    tone(2, 0x013, 9);
    psg_write(0xE5);
    psg_save_registers();
    const psg_state_t before = psg_state;
    fresh_sound();
    std::copy(before.saved_registers, before.saved_registers + 8, psg_state.saved_registers);
    psg_restore_registers();
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(psg_state.psg_registers[r], before.psg_registers[r]) << r;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(psg_state.psg_steps[c], before.psg_steps[c]) << c;
        EXPECT_EQ(psg_state.psg_volumes[c], before.psg_volumes[c]) << c;
    }
}
