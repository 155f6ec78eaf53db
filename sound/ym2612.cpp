// YM2612: tables, the register image and the four ports.
#include "sound/ym2612.h"

#include <cmath>
#include <cstring>

#include "core/log.h"

// Chip state is cleared by ym2612_init. The tables live apart from it, so they survive that
// memset.
ym2612_chip_t ym2612_chip;
ym2612_tables_t ym2612_tables;

namespace {

// Each sign has 12288 entries. Adding tl_half to an index selects the negated amplitude.
constexpr int32_t tl_half = 12288;
constexpr int32_t tl_silent = 3328;  // 78 dB: the first attenuation that reads 0
constexpr float pi = 3.14159265358979f;
// Attenuation steps are 0.0234375 dB each, so 256 steps is 6 dB.
constexpr float attenuation_step = 0.0234375f;

// The chip's detune values by detune field (rows) and key code (columns).
constexpr uint8_t ym2612_dt_def_table[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// LFO rates in Hz by register 0x22 bits 0-2.
constexpr float lfo_frequencies[8] = {3.98f, 5.56f, 6.02f, 6.37f, 6.88f, 9.63f, 48.1f, 72.2f};

void build_tables()
{
    auto& t = ym2612_tables;
    auto& c = ym2612_chip;
    // The tables depend on the clocks alone: every reset at the clocks of the
    // last build (each machine reset, each game) keeps them.
    if (t.built_frequency_base == c.frequency_base && t.built_rate == c.rate && t.built_interp_step == c.interp_step)
        return;
    t.built_frequency_base = c.frequency_base;
    t.built_rate = c.rate;
    t.built_interp_step = c.interp_step;

    // Entry i is 2^28 / 10^(i * 0.0234375 / 20). For example, i = 0 gives 268435456, i = 256 (6
    // dB) gives about half of that, and every i from 3328 up gives 0.
    for (int32_t i = 0; i < tl_half; ++i) {
        int32_t v = 0;
        if (i < tl_silent)
            v = static_cast<int32_t>(268435456.0f / powf(10.0f, static_cast<float>(i) * attenuation_step / 20.0f));
        t.tl[i] = v;
        t.tl[tl_half + i] = -v;
    }

    // The sine is stored as attenuation indices. The zero crossings 0 and 2048 map to tl_silent.
    // The peak i = 1024 gives log10(1) = 0, which is full amplitude. The quarter wave is mirrored,
    // and the negative half adds tl_half.
    t.sin[0] = t.sin[2048] = tl_silent;
    for (int32_t i = 1; i <= 1024; ++i) {
        const float x = sinf(static_cast<float>(i) * 2.0f * pi / 4096.0f);
        int32_t j = static_cast<int32_t>(log10f(1.0f / x) * 20.0f / attenuation_step);
        if (j > tl_silent)
            j = tl_silent;
        t.sin[i] = t.sin[2048 - i] = j;
        t.sin[2048 + i] = t.sin[4096 - i] = tl_half + j;
    }

    for (int32_t i = 0; i < 1024; ++i) {
        const float s = sinf(static_cast<float>(i) * 2.0f * pi / 1024.0f);
        // lfo_env runs unsigned from 0 to 503; lfo_freq is signed, within -511 to 511.
        t.lfo_env[i] = static_cast<int32_t>((s + 1.0f) * 0.5f * 503.46667f);
        t.lfo_freq[i] = static_cast<int32_t>(s * 511.0f);
    }

    for (int32_t i = 0; i < 4096; ++i) {
        // The first half is the attack curve, falling from 4095 at i = 0 to 0 at i = 4095. The
        // second half is linear, so env[4096 + i] = i. env[8192] answers counter 0x20000000 >> 16,
        // the end of the envelope, with maximum attenuation.
        t.env[i] = static_cast<int32_t>(powf(static_cast<float>(4095 - i) / 4096.0f, 8.0f) * 4096.0f);
        t.env[4096 + i] = static_cast<int32_t>(powf(static_cast<float>(i) / 4096.0f, 1.0f) * 4096.0f);
    }
    t.env[8192] = 4095;

    // The attack half falls as j rises, so a single downward scan finds, for each attenuation i,
    // the highest attack index whose level is still at least i. key_on restarts the attack from
    // the current level through this.
    uint32_t j = 4095;
    for (uint32_t i = 0; i < 4096; ++i) {
        while (j != 0 && static_cast<uint32_t>(t.env[j]) < i)
            --j;
        t.decay_to_attack[i] = static_cast<int32_t>(j << 16);
    }

    for (int32_t i = 0; i < 15; ++i)
        t.sl[i] = (static_cast<int32_t>(3.0f * static_cast<float>(i) / attenuation_step) << 16) + ym2612_env_decay_start;
    t.sl[15] = 0x1FFF0000;

    for (int32_t i = 0; i < 2048; ++i)
        t.finc[i] = static_cast<uint32_t>(static_cast<float>(i) * c.frequency_base * 4096.0f * 0.5f);

    for (int32_t i = 0; i < 4; ++i)
        t.ar[i] = t.dr[i] = 0;
    // Rates 0 to 3 never advance. Rate i + 4 scales as (1 + (i & 3) / 4) * 2^(i >> 2), so four
    // steps double it.
    for (int32_t i = 0; i < 60; ++i) {
        const float x = c.frequency_base * (1.0f + static_cast<float>(i & 3) * 0.25f) *
                        static_cast<float>(1 << (i >> 2)) * 268435456.0f;
        t.ar[i + 4] = static_cast<uint32_t>(x / 399128.0f);
        t.dr[i + 4] = static_cast<uint32_t>(x / 5514396.0f);
    }
    // A row starts at 2 * rate and is indexed by ksr up to 31. The highest index is 62 + 31 = 93,
    // so entries 64 to 95 repeat rate 63.
    for (int32_t i = 64; i < 96; ++i) {
        t.ar[i] = t.ar[63];
        t.dr[i] = t.dr[63];
    }
    std::memset(t.null_rate, 0, sizeof t.null_rate);

    for (int32_t r = 0; r < 4; ++r)
        for (int32_t k = 0; k < 32; ++k) {
            const float x = static_cast<float>(ym2612_dt_def_table[r][k]) * c.frequency_base * 32.0f;
            t.dt[r][k] = static_cast<int32_t>(x);
            // Rows 4 to 7 are the negated rows 0 to 3, so a 3-bit detune field indexes the table
            // directly.
            t.dt[r + 4][k] = static_cast<int32_t>(-x);
        }

    // With interp_step 0x4000 this equals rate. lfo_inc adds frequency * 2^28 per second: 3.98 Hz
    // at 24000 gives 44515.
    const uint32_t per_second = (static_cast<uint32_t>(c.rate) * c.interp_step) >> 14;
    for (int32_t n = 0; n < 8; ++n)
        t.lfo_inc[n] = static_cast<uint32_t>(lfo_frequencies[n] * 268435456.0f / static_cast<float>(per_second));
}

// The low two bits choose the channel within a pair, and 0x100 adds 3; register 0x1A5 is channel
// 4.
ym2612_channel& channel_of(uint32_t r) { return ym2612_chip.channels[(r & 3) + ((r & 0x100) ? 3 : 0)]; }

// Recalculation waits until render, so several frequency writes cost a single recalculation.
void mark(ym2612_channel& ch) { ch.slots[0].phase_step = ym2612_recalc_mark; }

// This is block << 2 plus the fkey of fnum's top four bits. Block 4 with fnum 0x400 gives 16 + 2 =
// 18.
int32_t key_code(const ym2612_channel& ch, int n) { return (ch.block[n] << 2) | ym2612_fkey_table[ch.fnum[n] >> 7]; }

// A rate register's row: 0 selects the row of zeros.
const uint32_t* rate_row(const uint32_t* table, uint32_t rate)
{
    // Rate 0 points at the zero row, so the envelope never moves whatever ksr is.
    return rate ? table + 2 * rate : ym2612_tables.null_rate;
}

void key_on(ym2612_slot& s)
{
    if (s.env_phase != YM2612_RELEASE)
        return;
    s.phase = 0;
    // The current attenuation becomes an equal attack counter, so there is no jump. A key_on_mask
    // of 0 (after a reset or an algorithm change) forces counter 0, which starts the attack from
    // maximum attenuation.
    s.env_counter = static_cast<int32_t>(
        static_cast<uint32_t>(ym2612_tables.decay_to_attack[ym2612_tables.env[s.env_counter >> 16]]) & s.key_on_mask);
    s.key_on_mask = 0xFFFFFFFF;
    s.env_step = s.env_step_attack;
    s.env_limit = ym2612_env_decay_start;
    s.env_phase = YM2612_ATTACK;
}

void key_off(ym2612_slot& s)
{
    if (s.env_phase == YM2612_RELEASE)
        return;
    // A slot still in attack has its counter converted to the decay-segment counter of the same
    // attenuation, so release starts where it is.
    if (s.env_counter < ym2612_env_decay_start)
        s.env_counter = (ym2612_tables.env[s.env_counter >> 16] << 16) + ym2612_env_decay_start;
    s.env_phase = YM2612_RELEASE;
    s.env_step = s.env_step_release;
    s.env_limit = ym2612_env_end;
}

// Registers 0x30-0x9F: one operator.
int write_slot(uint32_t r, uint32_t data)
{
    // Registers whose low two bits are 3 name no channel; 0x34 is slot 1 of channel 0, which is
    // operator 3.
    if ((r & 3) == 3)
        return 1;
    auto& t = ym2612_tables;
    ym2612_channel& ch = channel_of(r);
    ym2612_slot& s = ch.slots[(r >> 2) & 3];
    switch (r & 0xF0) {
    case 0x30:
        // Data 3 gives 6, and 0 gives 1, half the base.
        s.mul = (data & 0xF) ? static_cast<int32_t>(2 * (data & 0xF)) : 1;
        s.detune_row = t.dt[(data >> 4) & 7];
        mark(ch);
        break;
    case 0x40:
        s.tl = static_cast<int32_t>(data & 0x7F);
        // One TL unit is 32 steps, which is 0.75 dB; TL 127 gives 4064 steps, about 95 dB.
        s.tll = s.tl << 5;
        break;
    case 0x50:
        // The top two bits give a shift from 3 down to 0. The mark lets recalculation rebuild ksr
        // with the new shift.
        s.ksr_shift = 3 - static_cast<int32_t>(data >> 6);
        mark(ch);
        s.attack_rates = rate_row(t.ar, data & 0x1F);
        s.env_step_attack = static_cast<int32_t>(s.attack_rates[s.ksr]);
        // A new step takes effect at once only in the matching phase; otherwise it is picked up
        // when that phase begins.
        if (s.env_phase == YM2612_ATTACK)
            s.env_step = s.env_step_attack;
        break;
    case 0x60:
        s.am_enabled = static_cast<int32_t>(data & 0x80);
        s.am_shift = s.am_enabled ? ch.ams : 31;
        s.decay_rates = rate_row(t.dr, data & 0x1F);
        s.env_step_decay = static_cast<int32_t>(s.decay_rates[s.ksr]);
        if (s.env_phase == YM2612_DECAY)
            s.env_step = s.env_step_decay;
        break;
    case 0x70:
        s.sustain_rates = rate_row(t.dr, data & 0x1F);
        s.env_step_sustain = static_cast<int32_t>(s.sustain_rates[s.ksr]);
        // The step is not changed for a counter that has already reached the envelope's end.
        if (s.env_phase == YM2612_SUSTAIN && s.env_counter < ym2612_env_end)
            s.env_step = s.env_step_sustain;
        break;
    case 0x80:
        s.sl = t.sl[data >> 4];
        // Release rate r (0 to 15) uses row 4r + 2, the row of rate 2r + 1.
        s.release_rates = t.dr + 4 * (data & 0xF) + 2;
        s.env_step_release = static_cast<int32_t>(s.release_rates[s.ksr]);
        if (s.env_phase == YM2612_RELEASE && s.env_counter < ym2612_env_end)
            s.env_step = s.env_step_release;
        break;
    default:  // 0x90, the SSG envelope: kept in the shadow only
        break;
    }
    return 0;
}

// Registers 0xA0-0xB6: channel frequency, algorithm, panning.
int write_channel(uint32_t r, uint32_t data)
{
    if ((r & 3) == 3)
        return 1;
    ym2612_channel& ch = channel_of(r);
    ym2612_channel& third = ym2612_chip.channels[2];
    // This is channel 2's extra fnum index: 0xA9 and 0xAD set slot value 2.
    const int n = static_cast<int>(r & 3) + 1;
    switch (r & 0xFC) {
    case 0xA0:
        // 0xA0 replaces the low eight bits and keeps the high three; 0xA4 sets those bits and the
        // block.
        ch.fnum[0] = (ch.fnum[0] & 0x700) + static_cast<int32_t>(data);
        mark(ch);
        ch.key_code[0] = key_code(ch, 0);
        break;
    case 0xA4:
        ch.fnum[0] = (ch.fnum[0] & 0xFF) + static_cast<int32_t>((data & 7) << 8);
        ch.block[0] = static_cast<int32_t>((data & 0x38) >> 3);
        ch.key_code[0] = key_code(ch, 0);
        mark(ch);
        break;
    case 0xA8:
        if (r & 0x100)
            break;
        third.fnum[n] = (third.fnum[n] & 0x700) + static_cast<int32_t>(data);
        third.key_code[n] = key_code(third, n);
        mark(third);
        break;
    case 0xAC:
        if (r & 0x100)
            break;
        third.fnum[n] = (third.fnum[n] & 0xFF) | static_cast<int32_t>((data & 7) << 8);
        third.block[n] = static_cast<int32_t>((data & 0x38) >> 3);
        third.key_code[n] = key_code(third, n);
        mark(third);
        break;
    case 0xB0:
        // A change of algorithm clears every slot's key_on_mask, so the next key-on attacks from
        // silence.
        if (ch.algorithm != static_cast<int32_t>(data & 7)) {
            ch.algorithm = static_cast<int32_t>(data & 7);
            for (auto& s : ch.slots)
                s.key_on_mask = 0;
        }
        // Feedback 0 gives shift 9 and feedback 7 gives 2; reset uses 31.
        ch.feedback_shift = 9 - static_cast<int32_t>((data >> 3) & 7);
        break;
    case 0xB4:
        ch.left_mask = (data & 0x80) ? 0xFFFFFFFF : 0;
        ch.right_mask = (data & 0x40) ? 0xFFFFFFFF : 0;
        ch.ams = ym2612_lfo_ams_table[(data >> 4) & 3];
        ch.fms = ym2612_lfo_fms_table[data & 7];
        for (auto& s : ch.slots)
            s.am_shift = s.am_enabled ? ch.ams : 31;
        break;
    default:
        break;
    }
    return 0;
}

void set_timer_a()
{
    auto& c = ym2612_chip;
    // Value 0 gives 1024 << 12. Writing the same period again does not restart the count.
    const int32_t n = static_cast<int32_t>((1024 - c.timer_a_value) << 12);
    if (n != c.timer_a_reload)
        c.timer_a_reload = c.timer_a_counter = n;
}

// Registers 0x22-0x2F of the first port pair.
int write_global(uint32_t r, uint32_t data)
{
    auto& c = ym2612_chip;
    switch (r) {
    case 0x22:
        if (data & 8) {
            c.lfo_increment = ym2612_tables.lfo_inc[data & 7];
        } else {
            c.lfo_increment = 0;
            c.lfo_counter = 0;
        }
        break;
    case 0x24:
        // The 10-bit value takes its high eight bits from 0x24 and its low two bits from 0x25.
        c.timer_a_value = (c.timer_a_value & 3) | (data << 2);
        set_timer_a();
        break;
    case 0x25:
        c.timer_a_value = (c.timer_a_value & 0x3FC) | (data & 3);
        set_timer_a();
        break;
    case 0x26: {
        c.timer_b_value = data;
        // Data 0 gives 256 << 16, the longest period.
        const int32_t n = static_cast<int32_t>((256 - data) << 16);
        if (n != c.timer_b_reload)
            c.timer_b_reload = c.timer_b_counter = n;
        break;
    }
    // Toggling bit 6 changes channel 2's per-operator mode, so it is marked. Example for the
    // flags: data 0x05 keeps flag A and clears flag B.
    case 0x27:
        if ((c.mode ^ data) & 0x40)
            mark(c.channels[2]);
        // A flag survives when its reset bit (4, 5) is clear and its enable bit (2, 3) set.
        c.status &= static_cast<uint32_t>(~static_cast<int32_t>(data) >> 4) & (data >> 2);
        c.mode = data;
        break;
    case 0x28: {
        if ((data & 3) == 3)
            return 1;
        // Bits 0 and 1 pick the channel and bit 2 the second trio. Bits 4 to 7 name operators 1,
        // 2, 3 and 4, which are slots 0, 2, 1 and 3.
        ym2612_channel& ch = c.channels[(data & 3) + ((data & 4) ? 3 : 0)];
        constexpr int slot_of_bit[4] = {0, 2, 1, 3};
        for (int b = 0; b < 4; ++b) {
            if (data & (0x10u << b))
                key_on(ch.slots[slot_of_bit[b]]);
            else
                key_off(ch.slots[slot_of_bit[b]]);
        }
        break;
    }
    case 0x2A:
        // The DAC sample is unsigned with its centre at 0x80: 0xFF gives 16256 and 0x00 gives
        // -16384.
        c.dac_data = (static_cast<int32_t>(data) - 0x80) << 7;
        break;
    case 0x2B:
        c.dac_enabled = data & 0x80;
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

int ym2612_write_global(uint32_t r, uint32_t data) { return write_global(r, data); }
int ym2612_write_channel(uint32_t r, uint32_t data) { return write_channel(r, data); }
int ym2612_write_slot(uint32_t r, uint32_t data) { return write_slot(r, data); }
void ym2612_key_on(ym2612_slot& slot) { key_on(slot); }
void ym2612_key_off(ym2612_slot& slot) { key_off(slot); }

int ym2612_init(int32_t clock, int32_t rate, int interpolate)
{
    // A zero clock or rate returns 1 before any state is touched.
    if (clock == 0 || rate == 0)
        return 1;
    auto& c = ym2612_chip;
    std::memset(&c, 0, sizeof c);
    c.clock = clock;
    c.rate = rate;
    // This is the ratio of chip sample rate (clock / 144) to output rate. Without interpolation,
    // interp_step 0x4000 is 1.0 in 14-bit fraction. With it, the chip runs at clock / 144 and
    // advances 16384 / base per output sample.
    c.frequency_base = static_cast<float>(clock) / static_cast<float>(rate) / 144.0f;
    if (interpolate && c.frequency_base > 1.0f) {
        c.interp_step = static_cast<uint32_t>((1.0f / c.frequency_base) * 16384.0f);
        c.frequency_base = 1.0f;
        c.rate = clock / 144;
    } else {
        c.interp_step = 0x4000;
    }
    c.interp_counter = 0;
    build_tables();
    ym2612_reset();
    return 0;
}

int ym2612_reset()
{
    auto& c = ym2612_chip;
    c.lfo_counter = 0;
    c.timer_a_value = c.timer_b_value = 0;
    c.timer_a_reload = c.timer_a_counter = c.timer_b_reload = c.timer_b_counter = 0;
    c.dac_enabled = 0;
    c.dac_data = 0;
    c.status = 0;
    c.address_port0 = c.address_port1 = 0;
    c.interp_counter = 0;
    for (auto& ch : c.channels) {
        ch.old_output = ch.output = 0;
        ch.left_mask = ch.right_mask = 0xFFFFFFFF;
        ch.algorithm = 0;
        ch.feedback_shift = 31;
        ch.fms = ch.ams = 0;
        ch.feedback_history[0] = ch.feedback_history[1] = 0;
        for (int k = 0; k < 4; ++k)
            ch.fnum[k] = ch.block[k] = ch.key_code[k] = 0;
        for (auto& s : ch.slots) {
            s.phase = 0;
            s.phase_step = 0;
            s.env_counter = ym2612_env_end;
            s.env_step = 0;
            s.env_limit = 0;
            s.env_phase = YM2612_RELEASE;
            s.key_on_mask = 0;
        }
    }
    // Filling with 0xFF makes the writes below, and any later value other than 0xFF, count as
    // changes rather than return 2.
    std::memset(c.registers, 0xFF, sizeof c.registers);

    // 0xC0 turns on both pan sides for every channel. Port 3 writes below 0x30 return 1 and are
    // dropped.
    for (uint32_t r = 0xB6; r >= 0xB4; --r) {
        ym2612_write(0, r);
        ym2612_write(2, r);
        ym2612_write(1, 0xC0);
        ym2612_write(3, 0xC0);
    }
    for (uint32_t r = 0xB2; r >= 0x22; --r) {
        ym2612_write(0, r);
        ym2612_write(2, r);
        ym2612_write(1, 0);
        ym2612_write(3, 0);
    }
    // 0x80 centres the DAC, giving a dac_data of 0.
    ym2612_write(0, 0x2A);
    ym2612_write(1, 0x80);
    return 0;
}

int ym2612_end() { return 0; }

int ym2612_write(int port, uint32_t data)
{
    auto& c = ym2612_chip;
    data &= 0xFF;
    switch (port & 3) {
    case 0:
        c.address_port0 = data;
        return 0;
    case 2:
        c.address_port1 = data;
        return 0;
    case 1: {
        const uint32_t a = c.address_port0;
        // Only addresses from 0x30 up skip repeated values. Global writes such as key-on always
        // act, even when unchanged.
        if ((a & 0xF0) >= 0x30) {
            if (c.registers[0][a] == data)
                return 2;
            c.registers[0][a] = data;
            if ((a & 0xF0) < 0xA0)
                write_slot(a, data);
            else
                write_channel(a, data);
        } else {
            c.registers[0][a] = data;
            write_global(a, data);
        }
        return 0;
    }
    default: {
        const uint32_t a = c.address_port1;
        // The second pair has no global registers, so its addresses below 0x30 are dropped.
        if (a < 0x30)
            return 1;
        if (c.registers[1][a] == data)
            return 2;
        c.registers[1][a] = data;
        if ((a & 0xF0) < 0xA0)
            write_slot(a + 0x100, data);
        else
            write_channel(a + 0x100, data);
        return 0;
    }
    }
}

uint32_t ym2612_read() { return ym2612_chip.status; }

int ym2612_save_registers(uint8_t image[512])
{
    // The first pair goes in bytes 0 to 255 and the second in 256 to 511. A never-written
    // 0xFFFFFFFF saves as 0xFF.
    for (int i = 0; i < 256; ++i) {
        image[i] = static_cast<uint8_t>(ym2612_chip.registers[0][i]);
        image[256 + i] = static_cast<uint8_t>(ym2612_chip.registers[1][i]);
    }
    return 0;
}

int ym2612_restore_registers(const uint8_t image[512])
{
    // Reset first, then replay both pairs address by address in ascending order. Values equal to
    // the reset image return 2 and change nothing.
    ym2612_reset();
    for (uint32_t i = 0; i < 256; ++i) {
        ym2612_write(0, i);
        ym2612_write(1, image[i]);
        ym2612_write(2, i);
        ym2612_write(3, image[256 + i]);
    }
    return 0;
}
