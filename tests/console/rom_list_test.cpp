// The start-up listing of the cartridge images: the CD's ROM folder (a host
// folder behind the CD/DVD file-system module) listed through the client
// into the table the ROM list screen shows.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/cd_tree.h"
#include "console_support.h"
#include "frontend/cdvd.h"
#include "frontend/rom_list.h"
#include "platform/cdvd_server.h"
#include "platform/sif.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
using namespace console_test;

namespace {

// Each test powers on in SetUp; TearDown stops the CD server before powering off.
class RomList : public ::testing::Test {
protected:
    void SetUp() override { power_on(); }
    void TearDown() override
    {
        cdvd_server_stop();
        power_off();
    }

    // A CD holding `entries` (a trailing '/' makes a folder) and the client
    // bound to its file-system module.
    void make_cd(const std::vector<std::string>& entries)
    {
        // Builds the entries under root_; each case in the loops below calls this again on the
        // same fixture.
        serve_cd_tree(root_, entries);
        // Clearing the table lets a case see only what its own ui_build_rom_list call fills in.
        ui_rom_list = {};
    }

    // Copies the first count entries as (name, path) pairs so a whole listing compares in one
    // EXPECT_EQ; a count of 0 gives an empty vector.
    static std::vector<std::pair<std::string, std::string>> listed()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (uint32_t i = 0; i < ui_rom_list.count; ++i)
            out.emplace_back(ui_rom_list.table[i].name, ui_rom_list.table[i].path);
        return out;
    }

    // scratch_ is declared before root_, so it is constructed first and root_ can be initialised
    // from its path.
    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

TEST_F(RomList, ListsTheImagesOfTheRomFolderInTheCdsOrder)
{
    using E = std::pair<std::string, std::string>;
    // 66 + 4 = 70 characters; the expected shown name is the first 63 of them.
    const std::string long_name = std::string(66, 'L') + "_end"; // 70 characters and ".bin"
    struct Case {
        const char* what;
        std::vector<std::string> cd;
        std::vector<E> expected;
    };
    // The expected rows show the rule: only .bin and .smd files directly in the folder are listed,
    // in any letter case. Subfolders, their contents, other extensions and files outside the
    // folder are skipped. The extension is dropped and underscores become spaces, while the path
    // keeps the folder's spelling from the CD.
    const Case cases[] = {
        {"files, a subfolder and other files",
         {"RoMs/", "RoMs/Road_Race_2.smd", "RoMs/sub/", "RoMs/sub/Inner.bin", "RoMs/notes.txt", "RoMs/Alpha.BIN",
          "Top.bin"},
         {{"Alpha", "/RoMs/Alpha.BIN"}, {"Road Race 2", "/RoMs/Road_Race_2.smd"}}},
        {"the folder's name as the CD spells it", {"roms/", "roms/__x_.bin"}, {{"  x ", "/roms/__x_.bin"}}},
        {"a name no longer than its extension", {"RoMs/", "RoMs/.bin", "RoMs/a.smd"}, {{"", "/RoMs/.bin"}, {"a", "/RoMs/a.smd"}}},
        {"a long name: 63 characters shown, the whole path kept",
         {"RoMs/", "RoMs/" + long_name + ".bin"},
         {{std::string(63, 'L'), "/RoMs/" + long_name + ".bin"}}},
    };
    for (const Case& c : cases) {
        make_cd(c.cd);
        // An empty message means the listing finished without stopping start-up.
        EXPECT_EQ(fatal_message(ui_build_rom_list), "") << c.what;
        EXPECT_EQ(listed(), c.expected) << c.what;
    }
}

TEST_F(RomList, AFolderWithoutImagesStopsStartUp)
{
    struct Case {
        const char* what;
        std::vector<std::string> cd;
        const char* message;
    };
    // "RoMs.bin" is a file rather than a folder, so the first case has no ROM folder at all.
    // "Two.bin/" is a folder despite its image extension, and a nested image does not count.
    const Case cases[] = {
        {"no ROM folder", {"Games/", "Games/a.bin", "RoMs.bin"}, "Failed to find rom directory"},
        {"an empty ROM folder", {"RoMs/"}, "No roms found on CD"},
        {"only other files", {"RoMs/", "RoMs/a.txt", "RoMs/b.gen"}, "No roms found on CD"},
        {"only subfolders", {"RoMs/", "RoMs/One/", "RoMs/Two.bin/", "RoMs/One/a.bin"}, "No roms found on CD"},
    };
    for (const Case& c : cases) {
        make_cd(c.cd);
        EXPECT_EQ(fatal_message(ui_build_rom_list), c.message) << c.what;
        // A failed listing leaves count at 0 even though the folder was found.
        EXPECT_EQ(ui_rom_list.count, 0u) << c.what << ": nothing to choose from";
    }
}

} // namespace
