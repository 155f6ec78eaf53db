// The CD/DVD file-system module over a host folder, through the client and
// the device "cdfs:".
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "frontend/cdvd.h"
#include "platform/cdvd_server.h"
#include "platform/fileio.h"
#include "scratch_folder.h"
#include "scripted_server.h"

namespace fs = std::filesystem;

namespace {

// The fixture makes a scratch host tree whose "cd" folder is the CD root. It fills "RoMs" with
// names that test ordering and the name-length limit, and puts "secret" one level above the root
// so escapes through ".." can be probed. It then starts the module and the client.
class CdFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is spelled "RoMs" in mixed case so that lookups through "\\roms" or "ROMS"
        // show that matching ignores case.
        const fs::path roms = root_ / "cd" / "RoMs";
        fs::create_directories(roms / "sub");
        fs::create_directories(roms / "Extra");
        for (const char* name : {"Sonic_The_Hedgehog.BIN", "alpha.smd", "Alpha2.bin", "beta.txt", "Zed.Bin", "ab.bin",
                                 "AB-.bin", "noext"})
            std::ofstream(roms / name) << name;
        // The ordering test leaves this name out of every listing, even with no filter, while the
        // 131-character name below is listed.
        std::ofstream(roms / (std::string(128, 'x') + ".bin")) << "too long";  // 132 bytes: no room for the zero
        std::ofstream(roms / (std::string(127, 'y') + ".bin")) << "fits";     // 131 bytes
        // This file lies outside the CD root, so every ".." path must fail to reach it.
        std::ofstream(root_ / "secret") << "SECRET";
        // The module serves the "cd" folder, not root_, so "/" in a CD path means root_/cd.
        cdvd_host.root = (root_ / "cd").string();
        // SIF RPC must be up before the server registers, and the server must be running before
        // cdvd_init can bind to it.
        SifInitRpc(0);
        ASSERT_EQ(cdvd_server_start(), 0);
        // Client state is cleared so that each test starts unbound; calls made before cdvd_init
        // return -1.
        cdvd_state = {};
        ASSERT_EQ(cdvd_init(), 0);
    }
    void TearDown() override
    {
        // CdfsOpensListedPathsReadOnly stops the module and starts it again, so there is still a
        // running module here to stop.
        cdvd_server_stop();
    }

    // The names and folder flags of a listing.
    static std::vector<std::pair<std::string, bool>> list(const char* path, const char* filter)
    {
        // The table holds 64 entries. When cdvd_get_dir returns -1, the loop never runs, so a
        // missing folder comes back as an empty list.
        std::vector<cdvd_toc_entry> table(64);
        const int n = cdvd_get_dir(path, filter, table.data(), 64);
        std::vector<std::pair<std::string, bool>> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(table[i].name, (table[i].flags & cdvd_folder_flag) != 0);
        return out;
    }

    // scratch_ is declared before root_ so it is built first and root_ can take its path.
    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

TEST_F(CdFileSystem, ListingsKeepTheCdOrderOfNames)
{
    using E = std::pair<std::string, bool>;
    // By name, then extension, upper case, the shorter padded with spaces:
    // "AB" before "AB-", "ALPHA" before "ALPHA2"; subfolders among the files.
    const std::vector<E> roms = {
        {"ab.bin", false}, {"AB-.bin", false}, {"alpha.smd", false}, {"Alpha2.bin", false}, {"Extra", true},
        {"Sonic_The_Hedgehog.BIN", false}, {"sub", true}, {std::string(127, 'y') + ".bin", false}, {"Zed.Bin", false},
    };
    // The filter is given with a space after the comma here and without one below, and both calls
    // yield the same nine names.
    EXPECT_EQ(list("/RoMs/", ".smd, .bin"), roms);
    EXPECT_EQ(list("\\roms", ".SMD,.BIN"), roms) << "names and filter match in any case";
    EXPECT_EQ(list("/RoMs/", ".smd, .bin"), roms) << "the same on every run";
    // With no filter the count is 9 + 2 = 11. The 132-character name is still missing.
    const auto all = list("/RoMs", nullptr);
    EXPECT_EQ(all.size(), roms.size() + 2) << "no filter: beta.txt and noext too";
    EXPECT_EQ(list("/RoMs/sub", nullptr), std::vector<E>{}) << "never the folder itself or its parent";
    // The CD root holds only "RoMs", because "secret" sits in root_ and not in root_/cd.
    EXPECT_EQ(list("/", nullptr), (std::vector<E>{{"RoMs", true}}));
    EXPECT_EQ(list("/NoSuchFolder", nullptr), std::vector<E>{});
    std::vector<cdvd_toc_entry> table(4);
    // A direct call shows the -1 that list() turns into an empty vector.
    EXPECT_EQ(cdvd_get_dir("/NoSuchFolder", nullptr, table.data(), 4), -1);
    EXPECT_EQ(cdvd_get_dir("/RoMs/alpha.smd", nullptr, table.data(), 4), -1) << "a file is no folder";
}

