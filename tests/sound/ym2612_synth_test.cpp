// YM2612 channel synthesis: algorithms, envelopes and the channel mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound_test_util.h"

using namespace sound_test;

namespace {

// n samples of the FM channels alone.
std::vector<int32_t> fm_render(int n, std::vector<int32_t>* right = nullptr)
{
    std::vector<int32_t> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    ym2612_update({l.data(), r.data()}, n);
    if (right)
        *right = r;
    return l;
}

std::pair<int32_t, int32_t> range(const std::vector<int32_t>& s)
{
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return {*lo, *hi};
}

std::vector<int16_t> to16(const std::vector<int32_t>& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(Ym2612Synth, FullScaleOutputs)
{
    struct Case { uint32_t algorithm; std::initializer_list<int> loud; int32_t peak; };
    const Case cases[] = {
        {0, {4}, 16384},           // one carrier: 2^28 >> 14, no clamp
        {4, {2, 4}, 24575},        // two carriers in phase: clamped
        {7, {1, 2, 3, 4}, 24575},  // four carriers: clamped
    };
    for (const auto& c : cases) {
        fresh_sound();
        voice(0, c.algorithm, 0, c.loud);
        frequency(0, 0x400, 4);
        ym(0x28, key(0));
        fm_render(64);  // through the attack; the mark is consumed
        for (auto& s : ym2612_chip.channels[0].slots) {
            s.phase = 0;
            s.phase_step = 1u << 24;  // a quarter period a sample: the sine's peaks are hit
        }
        const auto [lo, hi] = range(fm_render(400));
        EXPECT_EQ(hi, c.peak) << c.algorithm;
        EXPECT_EQ(lo, -c.peak) << c.algorithm;
    }
}

TEST(Ym2612Synth, PitchFollowsFrequencyNumberAndBlock)
{
    struct Case { uint32_t fnum; uint32_t block; uint32_t multiple; double factor; };
    const Case cases[] = {{0x400, 4, 1, 1}, {0x269, 4, 1, 1}, {0x269, 5, 1, 1}, {0x400, 3, 0, 0.5}, {0x200, 4, 3, 3}};
    for (const auto& c : cases) {
        fresh_sound();
        voice(1, 7, 0, {4});
        ym(0x3D, c.multiple);
        frequency(1, c.fnum, c.block);
        ym(0x28, key(1, 0x80));
        const auto s = fm_render(24000);
        const double hz = fm_hz(c.fnum, c.block) * c.factor;
        EXPECT_NEAR(measured_frequency(to16(s), 24000), hz, hz * 0.005) << std::hex << c.fnum << " " << c.block;
    }
}

TEST(Ym2612Synth, OnlyTheLastFrequencyOfAFrameIsHeard)
{
    fresh_sound();
    voice(0, 7, 0, {4});
    frequency(0, 0x200, 4);
    ym(0x28, key(0, 0x80));
    frequency(0, 0x300, 5);  // rewritten before the render
    const auto s = fm_render(24000);
    EXPECT_NEAR(measured_frequency(to16(s), 24000), fm_hz(0x300, 5), 3);
}

TEST(Ym2612Synth, ChannelWithSilentCarriersStandsStill)
{
    fresh_sound();
    voice(0, 0, 7, {1, 2, 3, 4});
    frequency(0, 0x400, 4);
    ym(0x28, key(0, 0x70));  // the modulators only; the carrier (operator 4) stays ended
    const auto& ch = ym2612_chip.channels[0];
    for (int32_t v : fm_render(400))
        ASSERT_EQ(v, 0);
    EXPECT_EQ(ch.slots[0].phase, 0u);  // nothing advanced
    EXPECT_EQ(ch.slots[0].env_counter, 0);
    ym(0x28, key(0));
    const auto [lo, hi] = range(fm_render(400));
    EXPECT_LT(lo, -1000);
    EXPECT_GT(hi, 1000);
}

TEST(Ym2612Synth, KeyOnAndOffWithinAFrameLeavesNoAttack)
{
    fresh_sound();
    voice(0, 7, 0, {1, 2, 3, 4});
    frequency(0, 0x400, 4);
    ym(0x28, key(0));
    ym(0x28, key(0, 0));
    for (int32_t v : fm_render(400))
        ASSERT_EQ(v, 0);
    for (const auto& s : ym2612_chip.channels[0].slots)
        EXPECT_EQ(s.env_phase, YM2612_RELEASE);
}

TEST(Ym2612Synth, EnvelopePhases)
{
    fresh_sound();
    voice(0, 7, 0, {4}, 0);
    ym(0x8C, 0x00);          // operator 4: sustain level 0, release rate 0
    frequency(0, 0x400, 4);
    ym(0x28, key(0, 0x80));
    const auto& s = ym2612_chip.channels[0].slots[3];
    fm_render(7);  // the fastest attack (key code 18, key scale 2) takes seven samples
    EXPECT_EQ(s.env_phase, YM2612_DECAY);
    EXPECT_EQ(s.env_counter, 0x10000000);
    fm_render(1);
    EXPECT_EQ(s.env_phase, YM2612_SUSTAIN);  // sustain level 0: the decay ends at its first sample
    EXPECT_EQ(s.env_counter, 0x10000000);
    ym(0x28, key(0, 0));
    EXPECT_EQ(s.env_phase, YM2612_RELEASE);
    fm_render(24000);
    // Release rate 0 is rate index 2 plus the key scale: slow, but moving.
    EXPECT_EQ(s.env_counter, 0x10000000 + 24000 * static_cast<int32_t>(ym2612_tables.dr[4]));
    ym(0x8C, 0x0F);
    fm_render(400);
    EXPECT_EQ(s.env_counter, ym2612_env_end);
    EXPECT_EQ(s.env_step, 0);
    for (int32_t v : fm_render(10))
        EXPECT_EQ(v, 0);
}

TEST(Ym2612Synth, PanningAndTheDacTakingChannelFive)
{
    fresh_sound();
    voice(5, 7, 0, {4});
    frequency(5, 0x400, 4);
    ym(0xB6, 0x80, 1);  // left only
    ym(0x28, key(5, 0x80));
    std::vector<int32_t> right;
    const auto left = fm_render(400, &right);
    EXPECT_GT(range(left).second, 10000);
    EXPECT_EQ(range(right), std::make_pair(0, 0));

    ym(0x2B, 0x80);  // the DAC replaces channel 5, which stands still
    const uint32_t phase = ym2612_chip.channels[5].slots[3].phase;
    EXPECT_EQ(range(fm_render(400)), std::make_pair(0, 0));
    EXPECT_EQ(ym2612_chip.channels[5].slots[3].phase, phase);
}

TEST(Ym2612Synth, FeedbackFieldZeroStillFeedsBack)
{
    // Operator 1 alone as the carrier (algorithm 7): with feedback its wave is no pure sine.
    std::vector<int32_t> waves[2];
    for (uint32_t fb : {0u, 7u}) {
        fresh_sound();
        voice(0, 7, fb, {1});
        frequency(0, 0x400, 4);
        ym(0x28, key(0, 0x10));
        waves[fb ? 1 : 0] = fm_render(400);
        EXPECT_EQ(ym2612_chip.channels[0].feedback_shift, fb ? 2 : 9);
    }
    fresh_sound();
    voice(0, 7, 0, {1});
    ym2612_chip.channels[0].feedback_shift = 31;  // as if there were no feedback at all
    frequency(0, 0x400, 4);
    ym(0x28, key(0, 0x10));
    const auto pure = fm_render(400);
    EXPECT_NE(waves[0], pure);
    EXPECT_NE(waves[1], waves[0]);
}

TEST(Ym2612Synth, SpecialModeGivesEachOperatorOfChannelTwoItsOwnFrequency)
{
    fresh_sound();
    voice(2, 7, 0, {1, 4});
    frequency(2, 0x400, 4);  // operator 4
    ym(0xAD, 4 << 3 | 0x2);  // operator 1: entry 2 = 0x2AA, block 4
    ym(0xA9, 0xAA);
    ym(0x27, 0x40);
    ym(0x28, key(2, 0x90));
    fm_render(1);
    const auto& ch = ym2612_chip.channels[2];
    const uint32_t inc = ym2612_tables.finc[0x400] >> 3;
    EXPECT_EQ(ch.slots[3].phase_step, inc * 2);
    EXPECT_EQ(ch.slots[0].phase_step, (ym2612_tables.finc[0x2AA] >> 3) * 2);
    ym(0x27, 0x00);  // back to one frequency
    fm_render(1);
    EXPECT_EQ(ch.slots[0].phase_step, inc * 2);
}

TEST(Ym2612Synth, InterpolatingRenderKeepsThePitch)
{
    // Synthesised at the chip's own rate (clock / 144) and blended down to 24000 Hz.
    fresh_sound();
    ASSERT_EQ(ym2612_init(7670442, 24000, 1), 0);
    EXPECT_EQ(ym2612_chip.rate, 7670442 / 144);
    EXPECT_EQ(ym2612_chip.interp_step, 7381u);
    voice(0, 7, 0, {4});
    frequency(0, 0x400, 4);
    ym(0x28, key(0, 0x80));
    std::vector<int32_t> s;
    for (int f = 0; f < 60; ++f) {  // counter carried from render to render
        const auto part = fm_render(400);
        s.insert(s.end(), part.begin(), part.end());
    }
    EXPECT_NEAR(measured_frequency(to16(s), 24000), fm_hz(0x400, 4), fm_hz(0x400, 4) * 0.003);
    const auto [lo, hi] = range(s);
    EXPECT_GT(hi, 15000);
    EXPECT_LE(hi, 16384);
    EXPECT_LT(lo, -15000);
}

// The eight connections of the four operators: which operators are heard and
// which one modulates which.
TEST(Ym2612Synth, AlgorithmConnections)
{
    struct Case { uint32_t algorithm; std::vector<int> carriers; std::vector<std::pair<int, int>> edges; };
    const Case cases[] = {
        {0, {4}, {{1, 2}, {2, 3}, {3, 4}}},
        {1, {4}, {{1, 3}, {2, 3}, {3, 4}}},
        {2, {4}, {{1, 4}, {2, 3}, {3, 4}}},
        {3, {4}, {{1, 2}, {2, 4}, {3, 4}}},
        {4, {2, 4}, {{1, 2}, {3, 4}}},
        {5, {2, 3, 4}, {{1, 2}, {1, 3}, {1, 4}}},
        {6, {2, 3, 4}, {{1, 2}}},
        {7, {1, 2, 3, 4}, {}},
    };
    // The channel's output with the given operators at -12 dB and the others silent.
    const auto render = [](uint32_t algorithm, std::initializer_list<int> loud) {
        fresh_sound();
        voice(0, algorithm, 0, {});
        for (int op : loud)
            ym(0x40 + op_offset(op), 0x10);
        frequency(0, 0x300, 4);
        ym(0x28, key(0));
        return fm_render(800);
    };
    for (const auto& c : cases) {
        for (int op = 1; op <= 4; ++op) {
            const bool carrier = std::find(c.carriers.begin(), c.carriers.end(), op) != c.carriers.end();
            const auto [lo, hi] = range(render(c.algorithm, {op}));
            EXPECT_EQ(hi > 1000, carrier) << "algorithm " << c.algorithm << " operator " << op;
            EXPECT_EQ(lo < -1000, carrier) << "algorithm " << c.algorithm << " operator " << op;
        }
        for (int m = 1; m <= 4; ++m) {
            for (int target : c.carriers) {
                if (m == target)
                    continue;
                // Without a connection the two are simply summed.
                const auto both = render(c.algorithm, {m, target});
                const auto alone = render(c.algorithm, {target});
                const auto other = render(c.algorithm, {m});
                int32_t worst = 0;
                for (size_t i = 0; i < both.size(); ++i)
                    worst = std::max(worst, std::abs(both[i] - alone[i] - other[i]));
                const bool edge = std::find(c.edges.begin(), c.edges.end(), std::make_pair(m, target)) != c.edges.end();
                EXPECT_EQ(worst > 100, edge) << "algorithm " << c.algorithm << ": " << m << " -> " << target
                                             << " differs by " << worst;
            }
        }
    }
}
