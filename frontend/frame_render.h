// The two callbacks through which the scheduler hands each emulated frame to
// the display (declared in frontend/frontend.h):
//
//   frame_render_line(row)  with the line renderer selected, draws visible
//                           row `row` into the current frame-ring slot;
//   frame_finish()          with the cell renderer selected, draws the whole
//                           frame; then converts colour RAM into the slot's
//                           palette and queues the slot.
//
// Both do nothing for a frame that frame_pace decided not to draw.
#pragma once

#include "frontend/frontend.h"