TEST_F(CdFileSystem, FindAnswersForFilesAndFolders)
{
    // size is the four bytes at offset 4 of module_data, read in host order.
    struct Case { const char* path; int result; const char* name; bool folder; uint32_t size; };
    const Case cases[] = {
        {"\\RoMs", 1, "RoMs", true, 0},
        {"/roms/", 1, "RoMs", true, 0},
        {"\\ROMS\\ALPHA.SMD;1", 1, "alpha.smd", false, 9},
        {"/RoMs/sub", 1, "sub", true, 0},
        {"/RoMs/missing.bin", 0, "", false, 0},
        {"/RoMs/alpha.smd/x", 0, "", false, 0},
        {"/RoMs/../secret", 0, "", false, 0},
    };
    for (const auto& c : cases) {
        cdvd_toc_entry e{};
        EXPECT_EQ(cdvd_find_file(c.path, &e), c.result) << c.path;
        // The entry is only meaningful when the result is 1, so the other cases check the result
        // alone.
        if (c.result != 1)
            continue;
        EXPECT_STREQ(e.name, c.name) << c.path;
        EXPECT_EQ((e.flags & cdvd_folder_flag) != 0, c.folder) << c.path;
        uint32_t size = 0;
        std::memcpy(&size, e.module_data + 4, 4);
        EXPECT_EQ(size, c.size) << c.path;
    }
}

TEST_F(CdFileSystem, BothListingRequestFormsAndBadRequests)
{
    sif_rpc_client client;
    ASSERT_EQ(SifBindRpc(&client, cdvd_server_id, 0), 0);
    // The buffer serves as both the request and the reply, so each reply overwrites the request
    // that was just sent.
    alignas(64) static uint8_t b[cdvd_buffer_size];
    // Returns the first word of the reply, which is each function's result.
    auto call = [&](int function, int send, int receive) {
        EXPECT_EQ(SifCallRpc(&client, function, 0, b, send, b, receive, nullptr, nullptr), 0);
        int32_t w;
        std::memcpy(&w, b, 4);
        return w;
    };
    // Lays out a listing request: the path at byte 0, or at byte 4 after a mode word, and the
    // filter at byte 1024. The request is 1152 bytes in all.
    auto request = [&](uint32_t mode_word, bool with_mode, const char* path, const char* filter) {
        std::memset(b, 0, sizeof b);
        if (with_mode)
            std::memcpy(b, &mode_word, 4);
        std::strcpy(reinterpret_cast<char*>(b) + (with_mode ? 4 : 0), path);
        if (filter)
            std::strcpy(reinterpret_cast<char*>(b) + 1024, filter);
        return call(2, 1152, 4);
    };
    // Each form lists the nine matching names from the ordering test.
    EXPECT_EQ(request(1, true, "/RoMs", ".smd, .bin"), 9) << "a mode word, the path from byte 4";
    EXPECT_EQ(request(0, true, "/RoMs", ".smd, .bin"), 9);
    EXPECT_EQ(request(0, false, "/RoMs", ".smd, .bin"), 9) << "the path from byte 0";
    // A chunk never holds more than 128 entries, whatever is asked.
    std::memset(b, 0, 4);
    // Asks for 1000 entries. The nine-entry listing fits in the first chunk, so the second request
    // finds nothing left.
    b[0] = 0xE8, b[1] = 0x03;  // 1000
    EXPECT_EQ(call(3, 4, sizeof b), 9);
    EXPECT_EQ(call(3, 4, sizeof b), 0) << "the listing is done";

    // A path or filter without its terminator is refused.
    std::memset(b, 'a', 1024);
    // A find request (function 1) whose 1024 path bytes hold no zero.
    EXPECT_EQ(call(1, 1024, 1168), -1);
    std::memset(b, 'a', 1152);
    // A listing request with no zero anywhere in its 1152 bytes.
    EXPECT_EQ(call(2, 1152, 4), -1);
    // The path here is terminated, but the 128 filter bytes from 1024 to 1151 are then overwritten
    // with no zero.
    request(0, false, "/RoMs", nullptr);
    std::memset(b + 1024, 'b', 128);
    EXPECT_EQ(call(2, 1152, 4), -1);
    EXPECT_EQ(call(9, 4, 4), -1) << "no such function";
    // The receive size is larger than the server's buffer, so the SIF call itself fails. This call
    // does not raise the refused count.
    EXPECT_LT(SifCallRpc(&client, 3, 0, b, 4, b, cdvd_buffer_size + 4, nullptr, nullptr), 0) << "past the buffer";
    // Functions 4, 5 and 6 are accepted and answer 0.
    for (int f : {4, 5, 6})
        EXPECT_EQ(call(f, 4, 4), 0) << f;
    // Four refusals: the three unterminated requests and function 9.
    EXPECT_EQ(cdvd_server_state.refused, 4u);
}

