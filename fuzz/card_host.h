// A memory card on a scratch folder for the card targets, its messages
// dropped.
#pragma once

#include <filesystem>

#include "frontend/card.h"
#include "fuzz/harness.h"
#include "platform/fileio.h"
#include "platform/memcard.h"

namespace fuzz {

inline std::filesystem::path card_folder() { return scratch() / "mc0"; }

inline void start_card()
{
    std::filesystem::create_directories(card_folder() / "zevo");
    fio_set_device_root("mc0", card_folder().c_str());
    mcInit(0);
    card_messages = {[](const char*, int) {}, [](const char*) {}, [](const char*) {}};
}

} // namespace fuzz
