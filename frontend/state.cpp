// The front-end's state that the emulator core reads: the options, the
// emulated console's region, the emulated pads and the front-end's flags.
#include "frontend/frontend.h"

// Start-up values: region AUTO, frame counter and sound on, line renderer;
// console_init sets the default region from the console's region.
frontend_options_t frontend_options;
uint32_t machine_pal = 0;
uint32_t machine_overseas = 1;
pad_state_t pad_state;
uint32_t ui_menu_active = 0;
uint32_t ui_quick_slot_valid = 0;
