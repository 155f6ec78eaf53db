// The datafile driver VKDATA, loaded through the module loader and used
// through the file layer as the program uses it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "iop_fixture.h"
#include "platform/iop_memory.h"

namespace {

// Tests the datafile driver module as the program uses it. IopFixture loads the module on a packed
// datafile, the fio calls open, seek, read and close its entries, and the IOP console text is
// compared with the exact messages expected. VkdataTest packs seven entries stored in reverse
// order, and datafile_opens counts this process's descriptors on test.dat to show when the driver
// holds the host file open. VkdataDamageTest starts the driver on datafiles that are broken, or
// that change while being read through the in-test grow driver. It checks refusals, lookups
// bounded by the checked count and by the name field, and reads of entries lying past the file's
// end.
class VkdataTest : public IopFixture {
protected:
    // 40000 bytes read in pieces of every size the driver treats apart; the
    // first entry's data lies last in the file, so offsets run backwards.
    std::vector<datafile_item> items_ = {
        {"alpha", pattern_bytes(40000, 1)},
        {"beta", pattern_bytes(100, 2)},
        {"empty", {}},
        {"dup", {'f', 'i', 'r', 's', 't'}},
        {"dup", {'s', 'e', 'c', 'o', 'n', 'd'}},
        {"Beta", pattern_bytes(7, 3)},
        {std::string(54, 'n'), pattern_bytes(32768, 4)},
    };
    // Given to start_driver with items_ as the storage order: the item indexes from last to first.
    std::vector<size_t> order_ = {6, 5, 4, 3, 2, 1, 0};

    void SetUp() override
    {
        IopFixture::SetUp();
        // The driver is started only after the base fixture's set-up has run.
        start_driver(items_, order_);
    }

    // How many of the process's descriptors have the test datafile open.
    int datafile_opens() const
    {
        int n = 0;
        // Reads the links in /proc/self/fd; a link that cannot be read gives an empty path and is
        // not counted.
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(e.path(), ec) == dir_ / "test.dat")
                ++n;
        }
        return n;
    }
};

TEST_F(VkdataTest, StartsAndInitialisesWithItsMessages)
{
    const iop::iop_device* d = iop_find_device("vkdata");
    EXPECT_STREQ(d->name, "vkdata");
    // The type, version and description are the values the driver is expected to register.
    EXPECT_EQ(d->type, 16u);
    EXPECT_EQ(d->version, 1u);
    EXPECT_STREQ(d->description, "VkDATA Filedriver");
    EXPECT_EQ(iop_console_text(), "VkDATA: Initializing 'vkdata' file driver.\n"
                                  "VkDATA: Initilisation complete. Datafile: tst:test.dat\n");
    // Starting the driver does not leave the datafile open.
    EXPECT_EQ(datafile_opens(), 0);
}

TEST_F(VkdataTest, WholeReadsGiveThePlainBytesOfEveryEntry)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i == 4)
            continue;  // the second "dup" is hidden by the first
        SCOPED_TRACE(items_[i].name);
        EXPECT_EQ(read_entry("vkdata:" + items_[i].name), items_[i].data);
    }
}

TEST_F(VkdataTest, PiecewiseReadsFromAnyPositionEqualOneWholeRead)
{
    const auto& plain = items_[0].data;
    // Pieces of 16384 and 16385 bytes sit on either side of 16 KB, and 1 and 40000 are the
    // smallest and whole reads; they are read from starts that include the unaligned 16383 and
    // 20001.
    for (const int piece : {1, 16384, 16385, 40000}) {
        for (const int start : {0, 1, 16383, 20001}) {
            SCOPED_TRACE("piece " + std::to_string(piece) + " from " + std::to_string(start));
            const int fd = fioOpen("vkdata:alpha", FIO_O_RDONLY);
            ASSERT_GT(fd, 0);
            ASSERT_EQ(fioLseek(fd, start, FIO_SEEK_SET), start);
            std::vector<uint8_t> got;
            std::vector<uint8_t> chunk(static_cast<size_t>(piece));
            // Reads until the driver returns 0 at the end, appending only the n bytes delivered.
            for (int n; (n = fioRead(fd, chunk.data(), piece)) > 0;)
                got.insert(got.end(), chunk.begin(), chunk.begin() + n);
            EXPECT_EQ(fioClose(fd), 0);
            EXPECT_TRUE(got == std::vector<uint8_t>(plain.begin() + start, plain.end()));
        }
    }
}

