// Machines of the free cartridges (or the test programs) captured after a
// second of play: the seeds of the snapshot and saved-state targets.
#pragma once

#include <cstring>

#include "core/snapshot.h"
#include "fuzz/harness.h"
#include "fuzz/machine_programs.h"

namespace fuzz {

// The cartridge the snapshot and state targets run under: the first one
// found, or a program that waits in a loop.
inline const bytes& host_cartridge()
{
    static const bytes image = [] {
        std::vector<bytes> all = cartridges();
        if (!all.empty())
            return all[0];
        static const uint8_t loop[] = {0x60, 0xFE};
        return program_cartridge(loop, sizeof loop);
    }();
    return image;
}

// Calls `each` with every cartridge's machine after 60 frames, in
// machine_snapshot, while that cartridge is loaded.
template <class Each> void for_each_saved_machine(Each each)
{
    start_console();
    std::vector<bytes> all = cartridges();
    if (all.empty())
        all.push_back(host_cartridge());
    for (const bytes& image : all) {
        start_image(image.data(), image.size());
        run_frames(60);
        snapshot_save();
        each(image);
    }
}

} // namespace fuzz
