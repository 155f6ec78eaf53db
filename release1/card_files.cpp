// The first release's options file (the PAL flag and the region's automatic
// choice in byte 2, the default region's PAL flag in byte 3) and its saved
// states (version 8, never checked).
#include "core/snapshot.h"
#include "frontend/card_internal.h"
#include "frontend/frontend.h"

void card_load_options()
{
    options_file file;
    if (!card_read_options_file(file))
        return;
    machine_pal = file.region & 1;
    frontend_options.region_auto = card_on_off(file.region >> 1);
    frontend_options.default_pal = card_on_off(file.default_region);
    card_take_shared_options(file);
}

void card_save_options()
{
    options_file file = card_shared_options();
    file.region = static_cast<uint8_t>((machine_pal & 1) | frontend_options.region_auto << 1);
    file.default_region = static_cast<uint8_t>(frontend_options.default_pal);
    card_write_options_file(file);
}

namespace {
constexpr card_state_format release1_states = {CARD_STATE_VERSION, 0, SNAPSHOT_SIZE};
}

void card_save_state() { card_save_state_as(release1_states); }
void card_load_state() { card_load_state_as(release1_states); }
