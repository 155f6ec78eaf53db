// YM2612: channel synthesis, envelopes, the DAC and the timers.
#include <array>
#include <utility>

#include "sound/ym2612.h"

// ---- Envelope phase ends ------------------------------------------------------

void ym2612_env_attack_end(ym2612_slot& s)
{
    // Attack is over: the counter jumps to the decay start, the step becomes the decay rate and
    // the limit becomes the sustain level sl, so the next handler call comes when the counter
    // climbs to sl.
    s.env_counter = ym2612_env_decay_start;
    s.env_step = s.env_step_decay;
    s.env_limit = s.sl;
    s.env_phase = YM2612_DECAY;
}

void ym2612_env_decay_end(ym2612_slot& s)
{
    // Decay is over: the counter is set to sl exactly, so any overshoot past the limit is dropped.
    // The step becomes the sustain rate and the limit becomes ym2612_env_end, so sustain runs down
    // to silence.
    s.env_counter = s.sl;
    s.env_step = s.env_step_sustain;
    s.env_limit = ym2612_env_end;
    s.env_phase = YM2612_SUSTAIN;
}

// Sustain and release end in silence; the phase stays until a key-on.
void ym2612_env_sustain_end(ym2612_slot& s)
{
    // Pinning the counter at ym2612_env_end with step 0 and the limit one above means the counter
    // can never reach the limit again, so no further handler is called. The render loop's
    // audibility test treats ym2612_env_end as silent.
    s.env_counter = ym2612_env_end;
    s.env_step = 0;
    s.env_limit = ym2612_env_end + 1;
}

// Release reaches the same frozen silent state as sustain.
void ym2612_env_release_end(ym2612_slot& s) { ym2612_env_sustain_end(s); }

// No-op handler for phase indices 4 to 7, so every env_phase & 7 value has an entry.
void ym2612_env_null(ym2612_slot&) {}

// Indexed by env_phase & 7 in the render loop, so the handler order must match the numbering of
// the phase constants.
constexpr std::array<ym2612_env_handler, 8> ym2612_env_next_table = {
    ym2612_env_attack_end, ym2612_env_decay_end, ym2612_env_sustain_end, ym2612_env_release_end,
    ym2612_env_null,       ym2612_env_null,      ym2612_env_null,        ym2612_env_null};

// ---- Frequency recalculation --------------------------------------------------

void ym2612_calc_finc_slot(ym2612_slot& s, uint32_t inc, int32_t kc)
{
    // Base increment plus the detune offset for the key code, times the multiplier, in unsigned
    // arithmetic. For example, inc 1000, detune 4 and mul 2 give 2008.
    s.phase_step = (inc + static_cast<uint32_t>(s.detune_row[kc])) * static_cast<uint32_t>(s.mul);
    // Key-scale rate index. ksr caches the last index, so the four rate rows are reloaded only
    // when it changes; phase_step above is updated either way.
    const int32_t k = kc >> s.ksr_shift;
    if (k == s.ksr)
        return;
    s.ksr = k;
    s.env_step_attack = static_cast<int32_t>(s.attack_rates[k]);
    s.env_step_decay = static_cast<int32_t>(s.decay_rates[k]);
    s.env_step_sustain = static_cast<int32_t>(s.sustain_rates[k]);
    s.env_step_release = static_cast<int32_t>(s.release_rates[k]);
    // Only the running phase's step is replaced. In sustain and release a counter already at
    // ym2612_env_end keeps step 0, so a rate change cannot restart a silent envelope.
    switch (s.env_phase) {
    case YM2612_ATTACK:
        s.env_step = s.env_step_attack;
        break;
    case YM2612_DECAY:
        s.env_step = s.env_step_decay;
        break;
    case YM2612_SUSTAIN:
        if (s.env_counter < ym2612_env_end)
            s.env_step = s.env_step_sustain;
        break;
    default:
        if (s.env_counter < ym2612_env_end)
            s.env_step = s.env_step_release;
        break;
    }
}

