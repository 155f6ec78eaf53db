// The first release's vertical-blank handler: the frame counter at y 224 in
// either output mode.
#include "core/frame_ring.h"

void frame_vsync_handler() { frame_vsync_present(224 * 16); }
