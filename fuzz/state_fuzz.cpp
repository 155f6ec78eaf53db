// Saved-state files on the card: the header, the LZARI stream and the
// snapshot it holds, loaded into the running game, which then runs a frame.
#include "fuzz/card_host.h"
#include "fuzz/saved_machines.h"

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

void start()
{
    start_console();
    start_card();
    start_image(host_cartridge().data(), host_cartridge().size());
}

void run(const uint8_t* data, size_t size)
{
    reset_machine();
    write_file(state_file(), data, size);
    try {
        card_load_state();
    } catch (const EmulationError&) {
        return;
    }
    run_frames(1);
}

} // namespace fuzz
