// The YM2612 FM synthesiser: a table-driven fixed-point model running at the
// output sample rate.
//
// Attenuation is counted in steps of 0.0234375 dB (96 dB over 4096 steps);
// envelopes are 16.16 counters over an attack segment (0 .. 0x0FFFFFFF) and a
// decay/sustain/release segment (0x10000000 .. 0x1FFFFFFF), 0x20000000 being
// silence; one sine period is 2^26 of a phase counter; an operator's output
// has full scale 2^28.
#pragma once

#include <array>
#include <cstdint>

#include "sound/sound.h"

// Envelope phases of a slot.
enum ym2612_env_phase : int32_t { YM2612_ATTACK, YM2612_DECAY, YM2612_SUSTAIN, YM2612_RELEASE };

inline constexpr int32_t ym2612_env_decay_start = 0x10000000;
inline constexpr int32_t ym2612_env_end = 0x20000000;
// Slot 0's phase step with this value marks its channel for recalculation.
inline constexpr uint32_t ym2612_recalc_mark = 0xFFFFFFFF;

// One operator.  A channel's slots are in register order: slot 0 is
// operator 1, slot 1 operator 3, slot 2 operator 2, slot 3 operator 4.
struct ym2612_slot {
    const int32_t* detune_row;
    int32_t mul;                 // 2 x multiple, or 1 for multiple 0
    int32_t tl;
    int32_t tll;                 // tl << 5, in attenuation steps
    int32_t sl;                  // sustain level as an envelope counter
    int32_t ksr_shift;
    int32_t ksr;                 // key code >> ksr_shift last used for the rates
    const uint32_t* attack_rates;
    const uint32_t* decay_rates;
    const uint32_t* sustain_rates;
    const uint32_t* release_rates;
    uint32_t phase;
    uint32_t phase_step;
    int32_t env_phase;
    int32_t env_counter;
    int32_t env_step;
    int32_t env_limit;
    int32_t env_step_attack;
    int32_t env_step_decay;
    int32_t env_step_sustain;
    int32_t env_step_release;
    uint32_t key_on_mask;
    int32_t am_shift;
    int32_t am_enabled;
};

struct ym2612_channel {
    int32_t feedback_history[2];
    int32_t old_output;
    int32_t output;
    uint32_t left_mask;
    uint32_t right_mask;
    int32_t algorithm;
    int32_t feedback_shift;
    int32_t fms;
    int32_t ams;
    int32_t fnum[4];             // [1]-[3]: channel 2's per-operator values
    int32_t block[4];
    int32_t key_code[4];
    ym2612_slot slots[4];
};

struct ym2612_chip_t {
    int32_t clock;
    int32_t rate;
    uint32_t status;             // bit 0 timer A overflowed, bit 1 timer B
    uint32_t address_port0;
    uint32_t address_port1;
    uint32_t lfo_counter;
    uint32_t lfo_increment;
    uint32_t timer_a_value;
    int32_t timer_a_reload;
    int32_t timer_a_counter;
    uint32_t timer_b_value;
    int32_t timer_b_reload;
    int32_t timer_b_counter;
    uint32_t mode;               // last value of register 0x27
    uint32_t dac_enabled;
    int32_t dac_data;
    float frequency_base;
    uint32_t interp_counter;
    uint32_t interp_step;
    uint32_t interp_work;        // the interpolation counter shared within one render
    ym2612_channel channels[6];
    uint32_t registers[2][256];  // 0xFFFFFFFF: never written
};
extern ym2612_chip_t ym2612_chip;

// The lookup tables, built by ym2612_init.
struct ym2612_tables_t {
    int32_t tl[2 * 12288];       // amplitude by attenuation; second half negated
    int32_t sin[4096];           // one sine period as offsets into tl
    int32_t env[8193];           // attenuation by envelope counter >> 16
    int32_t decay_to_attack[4096];
    int32_t sl[16];
    uint32_t finc[2048];
    uint32_t ar[96];
    uint32_t dr[96];
    uint32_t null_rate[32];
    int32_t dt[8][32];
    int32_t lfo_env[1024];
    int32_t lfo_freq[1024];
    uint32_t lfo_inc[8];
    int32_t lfo_env_up[2000];    // the LFO of every sample of the current render
    int32_t lfo_freq_up[2000];
    // The chip clocks the tables above were built for (all 0 before the first).
    float built_frequency_base;
    int32_t built_rate;
    uint32_t built_interp_step;
};
extern ym2612_tables_t ym2612_tables;

