// Placeholder for sound until it lands: silent, no state.
#include <cstring>

#include "sound/sound.h"

psg_state_t psg_state;

// Each entry point does nothing and reports success, so callers run unchanged and stay silent.
int sound_init() { return 0; }
int sound_reset() { return 0; }
void sound_frame_begin() {}
void sound_line() {}
void sound_frame_end() {}
uint8_t sound_ym2612_read(int) { return 0; }
void sound_ym2612_write(int, uint8_t) {}
void sound_psg_write(uint8_t) {}
void sound_ym2612_reset() {}
// Fills the image with 0xFF, which is the byte a never-written register saves as.
int ym2612_save_registers(uint8_t image[512])
{
    std::memset(image, 0xFF, 512);
    return 0;
}
int ym2612_restore_registers(const uint8_t*) { return 0; }
void psg_save_registers() {}
void psg_restore_registers() {}
