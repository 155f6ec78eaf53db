// The memory card in port 0, slot 0 on its host folder: card information,
// directory listings, deletion, the file layer's card modes, a full card and
// an empty slot.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/memcard.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Tests the memory-card calls and the fio calls on the mc0 device against a host folder that acts
// as the card in port 0, slot 0. Each test gets a fresh scratch folder with four files in zevo on
// an 8192 KB card. set_card changes the capacity or removes the card, and TearDown restores 8192
// KB so that change never reaches the next test. listing turns an mcGetDir result into name:size
// strings, or into a single error string, so whole listings can be compared in one check.
class MemoryCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device root is set before the medium and before mcInit, so every later card call
        // reaches this folder.
        ASSERT_EQ(fio_set_device_root("mc0", root_.c_str()), 0);
        set_card(8192);
        mcInit(0);
        fs::create_directories(root_ / "zevo");
        // The sizes take 3, 9, 1 and 1 clusters of 1 KB: 3000 bytes, 8256 bytes (just over 8 KB),
        // 1 byte and 16 bytes.
        put("zevo/1234.zvs", 3000);
        put("zevo/1234.zvr", 8256);
        put("zevo/77.zvs", 1);
        put("zevo/options.cfg", 16);
    }
    void TearDown() override
    {
        set_card(8192);
    }

    // 0 KB marks the slot empty; any other value becomes the capacity in bytes, for example 20 KB
    // is 20480.
    static void set_card(uint64_t kb) { ASSERT_EQ(fio_set_medium("mc0", {kb != 0, kb * 1024, true}), 0); }
    // Writes size copies of 'x', replacing any file already there.
    void put(const char* name, size_t size) { std::ofstream(root_ / name) << std::string(size, 'x'); }

    std::vector<std::string> listing(const char* pattern, int max = 16)
    {
        // The table has room for max entries and max is also the limit passed in, so mcGetDir
        // cannot write past it.
        std::vector<mc_dir_entry> table(static_cast<size_t>(max));
        const int n = mcGetDir(0, 0, pattern, 0, max, table.data());
        std::vector<std::string> out;
        // A negative result becomes the single entry "error N", for example "error -4".
        if (n < 0)
            return {"error " + std::to_string(n)};
        for (int i = 0; i < n; ++i)
            out.push_back(std::string(table[i].name) + ":" + std::to_string(table[i].size));
        return out;
    }

    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

using names = std::vector<std::string>;

