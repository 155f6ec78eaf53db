// The VDP's PAL tests on bit 0 of the region code.
#include "release2/release2.h"
#include "vdp/vdp.h"

void vdp_setup_timing() { vdp_setup_timing_for(region_code & 1); }
uint16_t vdp_read_status() { return vdp_read_status_for(region_code & 1); }
