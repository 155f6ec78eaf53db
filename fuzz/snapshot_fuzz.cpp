// Machine snapshots (the quick-save slot and the saved states' payload)
// loaded into a running machine, which then runs two frames.  Input: the
// record's first bytes; the rest of the record is zeros.
#include <algorithm>

#include "fuzz/saved_machines.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    for_each_saved_machine([&out](const bytes&) {
        out.emplace_back(machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE);
    });
    return out;
}

void start()
{
    start_console();
    host_cartridge();
}

void run(const uint8_t* data, size_t size)
{
    start_image(host_cartridge().data(), host_cartridge().size());
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    std::memcpy(machine_snapshot.bytes, data, std::min<size_t>(size, SNAPSHOT_SIZE));
    try {
        snapshot_load();
    } catch (const EmulationError&) {
        return;
    }
    run_frames(2);
}

} // namespace fuzz