TEST_F(VkdataTest, OpenLooksUpTheNameThenTheModeThenASlot)
{
    const struct {
        const char* path;
        int mode;
        int result;  // 1: a descriptor
    } cases[] = {
        {"vkdata:beta", FIO_O_RDONLY, 1},
        {"vkdata:Beta", FIO_O_RDONLY, 1},
        {"vkdata:BETA", FIO_O_RDONLY, -1},
        {"vkdata:bet", FIO_O_RDONLY, -1},
        {"vkdata:nope", FIO_O_WRONLY, -1},
        {"vkdata:beta", FIO_O_WRONLY, -2},
        {"vkdata:beta", FIO_O_RDWR, -2},
        {"vkdata:beta", FIO_O_RDONLY | FIO_O_CREAT, -2},
    };
    // Names match whole and with case: "Beta" is its own entry, while "BETA" and the prefix "bet"
    // give -1. An unknown name gives -1 even when opened write-only, so the name is checked before
    // the mode; any mode other than read-only on a known name gives -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.mode));
        const int fd = fioOpen(c.path, c.mode);
        if (c.result == 1) {
            EXPECT_GT(fd, 0);
            EXPECT_EQ(fioClose(fd), 0);
        } else {
            EXPECT_EQ(fd, c.result);
        }
    }
    // Of the two entries named dup, the one stored first, holding "first", is returned.
    EXPECT_EQ(read_entry("vkdata:dup"), items_[3].data) << "the first entry of a name wins";
}

TEST_F(VkdataTest, SixteenEntriesOpenAtOnceAndAFreedSlotIsTakenAgain)
{
    std::vector<int> fds;
    for (int i = 0; i < 16; ++i) {
        fds.push_back(fioOpen("vkdata:beta", FIO_O_RDONLY));
        ASSERT_GT(fds.back(), 0);
    }
    // With all 16 slots taken, the seventeenth open fails with -3.
    EXPECT_EQ(fioOpen("vkdata:beta", FIO_O_RDONLY), -3);
    EXPECT_EQ(fioClose(fds[5]), 0);
    // The slot freed by closing fds[5] takes a different entry, whose full length of 40000 shows
    // through SEEK_END.
    fds[5] = fioOpen("vkdata:alpha", FIO_O_RDONLY);
    EXPECT_GT(fds[5], 0);
    EXPECT_EQ(fioLseek(fds[5], 0, FIO_SEEK_END), 40000);
    for (const int fd : fds)
        EXPECT_EQ(fioClose(fd), 0);
}

TEST_F(VkdataTest, SeeksMoveThePositionAndRefuseNegativeOnes)
{
    const int fd = fioOpen("vkdata:beta", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    const struct {
        int offset, whence, result;
    } steps[] = {
        {0, FIO_SEEK_END, 100},  {0, FIO_SEEK_CUR, 100},    {-10, FIO_SEEK_END, 90}, {5, FIO_SEEK_CUR, 95},
        {-96, FIO_SEEK_CUR, -1}, {-101, FIO_SEEK_END, -1}, {-1, FIO_SEEK_SET, -1},  {0, FIO_SEEK_CUR, 95},
        {500, FIO_SEEK_SET, 500}, {40, FIO_SEEK_SET, 40},
    };
    // A seek that would end below 0 gives -1 and leaves the position alone: from 95, -96 would
    // reach -1, and the next SEEK_CUR still reports 95. Seeking past the end, to 500, is allowed.
    for (const auto& s : steps)
        EXPECT_EQ(fioLseek(fd, s.offset, s.whence), s.result) << s.offset << " whence " << s.whence;
    uint8_t b = 0;
    EXPECT_EQ(fioRead(fd, &b, 1), 1);
    // After seeking back to 40, the byte read is the entry's byte 40.
    EXPECT_EQ(b, items_[1].data[40]);
    EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_END), 100);
    EXPECT_EQ(fioRead(fd, &b, 1), 0) << "a read at the end delivers nothing";
    EXPECT_EQ(fioLseek(fd, 500, FIO_SEEK_SET), 500);
    EXPECT_EQ(fioRead(fd, &b, 1), 0) << "nor one past it";
    EXPECT_EQ(fioClose(fd), 0);
}