namespace {

uint32_t finc_of(const ym2612_channel& ch, int n)
{
    // The F-number's table value is shifted right by 7 - block: block 7 keeps it whole and block 4
    // divides it by 8. Block must stay within 0 to 7 for the shift to be valid.
    return ym2612_finc_table[ch.fnum[n]] >> (7 - ch.block[n]);
}

// Channel 2 in special mode: each operator has its own frequency.
void calc_finc_special(ym2612_channel& ch)
{
    // Slot k takes its increment and key code from entry entry_of_slot[k]: slot 0 from entry 2,
    // slot 1 from 1, slot 2 from 3 and slot 3 from 0.
    constexpr int entry_of_slot[4] = {2, 1, 3, 0};
    for (int k = 0; k < 4; ++k)
        ym2612_calc_finc_slot(ch.slots[k], finc_of(ch, entry_of_slot[k]), ch.key_code[entry_of_slot[k]]);
}

}  // namespace

void ym2612_calc_finc_channel(ym2612_channel& ch)
{
    // In normal mode all four slots share entry 0's increment and key code.
    const uint32_t inc = finc_of(ch, 0);
    for (auto& s : ch.slots)
        ym2612_calc_finc_slot(s, inc, ch.key_code[0]);
}

namespace {

// ---- Channel rendering --------------------------------------------------------

// Slots whose envelope end silences the channel under each algorithm.
constexpr uint32_t carrier_slots[8] = {0x8, 0x8, 0x8, 0x8, 0xC, 0xE, 0xE, 0xF};

// One template body for the 32 channel-update routines: algorithm, LFO,
// interpolation.
template <int Algo, bool Lfo, bool Interp>
void ym2612_update_channel(ym2612_channel& ch, sound_buffer_pair pair, int n)
{
    // Bit k of the algorithm's mask selects slot k as a carrier; for example, 0xC picks slots 2
    // and 3. When every carrier sits at ym2612_env_end, nothing is rendered and slot state does
    // not advance.
    bool audible = false;
    for (int k = 0; k < 4; ++k)
        audible |= (carrier_slots[Algo] >> k & 1) && ch.slots[k].env_counter != ym2612_env_end;
    if (!audible || n <= 0)
        return;

    const int32_t* tl = ym2612_tl_table;
    const int32_t* sin = ym2612_sin_table;
    const int32_t* env = ym2612_env_table;
    // Bits 14 to 25 of the phase index the 4096-entry sine table, and the sine entry plus the
    // attenuation indexes the level table. For example, phase 0x00400000 gives sine index 256.
    auto S = [tl, sin](uint32_t phase, int32_t attenuation) { return tl[sin[(phase >> 14) & 0xFFF] + attenuation]; };

    ym2612_slot* slots = ch.slots;
    uint32_t phase[4], step[4];
    int32_t counter[4], env_step[4], limit[4], tll[4];
    // Slot state lives in locals during the loop and is written back at the end. Envelope handlers
    // work on the slot itself, so advance copies values across in both directions.
    for (int k = 0; k < 4; ++k) {
        phase[k] = slots[k].phase;
        step[k] = slots[k].phase_step;
        counter[k] = slots[k].env_counter;
        env_step[k] = slots[k].env_step;
        limit[k] = slots[k].env_limit;
        tll[k] = slots[k].tll;
    }
    // The last two operator 1 outputs, carried between calls for feedback.
    int32_t fb0 = ch.feedback_history[0], fb1 = ch.feedback_history[1];
    const int32_t fb_shift = ch.feedback_shift;
    const int32_t lmask = static_cast<int32_t>(ch.left_mask), rmask = static_cast<int32_t>(ch.right_mask);
    int32_t output = ch.output, old_output = ch.old_output;
    // The interpolation position starts from interp_counter and ends in interp_work. ym2612_update
    // resets interp_work before each channel, so every channel begins at the same position.
    uint32_t interp = ym2612_chip.interp_counter;
    const uint32_t interp_step = ym2612_chip.interp_step;
    int32_t* left = pair.left;
    int32_t* right = pair.right;

    for (int i = 0; i < n;) {
        // phases
        if constexpr (Lfo) {
            // LFO frequency modulation: fms times the LFO value, then step times that, each
            // shifted right by 9. For example, fms 512 and LFO 256 give fm 256, and a step of 1024
            // adds 512. The product is taken in 64 bits.
            const int32_t fm = (ch.fms * ym2612_lfo_freq_up[i]) >> 9;
            for (int k = 0; k < 4; ++k) {
                phase[k] += step[k];
                if (fm != 0)
                    phase[k] += static_cast<uint32_t>((static_cast<int64_t>(static_cast<int32_t>(step[k])) * fm) >> 9);
            }
        } else {
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                phase[k] += step[k];
        }
        // attenuations, from the envelope before this sample's step
        int32_t a[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            // Attenuation is the envelope table entry at the counter's upper bits plus the total
            // level. It is read before advance, so this sample uses the previous envelope value.
            a[k] = env[counter[k] >> 16] + tll[k];
            if constexpr (Lfo)
                a[k] += ym2612_lfo_env_up[i] >> slots[k].am_shift;
        }
        // envelopes, operators 1, 2, 3, 4
        const auto advance = [&](int k) __attribute__((always_inline)) {
            // When the counter reaches its limit, it is stored so the handler sees it, the phase
            // handler runs, and the counter, step and limit the handler may change are reloaded.
            counter[k] += env_step[k];
            if (counter[k] >= limit[k]) [[unlikely]] {
                slots[k].env_counter = counter[k];
                ym2612_env_next_table[slots[k].env_phase & 7](slots[k]);
                counter[k] = slots[k].env_counter;
                env_step[k] = slots[k].env_step;
                limit[k] = slots[k].env_limit;
            }
        };
        // Slots 0, 2, 1, 3 are operators 1 to 4 in order.
        advance(0);
        advance(2);
        advance(1);
        advance(3);
        // operator 1 with feedback
        const uint32_t p1 = phase[0] + static_cast<uint32_t>((fb0 + fb1) >> fb_shift);
        fb1 = fb0;
        const int32_t o1 = S(p1, a[0]);
        fb0 = o1;
        // the algorithm (operator 2 = slot 2, operator 3 = slot 1, operator 4 = slot 3)
        uint32_t p2 = phase[2], p3 = phase[1], p4 = phase[3];
        const int32_t a2 = a[2], a3 = a[1], a4 = a[3];
        // Reinterprets a signed output as a phase offset, so negative outputs wrap around and pull
        // the phase back.
        const auto m = [](int32_t v) { return static_cast<uint32_t>(v); };
        int32_t sum;
        if constexpr (Algo == 0) {
            p2 += m(o1);
            p3 += m(S(p2, a2));
            p4 += m(S(p3, a3));
            sum = S(p4, a4);
        } else if constexpr (Algo == 1) {
            p3 += m(o1 + S(p2, a2));
            p4 += m(S(p3, a3));
            sum = S(p4, a4);
        } else if constexpr (Algo == 2) {
            p3 += m(S(p2, a2));
            p4 += m(o1 + S(p3, a3));
            sum = S(p4, a4);
        } else if constexpr (Algo == 3) {
            p2 += m(o1);
            p4 += m(S(p2, a2) + S(p3, a3));
            sum = S(p4, a4);
        } else if constexpr (Algo == 4) {
            p2 += m(o1);
            p4 += m(S(p3, a3));
            sum = S(p4, a4) + S(p2, a2);
        } else if constexpr (Algo == 5) {
            p2 += m(o1);
            p3 += m(o1);
            p4 += m(o1);
            sum = S(p4, a4) + S(p2, a2) + S(p3, a3);
        } else if constexpr (Algo == 6) {
            p2 += m(o1);
            sum = S(p4, a4) + S(p2, a2) + S(p3, a3);
        } else {
            sum = S(p4, a4) + o1 + S(p2, a2) + S(p3, a3);
        }
        // output
        output = sum >> 14;
        // Algorithms 4 to 7 add two to four operator outputs, so the result is clamped to plus or
        // minus 24575. For example, 30000 becomes 24575.
        if constexpr (Algo >= 4) {
            if (output >= 24576)
                output = 24575;
            else if (output < -24575)
                output = -24575;
        }
        // into the buffers
        if constexpr (Interp) {
            // interp gains interp_step on each synthesized sample. When bit 14 sets, one buffer
            // sample is written, mixing output and old_output by the 14-bit fraction, and i
            // advances; otherwise the sample is only remembered. For example, interp 0x2000 plus
            // step 0x3000 leaves interp 0x1000, weighting output by 0x2FFF and old_output by
            // 0x1000.
            const uint32_t c = interp + interp_step;
            if (c & 0x4000) {
                interp = c & 0x3FFF;
                const int32_t ic = static_cast<int32_t>(interp);
                const int32_t v = ((ic ^ 0x3FFF) * output + ic * old_output) >> 14;
                // A mask of all ones passes the sample to that side and zero mutes it.
                left[i] += v & lmask;
                right[i] += v & rmask;
                ++i;
            } else {
                interp = c;
            }
            old_output = output;
        } else {
            // Without interpolation, each synthesized sample fills one buffer position.
            left[i] += output & lmask;
            right[i] += output & rmask;
            ++i;
        }
    }

    // Phase step and total level are unchanged by the loop, so only the phase and envelope fields
    // are written back.
    for (int k = 0; k < 4; ++k) {
        slots[k].phase = phase[k];
        slots[k].env_counter = counter[k];
        slots[k].env_step = env_step[k];
        slots[k].env_limit = limit[k];
    }
    ch.feedback_history[0] = fb0;
    ch.feedback_history[1] = fb1;
    ch.output = output;
    // Interpolation state is stored only by the interpolating variants; ym2612_update commits
    // interp_work after the last channel.
    if constexpr (Interp) {
        ch.old_output = old_output;
        ym2612_chip.interp_work = interp;
    }
}

// The family's members under their names.
constexpr ym2612_channel_update ym2612_update_algo0 = ym2612_update_channel<0, false, false>;
constexpr ym2612_channel_update ym2612_update_algo1 = ym2612_update_channel<1, false, false>;
constexpr ym2612_channel_update ym2612_update_algo2 = ym2612_update_channel<2, false, false>;
constexpr ym2612_channel_update ym2612_update_algo3 = ym2612_update_channel<3, false, false>;
constexpr ym2612_channel_update ym2612_update_algo4 = ym2612_update_channel<4, false, false>;
constexpr ym2612_channel_update ym2612_update_algo5 = ym2612_update_channel<5, false, false>;
constexpr ym2612_channel_update ym2612_update_algo6 = ym2612_update_channel<6, false, false>;
constexpr ym2612_channel_update ym2612_update_algo7 = ym2612_update_channel<7, false, false>;
constexpr ym2612_channel_update ym2612_update_algo0_lfo = ym2612_update_channel<0, true, false>;
constexpr ym2612_channel_update ym2612_update_algo1_lfo = ym2612_update_channel<1, true, false>;
constexpr ym2612_channel_update ym2612_update_algo2_lfo = ym2612_update_channel<2, true, false>;
constexpr ym2612_channel_update ym2612_update_algo3_lfo = ym2612_update_channel<3, true, false>;
constexpr ym2612_channel_update ym2612_update_algo4_lfo = ym2612_update_channel<4, true, false>;
constexpr ym2612_channel_update ym2612_update_algo5_lfo = ym2612_update_channel<5, true, false>;
constexpr ym2612_channel_update ym2612_update_algo6_lfo = ym2612_update_channel<6, true, false>;
constexpr ym2612_channel_update ym2612_update_algo7_lfo = ym2612_update_channel<7, true, false>;
constexpr ym2612_channel_update ym2612_update_algo0_int = ym2612_update_channel<0, false, true>;
constexpr ym2612_channel_update ym2612_update_algo1_int = ym2612_update_channel<1, false, true>;
constexpr ym2612_channel_update ym2612_update_algo2_int = ym2612_update_channel<2, false, true>;
constexpr ym2612_channel_update ym2612_update_algo3_int = ym2612_update_channel<3, false, true>;
constexpr ym2612_channel_update ym2612_update_algo4_int = ym2612_update_channel<4, false, true>;
constexpr ym2612_channel_update ym2612_update_algo5_int = ym2612_update_channel<5, false, true>;
constexpr ym2612_channel_update ym2612_update_algo6_int = ym2612_update_channel<6, false, true>;
constexpr ym2612_channel_update ym2612_update_algo7_int = ym2612_update_channel<7, false, true>;
constexpr ym2612_channel_update ym2612_update_algo0_lfo_int = ym2612_update_channel<0, true, true>;
constexpr ym2612_channel_update ym2612_update_algo1_lfo_int = ym2612_update_channel<1, true, true>;
constexpr ym2612_channel_update ym2612_update_algo2_lfo_int = ym2612_update_channel<2, true, true>;
constexpr ym2612_channel_update ym2612_update_algo3_lfo_int = ym2612_update_channel<3, true, true>;
constexpr ym2612_channel_update ym2612_update_algo4_lfo_int = ym2612_update_channel<4, true, true>;
constexpr ym2612_channel_update ym2612_update_algo5_lfo_int = ym2612_update_channel<5, true, true>;
constexpr ym2612_channel_update ym2612_update_algo6_lfo_int = ym2612_update_channel<6, true, true>;
constexpr ym2612_channel_update ym2612_update_algo7_lfo_int = ym2612_update_channel<7, true, true>;

}  // namespace

