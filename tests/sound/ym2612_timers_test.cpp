// The YM2612's timers and DAC over scan lines.
#include <gtest/gtest.h>

#include "sound_test_util.h"

using namespace sound_test;

namespace {

// Lines run until the status has the given bits, up to a limit; 0 if never.
uint32_t lines_until(uint32_t bits, uint32_t limit)
{
    for (uint32_t n = 1; n <= limit; ++n) {
        sched_state.line = (n - 1) % vdp_timing.lines_per_frame;
        sound_line();
        if ((sound_ym2612_read(0) & bits) == bits)
            return n;
    }
    return 0;
}

}  // namespace

TEST(Ym2612Timers, OverflowLines)
{
    struct Case { uint32_t reg; uint32_t setting; uint32_t mode; uint32_t flag; uint32_t lines; };
    // A timer loses 14475 units per line from (1024 - A) << 12 or (256 - B) << 16.
    const Case cases[] = {
        {0x24, 0x00, 0x05, 1, 290},   // A = 0: 4194304 units
        {0x24, 0xFF, 0x05, 1, 2},     // A = 1020: 16384 units
        {0x24, 0x80, 0x05, 1, 145},   // A = 512
        {0x26, 0x00, 0x0A, 2, 1160},  // B = 0
        {0x26, 0xC8, 0x0A, 2, 254},   // B = 200
        {0x26, 0xFF, 0x0A, 2, 5},     // B = 255
        {0x24, 0x00, 0x01, 1, 0},     // A runs but its flag is not enabled
        {0x26, 0x00, 0x08, 2, 0},     // B's flag enabled but B stopped
    };
    for (const auto& c : cases) {
        for (uint32_t refresh : {50u, 60u}) {  // the countdown does not follow the sample counts
            fresh_sound(refresh);
            ym(c.reg, c.setting);
            ym(0x27, c.mode);
            EXPECT_EQ(lines_until(c.flag, 1500), c.lines) << std::hex << c.reg << "=" << c.setting;
        }
    }
}

TEST(Ym2612Timers, RemainderCarriesIntoTheNextPeriod)
{
    fresh_sound();
    ym(0x26, 0xC8);  // B = 200: 3670016 units, 253.5 lines a period
    ym(0x27, 0x0A);
    std::vector<uint32_t> overflows;
    for (uint32_t n = 1; n <= 1015; ++n) {
        sched_state.line = n % 262;
        sound_line();
        if (ym2612_read() & 2) {
            overflows.push_back(n);
            ym(0x27, 0x2A);  // clear the flag, keep running
            ym(0x27, 0x0A);
        }
    }
    EXPECT_EQ(overflows, (std::vector<uint32_t>{254, 508, 761, 1015}));
}

// Timer A settings from 1021 reload less than a line's worth: the timer
// overflows once per line and its counter stays within one period.
TEST(Ym2612Timers, ShortTimerAOverflowsEveryLineWithoutRunningAway)
{
    for (uint32_t setting : {1021u, 1022u, 1023u}) {
        fresh_sound();
        ym(0x24, setting >> 2);
        ym(0x25, setting & 3);
        ym(0x27, 0x05);
        const int32_t reload = static_cast<int32_t>((1024 - setting) << 12);
        for (uint32_t n = 0; n < 300000; ++n) {  // far beyond what a signed counter could take
            ym2612_update_dac_and_timers({sound_state.mix_buffers[0], sound_state.mix_buffers[1]}, 1);
            ASSERT_EQ(ym2612_read() & 1, 1u) << n;
            ASSERT_GT(ym2612_chip.timer_a_counter, 0) << n;
            ASSERT_LE(ym2612_chip.timer_a_counter, reload) << n;
            ym2612_chip.status = 0;
        }
    }
}

TEST(Ym2612Timers, StandStillWithSoundOff)
{
    fresh_sound();
    ym(0x24, 0xFF);
    ym(0x25, 0x03);
    ym(0x27, 0x05);
    const int32_t counter = ym2612_chip.timer_a_counter;
    frontend_options.sound_on = 0;
    EXPECT_EQ(lines_until(1, 600), 0u);
    EXPECT_EQ(ym2612_chip.timer_a_counter, counter);
    frontend_options.sound_on = 1;
    EXPECT_EQ(lines_until(1, 600), 1u);
}

TEST(Ym2612Timers, CsmKeysOnTheReleasedOperatorsOfChannelTwo)
{
    fresh_sound();
    ym(0x52, 0x1F);     // operator 1 of channel 2: an attack rate, so it leaves the start
    ym(0x28, 0x12);     // operator 1 of channel 2 keyed on by hand
    ym2612_chip.channels[2].slots[0].env_counter = 0x01230000;
    ym(0x24, 0xFF);
    ym(0x25, 0x03);     // A = 1023: an overflow every line
    ym(0x27, 0x81);     // CSM, A running, no flag
    sched_state.line = 0;
    sound_line();
    const auto& ch = ym2612_chip.channels[2];
    EXPECT_EQ(ch.slots[0].env_counter, 0x01230000);  // not in release: untouched
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(ch.slots[k].env_phase, YM2612_ATTACK) << k;
        EXPECT_EQ(ch.slots[k].env_counter, 0) << k;
    }
    EXPECT_EQ(ym2612_read(), 0u);
    for (const auto& other : ym2612_chip.channels[1].slots)
        EXPECT_EQ(other.env_phase, YM2612_RELEASE);
}

TEST(Ym2612Dac, AddsTheLastValueOfEachLineUnderChannelFivesPanning)
{
    struct Case { uint32_t value; uint32_t pan; int32_t left; int32_t right; };
    const Case cases[] = {
        {0xFF, 0xC0, 127 << 7, 127 << 7},
        {0x00, 0x80, -16384, 0},
        {0x40, 0x40, 0, -64 << 7},
        {0x80, 0xC0, 0, 0},  // the middle value adds nothing
        {0xFF, 0x00, 0, 0},  // panned off: silent
    };
    for (const auto& c : cases) {
        fresh_sound();
        ym(0xB6, c.pan, 1);
        ym(0x2B, 0x80);
        sound_frame_begin();
        sched_state.line = 10;
        ym(0x2A, 0x12);
        ym(0x2A, c.value);  // only the last write of the line is heard
        sound_line();
        const uint32_t first = 400 * 10 / 262, last = 400 * 11 / 262;
        for (uint32_t i = 0; i < 400; ++i) {
            const bool in = i >= first && i < last;
            ASSERT_EQ(sound_state.mix_buffers[0][i], in ? c.left : 0) << i;
            ASSERT_EQ(sound_state.mix_buffers[1][i], in ? c.right : 0) << i;
        }
    }
}
