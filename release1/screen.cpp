// The first release's menu pad: ready only in the stable state.
#include "frontend/screen.h"
#include "platform/pad.h"

uint16_t pad_read_menu() { return pad_read_menu_when(padGetState(0, 0) == PAD_STATE_STABLE); }