TEST_F(VkdataTest, WritesAreRefusedAndOtherOperationsUnsupported)
{
    const int fd = fioOpen("vkdata:beta", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    // A zero-length write succeeds with 0, while a one-byte write is refused with -1.
    EXPECT_EQ(fioWrite(fd, "x", 0), 0);
    EXPECT_EQ(fioWrite(fd, "x", 1), -1);
    EXPECT_EQ(read_entry("vkdata:beta"), items_[1].data) << "nothing is written";
    EXPECT_EQ(fioClose(fd), 0);
    // Making a directory reaches the driver, which answers -5.
    EXPECT_EQ(fioMkdir("vkdata:dir"), -5);

    iop::iop_device* d = iop_find_device("vkdata");
    // A hand-built file record carrying no driver state, so the device's operations can be called
    // directly.
    iop::iop_file record{1, 0, d, nullptr};
    const iop::iop_device_ops& ops = *d->ops;
    EXPECT_EQ(ops.remove(&record, "beta"), -5);
    EXPECT_EQ(ops.getstat(&record, "beta", nullptr), -5);
    EXPECT_EQ(ops.format(&record), -5);
    EXPECT_EQ(ops.dopen(&record, ""), -5);
    EXPECT_EQ(ops.chstat(&record, "beta", nullptr, 0), -5);
    EXPECT_EQ(ops.deinit(d), -5);

    // A record that was never opened.
    iop_console_clear();
    uint8_t b;
    // On the record that was never opened, read, lseek and close each fail with -1 and each prints
    // the same line, three lines in all.
    EXPECT_EQ(ops.read(&record, &b, 1), -1);
    EXPECT_EQ(ops.lseek(&record, 0, 0), -1);
    EXPECT_EQ(ops.close(&record), -1);
    const std::string line = "VkDATA: ERROR: File does not appear to be open!\n";
    EXPECT_EQ(iop_console_text(), line + line + line);
}

TEST_F(VkdataTest, TheDatafileIsOpenOnlyWhileReadEntriesAreOpen)
{
    const int a = fioOpen("vkdata:alpha", FIO_O_RDONLY);
    const int b = fioOpen("vkdata:beta", FIO_O_RDONLY);
    EXPECT_EQ(datafile_opens(), 0) << "opening an entry does not open the datafile";
    uint8_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(fioRead(a, &x[i], 1), 1);
        ASSERT_EQ(fioRead(b, &y[i], 1), 1);
    }
    // Both entries share one descriptor on the datafile, opened by the first read.
    EXPECT_EQ(datafile_opens(), 1);
    EXPECT_TRUE(std::equal(x, x + 3, items_[0].data.begin())) << "each entry keeps its own position";
    EXPECT_TRUE(std::equal(y, y + 3, items_[1].data.begin()));
    EXPECT_EQ(fioClose(a), 0);
    // Closing one entry keeps the datafile open while the other stays open; the last close closes
    // it.
    EXPECT_EQ(datafile_opens(), 1);
    EXPECT_EQ(fioClose(b), 0);
    EXPECT_EQ(datafile_opens(), 0);

    // An entry opened and closed without a read never opens the datafile, and read_entry opens it
    // and closes it again.
    const int c = fioOpen("vkdata:beta", FIO_O_RDONLY);
    EXPECT_EQ(fioClose(c), 0);
    EXPECT_EQ(read_entry("vkdata:beta"), items_[1].data) << "a later read opens it again";
    EXPECT_EQ(datafile_opens(), 0);
}

