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
    options_file file;
    if (!card_read_options_file(file))
        return;
    if (file.version < CARD_FORMAT_VERSION_RELEASE2) {
        mcDelete(0, 0, options_card_path);
        return;
    }
    region_code = file.region & 3;
    frontend_options.region_auto = card_on_off(file.region >> 2);
    region_default = default_region_from(file.default_region);
    card_take_shared_options(file);

    // The picture moves at once to the offsets of the output mode in use.
    console_screen_offsets_t& at = console_screen_offsets;
    at = {file.pal_x, file.pal_y, file.ntsc_x, file.ntsc_y};
    const bool ntsc = console_video_mode.ntsc != 0;
    gfx_set_display(ntsc ? at.ntsc_x : at.pal_x, ntsc ? at.ntsc_y : at.pal_y, console_video_mode.width,
                    console_video_mode.height);
}

void card_save_options()
{
    const console_screen_offsets_t& at = console_screen_offsets;
    options_file file = card_shared_options();
    file.version = CARD_FORMAT_VERSION_RELEASE2;
    file.region = static_cast<uint8_t>((region_code & 3) | frontend_options.region_auto << 2);
    file.default_region = static_cast<uint8_t>(region_default);
    file.pal_x = static_cast<uint8_t>(at.pal_x);
    file.pal_y = static_cast<uint8_t>(at.pal_y);
    file.ntsc_x = static_cast<uint8_t>(at.ntsc_x);
    file.ntsc_y = static_cast<uint8_t>(at.ntsc_y);
    card_write_options_file(file);
}

void card_save_state() { card_save_state_as(release2_states); }
void card_load_state() { card_load_state_as(release2_states); }
