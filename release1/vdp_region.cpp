// The VDP's PAL tests on machine_pal.
#include "frontend/frontend.h"
#include "vdp/vdp.h"

void vdp_setup_timing() { vdp_setup_timing_for(machine_pal); }
uint16_t vdp_read_status() { return vdp_read_status_for(machine_pal); }
