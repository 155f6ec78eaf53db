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
    frontend_options.renderer = card_on_off(file.renderer);
    frontend_options.sound_on = card_on_off(file.sound_on);
    frontend_options.multimode_tv = card_on_off(file.multimode_tv);
    frontend_options.frame_counter = card_on_off(file.frame_counter);
}

void card_save_options()
{
    const options_file file = {
        .region = static_cast<uint8_t>((machine_pal & 1) | frontend_options.region_auto << 1),
        .default_region = static_cast<uint8_t>(frontend_options.default_pal),
        .renderer = static_cast<uint8_t>(frontend_options.renderer),
        .sound_on = static_cast<uint8_t>(frontend_options.sound_on),
        .multimode_tv = static_cast<uint8_t>(frontend_options.multimode_tv),
        .frame_counter = static_cast<uint8_t>(frontend_options.frame_counter),
    };
    card_write_options_file(file);
}

namespace {
constexpr card_state_format release1_states = {CARD_STATE_VERSION, 0, SNAPSHOT_SIZE};
}

void card_save_state() { card_save_state_as(release1_states); }
void card_load_state() { card_load_state_as(release1_states); }
