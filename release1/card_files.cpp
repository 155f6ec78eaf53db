// The first release's options file (the PAL flag and the region's automatic
// choice in byte 2, the default region's PAL flag in byte 3) and its saved
// states (version 8, never checked).
#include "core/snapshot.h"
#include "frontend/card_internal.h"
#include "frontend/frontend.h"

void card_load_options()
{
    uint8_t bytes[CARD_OPTIONS_SIZE];
    if (!card_read_options_file(bytes))
        return;
    machine_pal = bytes[2] & 1;
    frontend_options.region_auto = card_on_off(bytes[2] >> 1);
    frontend_options.default_pal = card_on_off(bytes[3]);
    frontend_options.renderer = card_on_off(bytes[4]);
    frontend_options.sound_on = card_on_off(bytes[5]);
    frontend_options.multimode_tv = card_on_off(bytes[6]);
    frontend_options.frame_counter = card_on_off(bytes[7]);
}

void card_save_options()
{
    uint8_t bytes[CARD_OPTIONS_SIZE] = {};
    bytes[2] = static_cast<uint8_t>((machine_pal & 1) | frontend_options.region_auto << 1);
    bytes[3] = static_cast<uint8_t>(frontend_options.default_pal);
    bytes[4] = static_cast<uint8_t>(frontend_options.renderer);
    bytes[5] = static_cast<uint8_t>(frontend_options.sound_on);
    bytes[6] = static_cast<uint8_t>(frontend_options.multimode_tv);
    bytes[7] = static_cast<uint8_t>(frontend_options.frame_counter);
    card_write_options_file(bytes);
}

namespace {
constexpr card_state_format release1_states = {CARD_STATE_VERSION, 0, SNAPSHOT_SIZE};
}

void card_save_state() { card_save_state_as(release1_states); }
void card_load_state() { card_load_state_as(release1_states); }
