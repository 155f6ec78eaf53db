// Placeholder for the VDP until it lands: a fixed NTSC timing so that the
// rest of the machine can run.
#include <cstring>

#include "vdp/vdp.h"

vdp_state_t vdp_state;
vdp_timing_t vdp_timing = {53693100, 53693100 / 7, 60, 262, 19, 224, 243, 487};
uint32_t line_events[5];
uint32_t machine_overseas = 1;

int vdp_init()
{
    vdp_reset();
    return 0;
}
void vdp_reset() { std::memset(&vdp_state, 0, sizeof vdp_state); }
void vdp_ctrl_write(uint16_t) {}
void vdp_data_write(uint16_t) {}
uint16_t vdp_data_read() { return 0; }
uint16_t vdp_read_status() { return 0; }
uint32_t vdp_hcounter() { return 0; }
void vdp_setup_timing() {}
void vdp_reset_line_events() {}
void vdp_end_field() {}
