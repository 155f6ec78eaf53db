// The PSG: three square-wave tones and a noise channel, rendered once per frame.
#include <cstring>

#include "sound/sound.h"

psg_state_t psg_state;

namespace {

// A tone step at or above this would pass more than half a period per sample.
constexpr uint32_t max_audible_step = 0xFFFF;

void set_tone_step(uint32_t channel)
{
    auto& p = psg_state;
    // The step comes from the 10-bit tone register. When the noise control's low bits are 3, the
    // noise step follows half of channel 2's step.
    p.psg_steps[channel] = p.psg_step_table[p.psg_registers[2 * channel]];
    if (channel == 2 && (p.psg_registers[6] & 3) == 3)
        p.psg_steps[3] = p.psg_steps[2] >> 1;
}

}  // namespace

void psg_init(uint32_t clock, uint32_t rate)
{
    auto& p = psg_state;
    const float fclock = static_cast<float>(clock);
    const float frate = static_cast<float>(rate);
    for (uint32_t n = 1; n < 1024; ++n)
        p.psg_step_table[n] = static_cast<uint32_t>(fclock / static_cast<float>(n * 16) / frate * 65536.0f);
    p.psg_step_table[0] = p.psg_step_table[1];
    for (uint32_t i = 0; i < 3; ++i)
        p.psg_noise_step_table[i] = static_cast<uint32_t>(fclock / static_cast<float>(512u << i) / frate * 65536.0f);
    // Entry 3 is filled from channel 2's step on each noise-control write.
    p.psg_noise_step_table[3] = 0;
    float level = 8191.6665f;
    for (int i = 0; i < 15; ++i) {
        p.psg_volume_table[i] = static_cast<uint32_t>(level);
        // Each of the 15 levels is 2 dB below the last; level 15 is silent.
        level /= 1.2589254f;
    }
    p.psg_volume_table[15] = 0;

    p.current_channel = p.current_register = 0;
    std::memset(p.psg_counters, 0, sizeof p.psg_counters);
    std::memset(p.psg_steps, 0, sizeof p.psg_steps);
    std::memset(p.psg_volumes, 0, sizeof p.psg_volumes);
    p.noise_pattern = 0;
    p.noise_shift = 0;
    // Every tone starts at 0 with volume 15, silent. Replaying these through psg_write also sets
    // the derived steps and volumes.
    constexpr uint32_t silent[8] = {0, 15, 0, 15, 0, 15, 0, 15};
    std::memcpy(p.saved_registers, silent, sizeof p.saved_registers);
    psg_restore_registers();
}

void psg_write(uint32_t data)
{
    auto& p = psg_state;
    data &= 0xFF;
    if (data & 0x80) {
        // For example, 0x9F latches register 1 on channel 0 with attenuation 15, which silences
        // it.
        const uint32_t r = (data >> 4) & 7;
        const uint32_t c = (data >> 5) & 3;
        p.current_register = r;
        p.current_channel = c;
        p.psg_registers[r] = (p.psg_registers[r] & 0x3F0) | (data & 0xF);
        if (r & 1) {
            p.psg_volumes[c] = p.psg_volume_table[data & 0xF];
        } else if (c < 3) {
            set_tone_step(c);
        } else {
            // Entry 3 is refreshed before the table lookup, so noise rate 3 takes channel 2's
            // current half step.
            p.psg_noise_step_table[3] = p.psg_steps[2] >> 1;
            p.noise_shift = 0xF35;
            p.psg_steps[3] = p.psg_noise_step_table[data & 3];
            // Bit 2 of the control chooses one of the two feedback patterns; each control write
            // also reloads the shift register.
            p.noise_pattern = (data & 4) ? 0x12000 : 0x8000;
        }
        return;
    }
    const uint32_t r = p.current_register;
    // A data byte fills bits 4-9 of a tone register. It is dropped after a volume or noise latch.
    if ((r & 1) || p.current_channel >= 3)
        return;
    p.psg_registers[r] = (p.psg_registers[r] & 0xF) | ((data & 0x3F) << 4);
    set_tone_step(p.current_channel);
}

void psg_update(sound_buffer_pair pair, int n)
{
    auto& p = psg_state;
    if (n <= 0)
        return;
    const uint32_t samples = static_cast<uint32_t>(n);
    // Channels are added into both buffers, not stored. A silent channel, or one stepping faster
    // than max_audible_step, only advances its counter.
    for (int c = 2; c >= 0; --c) {
        const uint32_t step = p.psg_steps[c];
        const int32_t volume = static_cast<int32_t>(p.psg_volumes[c]);
        uint32_t counter = p.psg_counters[c];
        if (volume == 0 || step > max_audible_step) {
            p.psg_counters[c] = counter + step * samples;
            continue;
        }
        for (uint32_t i = 0; i < samples; ++i) {
            counter += step;
            // Bit 16 of the free-running counter flips every 65536 units, one half period of the
            // square wave.
            const int32_t v = (counter & 0x10000) ? volume : 0;
            pair.left[i] += v;
            pair.right[i] += v;
        }
        p.psg_counters[c] = counter;
    }

    const uint32_t step = p.psg_steps[3];
    const int32_t volume = static_cast<int32_t>(p.psg_volumes[3]);
    if (volume == 0) {
        p.psg_counters[3] += step * samples;
        return;
    }
    uint32_t counter = p.psg_counters[3];
    uint32_t shift = p.noise_shift;
    const uint32_t pattern = p.noise_pattern;
    for (uint32_t i = 0; i < samples; ++i) {
        counter += step;
        const bool high = shift & 1;
        if (high) {
            pair.left[i] += volume;
            pair.right[i] += volume;
        }
        // Each overflow of the noise counter clears its high bits and shifts the register, feeding
        // the pattern back when the bit shifted out is 1.
        if (counter & 0x10000) {
            counter &= 0xFFFF;
            shift = high ? (shift ^ pattern) >> 1 : shift >> 1;
        }
    }
    p.psg_counters[3] = counter;
    p.noise_shift = shift;
}

void psg_save_registers()
{
    std::memcpy(psg_state.saved_registers, psg_state.psg_registers, sizeof psg_state.saved_registers);
}

void psg_restore_registers()
{
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t saved = psg_state.saved_registers[i];
        // Each register is replayed as a latch byte and then a data byte. The data byte takes
        // effect only for tone registers.
        psg_write(0x80 | (i << 4) | (saved & 0xF));
        psg_write((saved >> 4) & 0x3F);
    }
}
