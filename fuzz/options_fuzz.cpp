// The options file on the card: whatever it holds, every option comes back
// as one of the values the Options screen can set.
#include <cstdlib>

#include "frontend/frontend.h"
#include "fuzz/card_host.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    start_card();
    std::vector<bytes> out;
    for (const uint32_t pal : {0u, 1u}) {
        machine_pal = pal;
        frontend_options = {};
        frontend_options.renderer = pal;
        card_save_options();
        out.push_back(read_file(card_folder() / "zevo" / "options.cfg"));
    }
    return out;
}

void start() { start_card(); }

void run(const uint8_t* data, size_t size)
{
    write_file(card_folder() / "zevo" / "options.cfg", data, size);
    card_load_options();
    const frontend_options_t& o = frontend_options;
    for (const uint32_t v : {machine_pal, o.region_auto, o.default_pal, o.renderer, o.sound_on, o.multimode_tv,
                             o.frame_counter})
        if (v > 1)
            std::abort();
}

} // namespace fuzz
