// Placeholder for the renderers until they land: they draw nothing.
#include "vdp/vdp.h"

void vdp_line_render(uint8_t*, uint32_t, int32_t) {}
void vdp_cell_render_frame(uint8_t*, uint32_t) {}
