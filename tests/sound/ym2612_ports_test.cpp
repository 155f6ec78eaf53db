// The YM2612's ports, register image, key-on and key-off.
#include <gtest/gtest.h>

#include <cstring>

#include "sound_test_util.h"

using namespace sound_test;

namespace {

const ym2612_slot& slot(int channel, int s) { return ym2612_chip.channels[channel].slots[s]; }

}  // namespace

TEST(Ym2612Ports, WriteResults)
{
    fresh_sound();
    struct Case { int part; uint32_t reg; uint32_t value; int result; };
    const Case cases[] = {
        {0, 0x40, 0x12, 0}, {0, 0x40, 0x12, 2},  // unchanged operator register
        {0, 0x41, 0x12, 0},                      // another operator
        {0, 0x28, 0x00, 0}, {0, 0x28, 0x00, 0},  // globals always act
        {0, 0x28, 0xF3, 0}, {0, 0x28, 0xF7, 0},  // channel field 3: still 0 at the port
        {1, 0x27, 0x05, 1}, {1, 0x2B, 0x80, 1},  // globals through the second pair are ignored
        {1, 0x40, 0x12, 0}, {1, 0x40, 0x12, 2},
        {0, 0xB4, 0xC0, 2},                      // reset wrote both outputs on
        {0, 0xB3, 0x00, 0},                      // no function, still stored
    };
    for (const auto& c : cases)
        EXPECT_EQ(ym(c.reg, c.value, c.part), c.result) << c.part << ":" << std::hex << c.reg << "=" << c.value;
    EXPECT_EQ(ym2612_write_global(0x28, 0xF3), 1);
    EXPECT_EQ(ym2612_write_global(0x28, 0xF7), 1);
    EXPECT_EQ(ym2612_write_slot(0x33, 0x11), 1);
    EXPECT_EQ(ym2612_write_channel(0xA3, 0x11), 1);
    EXPECT_EQ(ym2612_chip.registers[1][0x27], 0xFFFFFFFFu);
    EXPECT_EQ(ym2612_chip.registers[0][0xB3], 0u);
}

TEST(Ym2612Ports, ChannelFieldThreeKeysNothing)
{
    fresh_sound();
    ym(0x28, 0xF3);
    ym(0x28, 0xF7);
    for (const auto& ch : ym2612_chip.channels)
        for (const auto& s : ch.slots)
            EXPECT_EQ(s.env_phase, YM2612_RELEASE);
    ym(0x28, 0xF6);  // channel 5
    for (const auto& s : ym2612_chip.channels[5].slots)
        EXPECT_EQ(s.env_phase, YM2612_ATTACK);
}

TEST(Ym2612Ports, ImageAfterReset)
{
    fresh_sound();
    uint8_t image[512];
    ym2612_save_registers(image);
    for (int r = 0; r < 256; ++r) {
        uint8_t first = 0xFF, second = 0xFF;
        if (r >= 0x22 && r <= 0xB2)
            first = r == 0x2A ? 0x80 : 0;
        if (r >= 0x30 && r <= 0xB2)
            second = 0;
        if (r >= 0xB4 && r <= 0xB6)
            first = second = 0xC0;
        EXPECT_EQ(image[r], first) << std::hex << r;
        EXPECT_EQ(image[256 + r], second) << std::hex << r;
    }
    const auto& c = ym2612_chip;
    EXPECT_EQ(c.dac_enabled | static_cast<uint32_t>(c.dac_data) | c.status | c.mode, 0u);
    for (const auto& ch : c.channels) {
        EXPECT_EQ(ch.feedback_shift, 9);
        EXPECT_EQ(ch.left_mask & ch.right_mask, 0xFFFFFFFFu);
        for (const auto& s : ch.slots)
            EXPECT_EQ(s.env_counter, ym2612_env_end);
    }
}

TEST(Ym2612Ports, RestoreReplaysTheImage)
{
    fresh_sound();
    ym(0xB0, 0x3A);
    ym(0xA4, 0x22);
    ym(0xA0, 0x69);
    ym(0x40, 0x7F, 1);
    ym(0x24, 0x12);
    uint8_t saved[512];
    ym2612_save_registers(saved);
    saved[0xB3] = 0xFF;  // never written: the replay writes 0xFF into it

    fresh_sound();
    ym2612_restore_registers(saved);
    uint8_t again[512];
    ym2612_save_registers(again);
    EXPECT_EQ(std::memcmp(saved, again, sizeof saved), 0);
    const auto& ch = ym2612_chip.channels[0];
    EXPECT_EQ(ch.algorithm, 2);
    EXPECT_EQ(ch.feedback_shift, 2);
    EXPECT_EQ(ch.fnum[0], 0x269);
    EXPECT_EQ(ch.block[0], 4);
    EXPECT_EQ(ym2612_chip.channels[3].slots[0].tl, 0x7F);
    EXPECT_EQ(ym2612_chip.registers[0][0xB3], 0xFFu);
    EXPECT_EQ(ym2612_chip.registers[0][0x00], 0xFFu);  // a register below 0x22 is stored as written
}

TEST(Ym2612Ports, StatusFlagsAndTheirReset)
{
    struct Case { uint32_t mode; uint32_t status_before; uint32_t status_after; };
    const Case cases[] = {
        {0x15, 3, 0},  // reset A, enable A: A cleared, B not enabled
        {0x1D, 3, 2},  // reset A, enable both: B kept
        {0x05, 3, 1},  // enable A only: B's flag goes with its enable bit
        {0x0F, 3, 3},
        {0x3F, 3, 0},
        {0x00, 3, 0},
        {0x2F, 3, 1},
    };
    for (const auto& c : cases) {
        fresh_sound();
        ym2612_chip.status = c.status_before;
        ym(0x27, c.mode);
        EXPECT_EQ(sound_ym2612_read(0), c.status_after) << std::hex << c.mode;
        EXPECT_EQ(sound_ym2612_read(3), c.status_after);
    }
}