TEST_F(VkdataTest, ADatafileGoneBeforeTheFirstReadRemovesTheDevice)
{
    const int fd = fioOpen("vkdata:beta", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    // The datafile is removed between the open and the first read, so the driver's first open of
    // it fails.
    std::filesystem::remove(dir_ / "test.dat");
    iop_console_clear();
    uint8_t b;
    EXPECT_EQ(fioRead(fd, &b, 1), 0) << "the read ends with the removal's result";
    EXPECT_EQ(iop_console_text(), "VkDATA: Failed to open datafile: " + std::to_string(-ENOENT) + "\n");
    // The failure unregisters the device itself, so any later open, read or close on it answers
    // -ENODEV, including on the descriptor opened earlier.
    EXPECT_EQ(iop_find_device("vkdata"), nullptr);
    EXPECT_EQ(fioOpen("vkdata:beta", FIO_O_RDONLY), -ENODEV);
    EXPECT_EQ(fioRead(fd, &b, 1), -ENODEV);
    EXPECT_EQ(fioClose(fd), -ENODEV);
}

// Datafiles whose start the driver refuses, each with the message it prints.
class VkdataDamageTest : public IopFixture {};

// A file of size bytes that starts with four magic bytes and the entry count as a native 32-bit
// integer; the rest is zero.
std::vector<uint8_t> header_bytes(const char* magic, int32_t count, size_t size)
{
    std::vector<uint8_t> v(size);
    std::memcpy(v.data(), magic, 4);
    std::memcpy(v.data() + 4, &count, 4);
    return v;
}

TEST_F(VkdataDamageTest, RefusedDatafilesLeaveNoDevice)
{
    const std::string invalid = "VkDATA: Invalid datafile!\n";
    const std::string unreadable = "VkDATA: Failed to read datafile header!\n";
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string message;
    } cases[] = {
        {"magic byte 0", header_bytes("WKDF", 0, 64), invalid},
        {"magic byte 1", header_bytes("VLDF", 0, 64), invalid},
        {"magic byte 2", header_bytes("VKEF", 0, 64), invalid},
        {"magic byte 3", header_bytes("VKDf", 0, 64), invalid},
        {"63 bytes", header_bytes("VKDF", 0, 63), unreadable},
        {"empty", {}, unreadable},
        {"table past the end", header_bytes("VKDF", 2, 64 + 79), unreadable},
        {"negative count", header_bytes("VKDF", -1, 4096), invalid},
        {"count overflowing the table size", header_bytes("VKDF", 0x7FFFFFFF, 4096), invalid},
        {"count wrapping to a small table", header_bytes("VKDF", 0x04000000, 4096), invalid},
        {"table larger than the IOP", header_bytes("VKDF", 100000, 4096),
         "VkDATA: Failed to allocate memory! (header buffer)\n"},
    };
    // Each case changes one thing. In "table past the end", two 64-byte entries after the 16-byte
    // header need 144 bytes, one more than the 143 given. In "count wrapping", 0x04000000 entries
    // of 64 bytes make 2^32 bytes, which wrap to 0 in 32 bits. In the last case, 100000 entries
    // need 6400000 bytes, more than the IOP allocator gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        iop_console_clear();
        // The module itself starts even on a refused datafile; only the device is missing.
        EXPECT_GT(load_vkdata(write_file("bad.dat", c.file)), 0) << "the module itself starts";
        EXPECT_EQ(iop_console_text(), "VkDATA: Initializing 'vkdata' file driver.\n" + c.message);
        EXPECT_EQ(iop_find_device("vkdata"), nullptr);
        EXPECT_EQ(fioOpen("vkdata:x", FIO_O_RDONLY), -ENODEV);
        // The reboot unloads the module so the next case starts it fresh.
        SifIopReset(nullptr, 0);
    }
}

