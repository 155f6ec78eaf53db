// What the machine core takes from sound: the chips' ports and the per-line
// and per-frame glue.
#pragma once

#include <cstdint>

int sound_init();
int sound_reset();
void sound_frame_begin();
void sound_line();
void sound_frame_end();
uint8_t sound_ym2612_read(int port);
void sound_ym2612_write(int port, uint8_t byte);
void sound_psg_write(uint8_t byte);
void sound_ym2612_reset();

int ym2612_save_registers(uint8_t image[512]);
int ym2612_restore_registers(const uint8_t image[512]);

struct psg_state_t {
    uint32_t saved_registers[8]; // the register copy that snapshots store
    uint32_t current_channel;
    uint32_t current_register;
    uint32_t psg_registers[8];   // 2c: tone of channel c, 2c + 1: its attenuation; 6: noise control
    uint32_t psg_counters[4];
    uint32_t psg_steps[4];
    uint32_t psg_volumes[4];
    uint32_t noise_pattern;      // feedback mask: 0x12000 white, 0x8000 periodic
    uint32_t noise_shift;
    uint32_t psg_step_table[1024];
    uint32_t psg_noise_step_table[4];
    uint32_t psg_volume_table[16];
};
extern psg_state_t psg_state;
void psg_save_registers();
void psg_restore_registers();

// ---- The rest of the sound module -------------------------------------------

// Two sample arrays that a chip routine adds n samples into, never clearing.
struct sound_buffer_pair {
    int32_t* left;
    int32_t* right;
};

inline constexpr uint32_t sound_rate = 24000;
inline constexpr uint32_t sound_max_out_samples = 960;

struct sound_state_t {
    uint32_t samples_per_frame = 0;      // at sound_rate: 480 (50 Hz output) or 400 (60 Hz)
    uint32_t out_samples_per_frame = 0;  // at 48000 Hz: 960 or 800
    uint32_t started = 0;
    uint32_t psg_enabled = 1;            // 1 from the start and never changed
    uint32_t fm_enabled = 1;
    // The console's own output refresh (50 or 60 Hz) that the next
    // sound_init takes its sample counts from.
    uint32_t console_refresh = 60;
    int32_t mix_buffers[2][sound_max_out_samples] = {};
    int16_t clip_buffers[2][sound_max_out_samples] = {};
    alignas(64) int16_t out_buffers[2][sound_max_out_samples] = {};
};
extern sound_state_t sound_state;

// The record's fields under the names the rest of the system knows them by.
inline uint32_t& sound_samples_per_frame = sound_state.samples_per_frame;
inline uint32_t& sound_out_samples_per_frame = sound_state.out_samples_per_frame;
inline uint32_t& sound_started = sound_state.started;
inline uint32_t& sound_psg_enabled = sound_state.psg_enabled;
inline uint32_t& sound_fm_enabled = sound_state.fm_enabled;
inline auto& sound_mix_buffers = sound_state.mix_buffers;
inline auto& sound_clip_buffers = sound_state.clip_buffers;
inline auto& sound_out_buffers = sound_state.out_buffers;

int sound_start();
void sound_stop();
void sound_shutdown();
void sound_mix_frame();
void sound_output_frame();
void sound_resample(const int16_t* source_left, const int16_t* source_right, int16_t* destination_left,
                    int16_t* destination_right, uint32_t out, uint32_t spf);

// The console's own output refresh (50 or 60 Hz), which sets the frame's
// sample counts at the next sound_init; 60 until the console's video mode
// says otherwise (sound_state.console_refresh).
uint32_t sound_console_refresh();
void sound_set_console_refresh(uint32_t hz);

void psg_init(uint32_t clock, uint32_t rate);
void psg_write(uint32_t data);
void psg_update(sound_buffer_pair pair, int n);