TEST(Ym2612Ports, SlotAndChannelRegisters)
{
    fresh_sound();
    ym(0x34, 0x73);  // operator 3 of channel 0: detune 7, multiple 3
    EXPECT_EQ(slot(0, 1).mul, 6);
    EXPECT_EQ(slot(0, 1).detune_row, ym2612_tables.dt[7]);
    EXPECT_EQ(slot(0, 0).phase_step, ym2612_recalc_mark);
    ym(0x3D, 0x00, 1);  // operator 4 of channel 4 (second pair): multiple 0 -> 1
    EXPECT_EQ(ym2612_chip.channels[4].slots[3].mul, 1);
    ym(0x48, 0x7F);
    EXPECT_EQ(slot(0, 2).tll, 0x7F << 5);
    ym(0x80, 0xF3);
    EXPECT_EQ(slot(0, 0).sl, 0x1FFF0000);
    EXPECT_EQ(slot(0, 0).release_rates, ym2612_tables.dr + 14);
    ym(0x37, 0x55);  // (register & 3) == 3: stored, no operator changes
    EXPECT_EQ(ym2612_chip.registers[0][0x37], 0x55u);

    ym(0xB4, 0x80 | 0x30 | 0x05, 1);  // channel 3: left only, AMS 3, FMS 5
    const auto& ch3 = ym2612_chip.channels[3];
    EXPECT_EQ(ch3.left_mask, 0xFFFFFFFFu);
    EXPECT_EQ(ch3.right_mask, 0u);
    EXPECT_EQ(ch3.ams, 0);
    EXPECT_EQ(ch3.fms, 6);

    // Channel 2's per-operator frequencies only through the first pair.
    ym(0xAD, 0x2B);
    ym(0xA9, 0xB4);
    EXPECT_EQ(ym2612_chip.channels[2].fnum[2], 0x3B4);
    EXPECT_EQ(ym2612_chip.channels[2].block[2], 5);
    EXPECT_EQ(ym2612_chip.channels[2].key_code[2], (5 << 2) | 1);
    ym(0xAE, 0x2B, 1);
    EXPECT_EQ(ym2612_chip.channels[2].fnum[3], 0);
}

TEST(Ym2612Ports, KeyOnResumesFromTheCurrentAttenuation)
{
    fresh_sound();
    ym(0x5C, 0x1F);  // operator 4 of channel 0: fastest attack
    ym(0x28, 0x80);
    EXPECT_EQ(slot(0, 3).env_phase, YM2612_ATTACK);
    EXPECT_EQ(slot(0, 3).env_counter, 0);  // first key-on since reset: from the beginning
    ym2612_chip.channels[0].slots[3].env_counter = 0x08000000;
    ym(0x28, 0x80);  // already keyed: nothing restarts
    EXPECT_EQ(slot(0, 3).env_counter, 0x08000000);

    ym(0x28, 0x00);  // key-off in attack: the same attenuation on the decay scale
    const int32_t attenuation = ym2612_tables.env[0x0800];
    EXPECT_EQ(slot(0, 3).env_phase, YM2612_RELEASE);
    EXPECT_EQ(slot(0, 3).env_counter, (attenuation << 16) + 0x10000000);
    ym(0x28, 0x80);  // key-on resumes the attack at that attenuation
    EXPECT_EQ(slot(0, 3).env_counter, ym2612_tables.decay_to_attack[attenuation]);
    EXPECT_EQ(slot(0, 3).phase, 0u);

    ym(0x28, 0x00);
    ym(0xB0, 0x07);  // an algorithm change makes the next key-on start from silence
    ym(0x28, 0x80);
    EXPECT_EQ(slot(0, 3).env_counter, 0);
}

TEST(Ym2612Ports, UnchangedTimerSettingKeepsTheCountdown)
{
    fresh_sound();
    ym(0x24, 0x80);
    ym(0x25, 0x01);
    EXPECT_EQ(ym2612_chip.timer_a_reload, (1024 - 0x201) << 12);
    ym2612_chip.timer_a_counter = 12345;
    ym(0x24, 0x80);
    ym(0x25, 0x01);
    EXPECT_EQ(ym2612_chip.timer_a_counter, 12345);
    ym(0x25, 0x02);
    EXPECT_EQ(ym2612_chip.timer_a_counter, (1024 - 0x202) << 12);
    ym(0x26, 0x10);
    EXPECT_EQ(ym2612_chip.timer_b_counter, (256 - 0x10) << 16);
    ym2612_chip.timer_b_counter = 777;
    ym(0x26, 0x10);
    EXPECT_EQ(ym2612_chip.timer_b_counter, 777);
    ym(0x27, 0x03);  // the load bits start the timers without reloading
    EXPECT_EQ(ym2612_chip.timer_b_counter, 777);
}

TEST(Ym2612Ports, InitRefusesAZeroClockOrRate)
{
    fresh_sound();
    ym(0x40, 0x33);
    EXPECT_EQ(ym2612_init(0, 24000, 0), 1);
    EXPECT_EQ(ym2612_init(7670442, 0, 0), 1);
    EXPECT_EQ(ym2612_chip.registers[0][0x40], 0x33u);  // untouched
}
