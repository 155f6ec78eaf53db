// A CD made of a scratch host folder, served by the CD/DVD file-system
// module with the program's client bound to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/cdvd.h"
#include "platform/cdvd_server.h"
#include "platform/sif.h"

namespace console_test {

// Makes `root` hold `entries` (paths below it; a trailing '/' makes a folder,
// anything else a small file), serves it as the CD and binds the client.
inline void serve_cd_tree(const std::filesystem::path& root, const std::vector<std::string>& entries)
{
    namespace fs = std::filesystem;
    cdvd_server_stop();
    fs::remove_all(root);
    fs::create_directories(root);
    for (const std::string& e : entries) {
        if (e.ends_with('/'))
            fs::create_directories(root / e);
        else
            std::ofstream(root / e) << "image";
    }
    cdvd_host.root = root.string();
    SifInitRpc(0);
    EXPECT_EQ(cdvd_server_start(), 0);
    cdvd_state = {};
    EXPECT_EQ(cdvd_init(), 0);
}

} // namespace console_test