TEST_F(VkdataDamageTest, AMissingDatafileOrPathIsReported)
{
    EXPECT_GT(load_vkdata("tst:none.dat"), 0);
    EXPECT_EQ(iop_console_text(), "VkDATA: Initializing 'vkdata' file driver.\n"
                                  "VkDATA: Failed to open datafile: " + std::to_string(-ENOENT) + "\n");
    EXPECT_EQ(iop_find_device("vkdata"), nullptr);

    iop_console_clear();
    // Without an argument the start fails and prints only its own line, without the initialising
    // message.
    EXPECT_LT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", 0, nullptr), 0) << "a start without a path fails";
    EXPECT_EQ(iop_find_device("vkdata"), nullptr);
    EXPECT_EQ(iop_console_text(), "VkDATA: No datafile given!\n");
}

// A datafile that gains an entry once its header has been read: the driver's
// second read, of the whole table, finds a larger count than the one it
// checked.
struct growing_datafile {
    std::vector<uint8_t> before, after;
    // Counts read calls: the first is served from before and every later one from after.
    int reads = 0;
    // One position shared by both byte versions, moved by reads and by SEEK_SET.
    int position = 0;
};
growing_datafile growing;

// Open and close return 0, reads copy from the current version of growing, and seek supports only
// SEEK_SET, answering -EINVAL to anything else.
constexpr fio_driver growing_driver = {
    [](void*, const char*, int) { return 0; },
    [](void*, int) { return 0; },
    [](void*, int, void* to, int size) {
        const std::vector<uint8_t>& bytes = growing.reads++ == 0 ? growing.before : growing.after;
        // The bytes left from position, clamped to 0..size: with 20 left and a size of 64 it is
        // 20, and past the end it is 0.
        const int n = std::clamp(static_cast<int>(bytes.size()) - growing.position, 0, size);
        std::memcpy(to, bytes.data() + growing.position, static_cast<size_t>(n));
        growing.position += n;
        return n;
    },
    nullptr,
    [](void*, int, int offset, int whence) { return whence == FIO_SEEK_SET ? growing.position = offset : -EINVAL; },
    nullptr,
};

TEST_F(VkdataDamageTest, OpenScansOnlyTheEntriesInitChecked)
{
    growing = {datafile_pack({{"first", pattern_bytes(10, 10)}}),
               datafile_pack({{"first", pattern_bytes(10, 10)}, {"second", pattern_bytes(20, 11)}})};
    // The free IOP memory where the table will lie holds, behind every
    // possible one-entry table, the grown file's second entry with its name
    // restored: a scan past the table finds it.
    datafile_entry second;
    // The second entry lies just after the header and the first entry.
    std::memcpy(&second, growing.after.data() + sizeof(datafile_header) + sizeof(datafile_entry), sizeof second);
    // Stored names carry vkdata_name_constant added to every byte, as the next test also relies
    // on, so subtracting it gives back "second".
    for (char* c = second.name; *c != 0; ++c)
        *c = static_cast<char>(*c - vkdata_name_constant);
    const uint32_t plant_size = 0x10000;
    const uint32_t plant = iop_alloc(plant_size);
    uint8_t* ram = iop_block_pointer(plant, plant_size);
    // A copy every 64 bytes, the entry size, starting at the header's size.
    for (uint32_t at = sizeof(datafile_header); at + sizeof second <= plant_size; at += 64)
        std::memcpy(ram + at, &second, sizeof second);
    // Freeing leaves the planted bytes in IOP memory, where the driver's table allocation is
    // expected to land.
    iop_free(plant);

    ASSERT_EQ(fio_register_driver("grow", &growing_driver, nullptr), 0);
    EXPECT_GT(load_vkdata("grow:test.dat"), 0);
    ASSERT_NE(iop_find_device("vkdata"), nullptr) << iop_console_text();
    // Two reads: the header with a count of 1, then the table, which by then holds two entries.
    EXPECT_EQ(growing.reads, 2);
    EXPECT_EQ(fioOpen("vkdata:second", FIO_O_RDONLY), -1) << "the entry past the checked count";
    EXPECT_EQ(read_entry("vkdata:first"), pattern_bytes(10, 10));
    // The grow device is removed so it does not outlive this test.
    fio_remove_device("grow");
}

