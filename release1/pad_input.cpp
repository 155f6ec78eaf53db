// The first release's in-game pads: three-button pads, read while stable.
#include "frontend/frontend.h"
#include "frontend/pads.h"

namespace {

constexpr pad_button_map buttons[] = {
    {ps2pad::square, PAD_A}, {ps2pad::cross, PAD_B},   {ps2pad::circle, PAD_C},  {ps2pad::up, PAD_UP},
    {ps2pad::down, PAD_DOWN}, {ps2pad::left, PAD_LEFT}, {ps2pad::right, PAD_RIGHT}, {ps2pad::start, PAD_START},
};

bool stable(int state) { return state == PAD_STATE_STABLE; }

} // namespace

void pad_ingame_input() { pad_ingame_map(buttons, stable); }