// Index = algorithm + 8 x LFO + 16 x interpolation.
constexpr std::array<ym2612_channel_update, 32> ym2612_update_table = {
    ym2612_update_algo0, ym2612_update_algo1, ym2612_update_algo2, ym2612_update_algo3,
    ym2612_update_algo4, ym2612_update_algo5, ym2612_update_algo6, ym2612_update_algo7,
    ym2612_update_algo0_lfo, ym2612_update_algo1_lfo, ym2612_update_algo2_lfo, ym2612_update_algo3_lfo,
    ym2612_update_algo4_lfo, ym2612_update_algo5_lfo, ym2612_update_algo6_lfo, ym2612_update_algo7_lfo,
    ym2612_update_algo0_int, ym2612_update_algo1_int, ym2612_update_algo2_int, ym2612_update_algo3_int,
    ym2612_update_algo4_int, ym2612_update_algo5_int, ym2612_update_algo6_int, ym2612_update_algo7_int,
    ym2612_update_algo0_lfo_int, ym2612_update_algo1_lfo_int, ym2612_update_algo2_lfo_int, ym2612_update_algo3_lfo_int,
    ym2612_update_algo4_lfo_int, ym2612_update_algo5_lfo_int, ym2612_update_algo6_lfo_int, ym2612_update_algo7_lfo_int,
};

