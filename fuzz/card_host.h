// A memory card on a scratch folder for the card targets, its messages
// dropped.
#pragma once

#include <filesystem>
#include <string>

#include "core/cart.h"
#include "frontend/card.h"
#include "fuzz/harness.h"
#include "platform/fileio.h"
#include "platform/memcard.h"

namespace fuzz {

inline std::filesystem::path card_folder() { return scratch() / "mc0"; }

// The running cartridge's saved-state file on that card.
inline std::filesystem::path state_file()
{
    return card_folder() / "zevo" / (std::to_string(cart_info.checksum) + ".zvs");
}

inline void start_card()
{
    std::filesystem::create_directories(card_folder() / "zevo");
    fio_set_device_root("mc0", card_folder().c_str());
    mcInit(0);
    card_messages = {[](const char*, int) {}, [](const char*) {}, [](const char*) {}};
}

} // namespace fuzz
