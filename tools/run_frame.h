// One frame of the runner (zevo-run): the pad is read after the wait for a
// free slot of the frame ring, just before the frame runs, so that a button
// pressed during the wait reaches this frame and not the next.
#pragma once

#include "core/frame_ring.h"
#include "core/sched.h"

template <class ReadPad>
void run_frame(ReadPad&& read_pad)
{
    frame_pace();
    read_pad();
    sched_run_frame();
}