void ym2612_update(sound_buffer_pair pair, int n)
{
    auto& c = ym2612_chip;
    // The LFO is stopped at every render: register 0x22 has no audible effect.
    c.lfo_increment = 0;

    for (int k = 0; k < 6; ++k) {
        ym2612_channel& ch = c.channels[k];
        // Slot 0's phase_step equal to ym2612_recalc_mark flags the channel for recalculation.
        // ym2612_calc_finc_slot overwrites phase_step, which clears the flag.
        if (ch.slots[0].phase_step != ym2612_recalc_mark)
            continue;
        // Channel index 2 with mode bit 0x40 gives each operator its own frequency.
        if (k == 2 && (c.mode & 0x40))
            calc_finc_special(ch);
        else
            ym2612_calc_finc_channel(ch);
    }

    // With bit 14 of interp_step set, base 0 picks the plain variants; otherwise base 16 picks the
    // interpolating ones.
    int base = (c.interp_step & 0x4000) ? 0 : 16;
    if (c.lfo_increment != 0) {
        const int samples = n < 2000 ? n : 2000;
        for (int i = 0; i < samples; ++i) {
            c.lfo_counter += c.lfo_increment;
            // Bits 18 to 27 of the LFO counter select one of 1024 table entries.
            const uint32_t j = (c.lfo_counter >> 18) & 0x3FF;
            ym2612_lfo_env_up[i] = ym2612_lfo_env_table[j];
            ym2612_lfo_freq_up[i] = ym2612_lfo_freq_table[j];
        }
        base += 8;
    }

    // Every channel starts from the saved position, and the last channel's end position is kept.
    c.interp_work = c.interp_counter;
    for (int k = 0; k < 5; ++k)
        ym2612_update_table[c.channels[k].algorithm + base](c.channels[k], pair, n);
    // Channel index 5 is synthesized only while the DAC is off; otherwise
    // ym2612_update_dac_and_timers supplies its sound.
    if (c.dac_enabled == 0)
        ym2612_update_table[c.channels[5].algorithm + base](c.channels[5], pair, n);
    c.interp_counter = c.interp_work;
}

