// Saved-state files on the card: the header, the LZARI stream and the
// snapshot it holds, loaded into the running game, which then runs a frame.
#include "fuzz/state_host.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    start_card();
    std::vector<bytes> out;
    for_each_saved_machine([&out](const bytes&) {
        card_save_state();
        out.push_back(read_file(state_file()));
    });
    return out;
}

void start() { start_card_game(); }

void run(const uint8_t* data, size_t size)
{
    reset_machine();
    if (!load_state_file(data, size))
        return;
    run_frames(1);
}

} // namespace fuzz
