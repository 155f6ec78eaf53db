// The YM2612 and PSG tables against values that follow from their formulas.
#include <gtest/gtest.h>

#include "sound_test_util.h"

using namespace sound_test;

TEST(Ym2612Tables, AmplitudeAndSineTables)
{
    fresh_sound();
    const auto& t = ym2612_tables;
    struct Case { int index; int32_t value; };
    // Full scale 2^28 at 0 dB, 78 dB and beyond silent, the second half negated.
    const Case tl[] = {{0, 268435456}, {1, 267712096}, {3327, 33885}, {3328, 0}, {12287, 0},
                       {12288, -268435456}, {12288 + 3327, -33885}, {12288 + 3328, 0}, {24575, 0}};
    for (const auto& c : tl)
        EXPECT_EQ(t.tl[c.index], c.value) << "tl " << c.index;
    // Zero crossings refer to silence, the peaks to 0 dB of either sign.
    const Case sine[] = {{0, 3328}, {2048, 3328}, {1024, 0}, {3072, 12288}, {512, 128}, {1536, 128},
                         {2560, 12288 + 128}, {1, 2401}, {4095, 12288 + 2401}};
    for (const auto& c : sine)
        EXPECT_EQ(t.sin[c.index], c.value) << "sin " << c.index;
    // Every reference plus the largest envelope, level and LFO attenuation stays in its half.
    for (int i = 0; i < 4096; ++i)
        EXPECT_LT(t.sin[i] % 12288 + 4095 + 4064 + 503, 12288) << i;
}

TEST(Ym2612Tables, EnvelopeTables)
{
    fresh_sound();
    const auto& t = ym2612_tables;
    EXPECT_EQ(t.env[0], 4088);  // attack starts just short of full attenuation
    EXPECT_EQ(t.env[4095], 0);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(t.env[4096 + i], i);  // linear decay
    EXPECT_EQ(t.env[8192], 4095);
    for (int i = 1; i < 4096; ++i)
        ASSERT_LE(t.env[i], t.env[i - 1]);

    EXPECT_EQ(t.decay_to_attack[0], 0x0FFF0000);
    EXPECT_EQ(t.decay_to_attack[4095], 0);  // full attenuation restarts the attack
    for (int i = 1; i < 4096; ++i) {
        const int j = t.decay_to_attack[i] >> 16;
        ASSERT_GE(t.env[j], i > 4088 ? 0 : i) << i;  // the attack point is as loud or louder
    }

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(t.sl[i], 0x10000000 + i * 0x800000) << i;
    EXPECT_EQ(t.sl[15], 0x1FFF0000);  // sustain level 15
}

TEST(Ym2612Tables, FrequencyRateAndDetuneTables)
{
    struct Case { uint32_t master; float base; uint32_t finc1024; uint32_t ar63; int32_t dt3_31; };
    const Case cases[] = {{53693100, 2.21945667f, 4654538, 42798872, 1562},
                          {53200000, 2.19907403f, 4611792, 0, 0}};
    for (const auto& c : cases) {
        fresh_sound(60, c.master == 53200000 ? 312 : 262);
        const auto& t = ym2612_tables;
        EXPECT_FLOAT_EQ(ym2612_chip.frequency_base, c.base);
        EXPECT_EQ(t.finc[1024], c.finc1024);
        EXPECT_EQ(t.finc[0], 0u);
        if (c.ar63 != 0) {
            EXPECT_EQ(t.ar[63], c.ar63);
            EXPECT_EQ(t.dr[4], 108u);
            EXPECT_EQ(t.dt[3][31], c.dt3_31);
            EXPECT_EQ(t.dt[7][31], -c.dt3_31);
            EXPECT_EQ(t.lfo_inc[0], 44515u);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.ar[i] | t.dr[i], 0u);
        for (int i = 64; i < 96; ++i)
            EXPECT_EQ(t.ar[i], t.ar[63]);
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(t.dt[0][k] | t.dt[4][k], 0);
    }
}

TEST(PsgTables, StepsAndVolumes)
{
    fresh_sound();
    const auto& p = psg_state;
    EXPECT_EQ(p.psg_noise_step_table[0], 19090u);
    EXPECT_EQ(p.psg_noise_step_table[1], 9545u);
    EXPECT_EQ(p.psg_noise_step_table[2], 4772u);
    const uint32_t volumes[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634,
                                  1298, 1031, 819,  650,  516,  410,  326,  0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.psg_volume_table[i], volumes[i]) << i;
    EXPECT_EQ(p.psg_step_table[0], p.psg_step_table[1]);
    EXPECT_GT(p.psg_step_table[9], 0xFFFFu);  // above 12 kHz: silent
    EXPECT_LE(p.psg_step_table[10], 0xFFFFu);
}