namespace {

// One line's countdown; an overflow sets the status flag when enabled.
// A reload shorter than a line (timer A settings from 1021) starts afresh
// from the reload instead of running the counter down without end.
bool timer_tick(int32_t& counter, int32_t reload)
{
    // The counter drops by a fixed amount per call and reports an overflow once it is no longer
    // positive. For example, counter 100 with reload 50000 becomes 35625, while with reload 1000
    // the sum stays at or below zero and the counter restarts at 1000.
    counter -= 14475;
    if (counter > 0)
        return false;
    counter += reload;
    if (counter <= 0)
        counter = reload;
    return true;
}

}  // namespace

// Keys on all four slots of channel index 2 when timer A overflows in CSM mode.
void ym2612_csm_key_on()
{
    for (auto& s : ym2612_chip.channels[2].slots)
        ym2612_key_on(s);
}

void ym2612_update_dac_and_timers(sound_buffer_pair pair, int n)
{
    auto& c = ym2612_chip;
    // The current DAC value is added to every sample, panned by channel index 5's masks. A value
    // of 0 would add nothing, so the loop is skipped.
    if (c.dac_enabled != 0 && c.dac_data != 0) {
        const int32_t l = c.dac_data & static_cast<int32_t>(c.channels[5].left_mask);
        const int32_t r = c.dac_data & static_cast<int32_t>(c.channels[5].right_mask);
        for (int i = 0; i < n; ++i) {
            pair.left[i] += l;
            pair.right[i] += r;
        }
    }
    // Mode bit 0 runs timer A. On overflow, mode bit 2 sets status bit 0, and mode bit 7 triggers
    // the CSM key-on. Each call advances a timer once, whatever n is.
    if ((c.mode & 1) && timer_tick(c.timer_a_counter, c.timer_a_reload)) {
        c.status |= (c.mode & 4) >> 2;
        if (c.mode & 0x80)
            ym2612_csm_key_on();
    }
    // Mode bit 1 runs timer B, and mode bit 3 sets status bit 1 on overflow.
    if ((c.mode & 2) && timer_tick(c.timer_b_counter, c.timer_b_reload))
        c.status |= (c.mode & 8) >> 2;
}
