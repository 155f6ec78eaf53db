// The second release's options file: whatever it holds, every option comes
// back in the range the menus can set (the region code 0-3, the default
// region 0, 2 or 3, on/off words, offsets of a byte), and a file without the
// version is deleted.
#include <cstdlib>

#include "frontend/frontend.h"
#include "frontend/video.h"
#include "fuzz/card_host.h"
#include "release2/card_files.h"
#include "release2/release2.h"

namespace fuzz {

namespace {

std::filesystem::path options_file() { return card_folder() / "zevo" / "options.cfg"; }

void set_built_in()
{
    region_code = 0;
    region_default = 2;
    frontend_options = {};
    console_screen_offsets = {};
}

} // namespace

std::vector<bytes> seeds()
{
    start();
    std::vector<bytes> out;
    for (const uint32_t region : {0u, 2u, 3u}) {
        set_built_in();
        region_code = region;
        region_default = region;
        frontend_options.renderer = region & 1;
        console_screen_offsets = {90, 45, 255 - region, region};
        card_save_options();
        out.push_back(read_file(options_file()));
    }
    // A first-release file.
    out.push_back({0, 0, 3, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

void start()
{
    start_console();
    start_card();
}

void run(const uint8_t* data, size_t size)
{
    set_built_in();
    write_file(options_file(), data, size);
    card_load_options();
    const frontend_options_t& o = frontend_options;
    const console_screen_offsets_t& at = console_screen_offsets;
    if (region_code > 3 || (region_default != 0 && region_default != 2 && region_default != 3))
        std::abort();
    for (const uint32_t v : {o.region_auto, o.renderer, o.sound_on, o.multimode_tv, o.frame_counter})
        if (v > 1)
            std::abort();
    for (const uint32_t v : {at.pal_x, at.pal_y, at.ntsc_x, at.ntsc_y})
        if (v > 255)
            std::abort();
    // A whole file of an older version is gone; any other stays.
    const bool older = size >= CARD_OPTIONS_SIZE && data[1] < CARD_FORMAT_VERSION_RELEASE2;
    if (std::filesystem::exists(options_file()) == older)
        std::abort();
}

} // namespace fuzz