TEST_F(MemoryCard, ListingsFollowTheirPattern)
{
    // Entries come in name order and max cuts the list. The leading slash is optional. A pattern
    // without wildcards that names a folder lists the folder itself with size 0. No match gives an
    // empty list, but a pattern inside a missing folder, or one climbing out with .., gives error
    // -4.
    struct Case {
        const char* pattern;
        int max;
        names want;
    } cases[] = {
        {"/zevo/*.zv?", 16, {"1234.zvr:8256", "1234.zvs:3000", "77.zvs:1"}},
        {"/zevo/*.zv?", 2, {"1234.zvr:8256", "1234.zvs:3000"}},
        {"/zevo/1234.zvs", 1, {"1234.zvs:3000"}},
        {"zevo/??.zvs", 16, {"77.zvs:1"}},
        {"/zevo/*", 16, {"1234.zvr:8256", "1234.zvs:3000", "77.zvs:1", "options.cfg:16"}},
        {"/zevo", 1, {"zevo:0"}},
        {"/zevo/999.zvs", 1, {}},
        {"/other", 1, {}},
        {"/other/*.zv?", 16, {"error -4"}},
        {"/../*", 16, {"error -4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing(c.pattern, c.max), c.want) << c.pattern << " at most " << c.max;
}

TEST_F(MemoryCard, EntryLayoutAndFreeSpace)
{
    mc_dir_entry e[2]{};
    // Room for two entries is offered, but a pattern naming one file must return exactly 1.
    ASSERT_EQ(mcGetDir(0, 0, "/zevo/1234.zvr", 0, 2, e), 1);
    const auto* raw = reinterpret_cast<const uint8_t*>(&e[0]);
    // Reads the raw bytes to check the layout rather than the field names: the size sits at bytes
    // 16 to 18, least significant first, so 8256 (0x2040) is 0x40, 0x20, 0x00; the name sits at
    // byte 32.
    EXPECT_EQ(raw[16] | raw[17] << 8 | raw[18] << 16, 8256);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 32), "1234.zvr");
    EXPECT_EQ(e[0].attributes & MC_ATTR_FILE, MC_ATTR_FILE);

    int type = 0, free = 0, format = 0;
    ASSERT_EQ(mcGetInfo(0, 0, &type, &free, &format), 0);
    // Clusters of 1 KB: 3 + 9 + 1 + 1.
    EXPECT_EQ(free, 8192 - 14);
    // Null out-pointers are accepted and the call still succeeds.
    EXPECT_EQ(mcGetInfo(0, 0, nullptr, nullptr, nullptr), 0);
}

TEST_F(MemoryCard, NoCardAndOtherSlotsAnswerBelowMinusOne)
{
    mc_dir_entry e{};
    // Only port 0, slot 0 holds a card; the other port and the other slot both answer below -1, as
    // an empty slot does.
    EXPECT_LT(mcGetInfo(1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_LT(mcGetInfo(0, 1, nullptr, nullptr, nullptr), -1);
    set_card(0);
    EXPECT_LT(mcGetInfo(0, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_LT(mcGetDir(0, 0, "/zevo", 0, 1, &e), -1);
    EXPECT_LT(mcDelete(0, 0, "/zevo/77.zvs"), -1);
    // With the card gone, the file layer reports the device as missing rather than the file.
    EXPECT_EQ(fioOpen("mc0:/zevo/options.cfg", FIO_O_RDONLY), -ENODEV);
    EXPECT_EQ(fioMkdir("mc0:new"), -ENODEV);
    // The refused delete left the file in place.
    EXPECT_TRUE(fs::exists(root_ / "zevo/77.zvs"));
}

TEST_F(MemoryCard, DeleteTakesAPathWithoutTheDevice)
{
    EXPECT_EQ(mcDelete(0, 0, "/zevo/77.zvs"), 0);
    EXPECT_FALSE(fs::exists(root_ / "zevo/77.zvs"));
    // A second delete reports MC_NOT_FOUND rather than a general failure.
    EXPECT_EQ(mcDelete(0, 0, "/zevo/77.zvs"), MC_NOT_FOUND);
    // The card's root and a path climbing out of the card are both refused.
    EXPECT_LT(mcDelete(0, 0, "/"), 0);
    EXPECT_LT(mcDelete(0, 0, "/../x"), 0);
    EXPECT_LT(mcDelete(0, 0, "/zevo"), 0) << "a folder with files stays";
    // The refused folder delete kept the folder's files.
    EXPECT_TRUE(fs::exists(root_ / "zevo/options.cfg"));
}

TEST_F(MemoryCard, FileModesOfTheCard)
{
    // Both spellings of the folder are one folder.
    const int created = fioOpen("mc0:zevo/new.bin", FIO_O_WRONLY | FIO_O_CREAT);
    ASSERT_GT(created, 0);
    EXPECT_EQ(fioWrite(created, "abcdef", 6), 6);
    fioClose(created);
    char text[8] = {};
    int fd = fioOpen("mc0:/zevo/new.bin", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(fioRead(fd, text, 8), 6);
    fioClose(fd);
    EXPECT_STREQ(text, "abcdef");

    // Write-only keeps the length; write, create and truncate starts empty.
    fd = fioOpen("mc0:/zevo/new.bin", FIO_O_WRONLY);
    EXPECT_EQ(fioWrite(fd, "XY", 2), 2);
    fioClose(fd);
    // Opening write-only without truncation overwrote the first two bytes and kept the length of
    // 6.
    EXPECT_EQ(fs::file_size(root_ / "zevo/new.bin"), 6u);
    fd = fioOpen("mc0:/zevo/new.bin", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    EXPECT_EQ(fioWrite(fd, "Q", 1), 1);
    fioClose(fd);
    EXPECT_EQ(fs::file_size(root_ / "zevo/new.bin"), 1u);
    // Write-only does not create.
    EXPECT_LT(fioOpen("mc0:/zevo/none.bin", FIO_O_WRONLY), 0);
    EXPECT_FALSE(fs::exists(root_ / "zevo/none.bin"));
    // Making a folder that already exists gives -EEXIST.
    EXPECT_EQ(fioMkdir("mc0:zevo"), -EEXIST);
}

TEST_F(MemoryCard, AFullCardRefusesTheWholeWrite)
{
    set_card(20); // 14 KB taken, 6 free
    std::vector<uint8_t> block(9 * 1024, 0x55);
    int fd = fioOpen("mc0:/zevo/big.bin", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GT(fd, 0);
    // 6 KB plus one byte needs 7 clusters of 1 KB, one more than is free, and the write is refused
    // whole rather than cut to fit.
    EXPECT_EQ(fioWrite(fd, block.data(), 6 * 1024 + 1), -ENOSPC) << "7 clusters do not fit";
    EXPECT_EQ(fioWrite(fd, block.data(), 6 * 1024), 6 * 1024);
    // Once 6 KB are written the card is full, and even one more byte is refused.
    EXPECT_EQ(fioWrite(fd, block.data(), 1), -ENOSPC);
    fioClose(fd);
    // The refused writes added nothing: the file holds only the 6 KB that were accepted.
    EXPECT_EQ(fs::file_size(root_ / "zevo/big.bin"), 6u * 1024);
    int free = -1;
    mcGetInfo(0, 0, nullptr, &free, nullptr);
    EXPECT_EQ(free, 0);
    // Rewriting inside the clusters a file already has always fits.
    fd = fioOpen("mc0:/zevo/1234.zvr", FIO_O_WRONLY);
    // 8256 bytes stay inside the 9 clusters 1234.zvr already holds, so the write succeeds on a
    // full card.
    EXPECT_EQ(fioWrite(fd, block.data(), 8256), 8256);
    fioClose(fd);
}

} // namespace