// The tables under their own names.
inline auto& ym2612_tl_table = ym2612_tables.tl;
inline auto& ym2612_sin_table = ym2612_tables.sin;
inline auto& ym2612_env_table = ym2612_tables.env;
inline auto& ym2612_decay_to_attack = ym2612_tables.decay_to_attack;
inline auto& ym2612_sl_table = ym2612_tables.sl;
inline auto& ym2612_finc_table = ym2612_tables.finc;
inline auto& ym2612_ar_table = ym2612_tables.ar;
inline auto& ym2612_dr_table = ym2612_tables.dr;
inline auto& ym2612_null_rate = ym2612_tables.null_rate;
inline auto& ym2612_dt_table = ym2612_tables.dt;
inline auto& ym2612_lfo_env_table = ym2612_tables.lfo_env;
inline auto& ym2612_lfo_freq_table = ym2612_tables.lfo_freq;
inline auto& ym2612_lfo_inc_table = ym2612_tables.lfo_inc;
inline auto& ym2612_lfo_env_up = ym2612_tables.lfo_env_up;
inline auto& ym2612_lfo_freq_up = ym2612_tables.lfo_freq_up;

inline constexpr int32_t ym2612_fkey_table[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
inline constexpr int32_t ym2612_lfo_ams_table[4] = {31, 4, 1, 0};
inline constexpr int32_t ym2612_lfo_fms_table[8] = {0, 1, 2, 3, 4, 6, 12, 24};

int ym2612_init(int32_t clock, int32_t rate, int interpolate);
int ym2612_reset();
int ym2612_end();
// Returns 0 written, 1 ignored, 2 unchanged (the register held that value).
int ym2612_write(int port, uint32_t data);
uint32_t ym2612_read();

// The register writers behind ports 1 and 3 (r carries 0x100 for the second
// port pair); 1 when the register names no channel.
int ym2612_write_global(uint32_t r, uint32_t data);
int ym2612_write_channel(uint32_t r, uint32_t data);
int ym2612_write_slot(uint32_t r, uint32_t data);
// Act only from release (key-on) or outside it (key-off).
void ym2612_key_on(ym2612_slot& slot);
void ym2612_key_off(ym2612_slot& slot);

// Adds n samples of the six channels into pair (the whole frame).
void ym2612_update(sound_buffer_pair pair, int n);
// The DAC and the two timers over one line's n samples.
void ym2612_update_dac_and_timers(sound_buffer_pair pair, int n);

// The channel-update routines: one template body for every algorithm, with
// and without the LFO and output interpolation, exposed as
// ym2612_update_algo0 .. ym2612_update_algo7_lfo_int.  The table's index is
// algorithm + 8 x LFO + 16 x interpolation.
using ym2612_channel_update = void (*)(ym2612_channel& channel, sound_buffer_pair pair, int n);
extern const std::array<ym2612_channel_update, 32> ym2612_update_table;

// Envelope phase ends, called when a slot's counter reaches its limit;
// ym2612_env_next_table is indexed by the slot's env_phase.
using ym2612_env_handler = void (*)(ym2612_slot& slot);
void ym2612_env_attack_end(ym2612_slot& slot);
void ym2612_env_decay_end(ym2612_slot& slot);
void ym2612_env_sustain_end(ym2612_slot& slot);
void ym2612_env_release_end(ym2612_slot& slot);
void ym2612_env_null(ym2612_slot& slot);
extern const std::array<ym2612_env_handler, 8> ym2612_env_next_table;

// Frequency recalculation of a marked channel, done at render time.
void ym2612_calc_finc_channel(ym2612_channel& channel);
void ym2612_calc_finc_slot(ym2612_slot& slot, uint32_t increment, int32_t key_code);
// Timer A's overflow in CSM mode: key-on of the third channel's four slots.
void ym2612_csm_key_on();
