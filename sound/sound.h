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
    uint32_t saved[8];
};
extern psg_state_t psg_state;
void psg_save_registers();
void psg_restore_registers();