TEST_F(CdFileSystem, ChunksOfAFullFolder)
{
    // All 300 names have the same length, so the CD order matches their numeric order, f1000
    // through f1299.
    fs::create_directories(root_ / "cd" / "many");
    for (int i = 0; i < 300; ++i)
        std::ofstream(root_ / "cd" / "many" / ("f" + std::to_string(1000 + i) + ".bin")) << i;
    std::vector<sif_rpc_call> calls;
    sif_trace_calls(&calls);
    std::vector<cdvd_toc_entry> table(300);
    EXPECT_EQ(cdvd_get_dir("/MANY/", ".bin", table.data(), 300), 300);
    sif_trace_calls(nullptr);
    // 300 entries = 128 + 128 + 44. Each chunk is one call after the listing call.
    EXPECT_EQ(calls.size(), 4u) << "one listing and three chunks (128, 128, 44)";
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(table[i].name, "f" + std::to_string(1000 + i) + ".bin");
}

TEST_F(CdFileSystem, CdfsOpensListedPathsReadOnly)
{
    cdvd_toc_entry folder{};
    ASSERT_EQ(cdvd_find_file("\\RoMs", &folder), 1);
    // Builds "cdfs:/RoMs/". Skipping its first five characters, "cdfs:", gives the CD path
    // "/RoMs/" for the listing.
    const std::string path = std::string("cdfs:/") + folder.name + "/";
    std::vector<cdvd_toc_entry> table(16);
    const int n = cdvd_get_dir(path.c_str() + 5, ".smd, .bin", table.data(), 16);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        if (table[i].flags & cdvd_folder_flag)
            continue;
        const int fd = fioOpen((path + table[i].name).c_str(), FIO_O_RDONLY);
        ASSERT_GT(fd, 0) << table[i].name;
        char text[256] = {};
        const int got = fioRead(fd, text, sizeof text - 1);
        // Each file is shorter than 255 bytes, so a single read gets all of it, and seeking to the
        // end returns that same length.
        EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_END), got);
        fioClose(fd);
        // Most files hold their own name, but the 131-character file holds "fits", so only short
        // names are compared.
        if (std::strlen(table[i].name) < 30) {
            EXPECT_STREQ(text, table[i].name);
        }
    }
    struct Case { const char* path; int mode; int result; };
    const Case cases[] = {
        {"cdfs:\\ROMS\\ALPHA.SMD", FIO_O_RDONLY, 1},
        {"cdfs:/RoMs/alpha.smd", FIO_O_WRONLY, -EROFS},
        {"cdfs:/RoMs/new.bin", FIO_O_WRONLY | FIO_O_CREAT, -EROFS},
        {"cdfs:/RoMs/sub", FIO_O_RDONLY, -EISDIR},
        {"cdfs:/RoMs/missing.bin", FIO_O_RDONLY, -ENOENT},
        {"cdfs:/RoMs/../../secret", FIO_O_RDONLY, -ENOENT},
    };
    for (const auto& c : cases) {
        const int fd = fioOpen(c.path, c.mode);
        // Any valid descriptor becomes 1 so that the table can state success without knowing the
        // descriptor number.
        EXPECT_EQ(fd > 0 ? 1 : fd, c.result) << c.path;
        if (fd > 0) {
            // A handle opened read-only still refuses writes, with -EROFS.
            EXPECT_EQ(fioWrite(fd, "x", 1), -EROFS);
            fioClose(fd);
        }
    }
    // Once the module is gone, so is the device.
    cdvd_server_stop();
    EXPECT_LT(fioOpen("cdfs:/RoMs/alpha.smd", FIO_O_RDONLY), 0);
    // Restarted so that TearDown has a running module to stop.
    ASSERT_EQ(cdvd_server_start(), 0);
}

}  // namespace