TEST_F(VkdataDamageTest, ANameFillingItsFieldStaysInsideIt)
{
    std::vector<uint8_t> file = datafile_pack({{"x", pattern_bytes(20, 5)}, {"second", pattern_bytes(30, 6)}});
    // The first name's field holds 56 stored bytes and no zero.
    for (size_t i = 0; i < 56; ++i)
        file[16 + i] = static_cast<uint8_t>('m' + vkdata_name_constant);
    ASSERT_GT(load_vkdata(write_file("full.dat", file)), 0);
    EXPECT_EQ(read_entry("vkdata:" + std::string(56, 'm')), pattern_bytes(20, 5)) << "size and offset intact";
    // A 57-character name is refused, so the lookup reads no further than the 56-byte field.
    EXPECT_EQ(fioOpen(("vkdata:" + std::string(57, 'm')).c_str(), FIO_O_RDONLY), -1);
    EXPECT_EQ(read_entry("vkdata:second"), pattern_bytes(30, 6));
}

TEST_F(VkdataDamageTest, EntriesPastTheFileFailTheirReads)
{
    std::vector<uint8_t> file = datafile_pack(
        {{"short", pattern_bytes(40, 7)}, {"far", pattern_bytes(20, 8)}, {"wrap", pattern_bytes(20, 9)}});
    // Writes a 32-bit value at a byte offset; entry i starts at 16 + 64·i, with its size at +56
    // and its offset at +60.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    put(16 + 56, 40000);              // "short" claims more than the file holds
    put(16 + 64 + 56, 40000);
    put(16 + 64 + 60, 0x80000010);    // "far" lies where no seek reaches
    put(16 + 128 + 56, 40000);
    put(16 + 128 + 60, 0x7FFFFFF8);   // "wrap" crosses 2 GB once read past its start
    ASSERT_GT(load_vkdata(write_file("past.dat", file)), 0);

    // Large enough for the biggest read count in the cases.
    std::vector<uint8_t> buffer(40000);
    const struct {
        const char* name;
        int start, count, result;
        std::string message;
    } cases[] = {
        {"short", 0, 100, -3, ""},
        {"short", 10, 100, -3, ""},
        {"short", 0, 40000, -3, "VkDATA: ERROR: Failed to read file! (packet mode)\n"},
        {"far", 0, 4, -2, "VkDATA: ERROR: Read lseek failed! Pos = 0x80000010\n"},
        {"far", 0, 40000, -2,
         "VkDATA: ERROR: Read lseek failed! Pos = 0x80000010 Offset = 0x80000010 Ret = " + std::to_string(-EINVAL) +
             "\n"},
        {"wrap", 16, 4, -2, "VkDATA: ERROR: Read lseek failed! Pos = 0x80000007\n"},
    };
    // Short reads past the file's end fail quietly with -3, but the 40000-byte read also prints
    // its error. An offset above 2 GB fails its seek with -2, and wrap's start of 16 takes the
    // read position past 2 GB as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        const int fd = fioOpen((std::string("vkdata:") + c.name).c_str(), FIO_O_RDONLY);
        ASSERT_GT(fd, 0);
        fioLseek(fd, c.start, FIO_SEEK_SET);
        iop_console_clear();
        EXPECT_EQ(fioRead(fd, buffer.data(), c.count), c.result);
        EXPECT_EQ(iop_console_text(), c.message);
        // In every case the failed read leaves the position at its start.
        EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_CUR), c.start) << "the position stays";
        EXPECT_EQ(fioClose(fd), 0);
    }
}

}  // namespace
