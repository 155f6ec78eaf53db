// The saved-state targets' host: the card, the cartridge running under it,
// and its state file written and loaded.
#pragma once

#include <filesystem>
#include <string>

#include "core/cart.h"
#include "frontend/frontend.h"
#include "fuzz/card_host.h"
#include "fuzz/saved_machines.h"

namespace fuzz {

// The running cartridge's saved-state file on that card.
inline std::filesystem::path state_file()
{
    return card_folder() / "zevo" / (std::to_string(cart_info.checksum) + ".zvs");
}

// The console with its card, the host cartridge running.
inline void start_card_game()
{
    start_console();
    start_card();
    start_image(host_cartridge().data(), host_cartridge().size());
}

// Puts the bytes on the card as the running cartridge's saved state and loads
// it; false when the load ended in an emulation error.
inline bool load_state_file(const uint8_t* data, size_t size)
{
    write_file(state_file(), data, size);
    try {
        card_load_state();
    } catch (const EmulationError&) {
        return false;
    }
    return true;
}

} // namespace fuzz
