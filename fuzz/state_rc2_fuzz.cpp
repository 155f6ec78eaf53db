// The second release's saved-state files: the versioned header, the LZARI
// stream and the snapshot with its region byte, loaded into the running
// game, which then runs a frame.
#include <cstdlib>

#include "fuzz/state_host.h"
#include "release2/release2.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    start_card();
    std::vector<bytes> out;
    uint32_t region = 0;
    for_each_saved_machine([&](const bytes&) {
        region_code = region;
        region = region == 3 ? 0 : region + 1;
        card_save_state();
        out.push_back(read_file(state_file()));
    });
    return out;
}

void start() { start_card_game(); }

void run(const uint8_t* data, size_t size)
{
    // Japan, the region the cartridge started in: an input may have changed it.
    region_code = 0;
    reset_machine();
    if (!load_state_file(data, size))
        return;
    if (region_code > 3)
        std::abort();
    run_frames(1);
}

} // namespace fuzz
