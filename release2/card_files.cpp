// The second release's options file and saved states, both carrying a
// format version in byte 1.  The options hold the region code, the region's
// automatic choice, the default region and the two output modes' screen
// offsets; a file of the first release (no version) is deleted and the
// options keep their values.  A saved state of the first release is refused.
#include "release2/card_files.h"

#include "frontend/card_internal.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/video.h"
#include "platform/memcard.h"
#include "release2/release2.h"

namespace {

// The options file as the card client names it (without the device).
constexpr char options_card_path[] = "/zevo/options.cfg";

// A default region from the file, held to the three regions: anything else
// gives the console's own, as at start-up.
uint32_t default_region_from(uint8_t byte) { return byte == 0 || byte == 2 || byte == 3 ? byte : console_region(); }

constexpr card_state_format release2_states = {CARD_FORMAT_VERSION_RELEASE2, CARD_FORMAT_VERSION_RELEASE2,
                                               snapshot_layout_release2::size};

} // namespace

void card_load_options()
{
    uint8_t bytes[CARD_OPTIONS_SIZE];
    if (!card_read_options_file(bytes))
        return;
    if (bytes[1] < CARD_FORMAT_VERSION_RELEASE2) {
        mcDelete(0, 0, options_card_path);
        return;
    }
    frontend_options_t& o = frontend_options;
    region_code = bytes[2] & 3;
    o.region_auto = card_on_off(bytes[2] >> 2);
    region_default = default_region_from(bytes[3]);
    o.renderer = card_on_off(bytes[4]);
    o.sound_on = card_on_off(bytes[5]);
    o.multimode_tv = card_on_off(bytes[6]);
    o.frame_counter = card_on_off(bytes[7]);

    // The picture moves at once to the offsets of the output mode in use.
    console_screen_offsets_t& at = console_screen_offsets;
    at = {bytes[8], bytes[9], bytes[10], bytes[11]};
    const bool ntsc = console_video_mode.ntsc != 0;
    gfx_set_display(ntsc ? at.ntsc_x : at.pal_x, ntsc ? at.ntsc_y : at.pal_y, console_video_mode.width,
                    console_video_mode.height);
}

void card_save_options()
{
    const frontend_options_t& o = frontend_options;
    const console_screen_offsets_t& at = console_screen_offsets;
    const uint8_t bytes[CARD_OPTIONS_SIZE] = {
        0,
        CARD_FORMAT_VERSION_RELEASE2,
        static_cast<uint8_t>((region_code & 3) | o.region_auto << 2),
        static_cast<uint8_t>(region_default),
        static_cast<uint8_t>(o.renderer),
        static_cast<uint8_t>(o.sound_on),
        static_cast<uint8_t>(o.multimode_tv),
        static_cast<uint8_t>(o.frame_counter),
        static_cast<uint8_t>(at.pal_x),
        static_cast<uint8_t>(at.pal_y),
        static_cast<uint8_t>(at.ntsc_x),
        static_cast<uint8_t>(at.ntsc_y),
    };
    card_write_options_file(bytes);
}

void card_save_state() { card_save_state_as(release2_states); }
void card_load_state() { card_load_state_as(release2_states); }
