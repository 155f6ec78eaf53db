// The second release's in-game pads: twelve buttons per pad, L1, R1,
// TRIANGLE and L2 giving X, Y, Z and Mode; a pad is ready in state 6 or 2.
#include "frontend/frontend.h"
#include "frontend/pads.h"
#include "release2/release2.h"

namespace {

constexpr pad_button_map buttons[] = {
    {ps2pad::square, PAD_A},  {ps2pad::cross, PAD_B},   {ps2pad::circle, PAD_C},    {ps2pad::l1, PAD_X},
    {ps2pad::r1, PAD_Y},      {ps2pad::triangle, PAD_Z}, {ps2pad::up, PAD_UP},      {ps2pad::down, PAD_DOWN},
    {ps2pad::left, PAD_LEFT}, {ps2pad::right, PAD_RIGHT}, {ps2pad::start, PAD_START}, {ps2pad::l2, PAD_MODE},
};

} // namespace

bool pad_state_ready(int state) { return state == PAD_STATE_STABLE || state == PAD_STATE_FINDCTP1; }

void pad_ingame_input() { pad_ingame_map(buttons, pad_state_ready); }
