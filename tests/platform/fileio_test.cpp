/*
 * Tests the fio file layer, which maps device names such as "cdfs:" and "mc0:" onto host folders
 * set with fio_set_device_root, or onto drivers registered with fio_register_driver. Each test
 * starts from a scratch folder holding a CD folder with a mixed-case RoMs subfolder, a memory-card
 * folder, and a file "secret" beside them. Most reads go through slurp, so one string shows either
 * a file's content or the negative error its open returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class FileIo : public ::testing::Test {
protected:
    // "cdfs" and "cdrom0" are given the same folder, so the cases can compare how the two devices
    // treat one name, such as the ";1" suffix.
    void SetUp() override
    {
        fs::create_directories(root_ / "cd" / "RoMs");
        fs::create_directories(root_ / "mc");
        std::ofstream(root_ / "cd" / "RoMs" / "game.bin") << "GAME";
        std::ofstream(root_ / "cd" / "ZEVO.DAT") << "DATA";
        // "secret" lies one level above the cd folder, so the ".." cases below show that leaving a
        // device's folder is refused with -EACCES rather than reported as a missing file.
        std::ofstream(root_ / "secret") << "SECRET";
        ASSERT_EQ(fio_set_device_root("cdfs", (root_ / "cd").c_str()), 0);
        ASSERT_EQ(fio_set_device_root("cdrom0", (root_ / "cd").c_str()), 0);
        ASSERT_EQ(fio_set_device_root("mc0", (root_ / "mc").c_str()), 0);
    }

    // The whole content of a file opened for reading, or the open's error.
    static std::string slurp(const char* path)
    {
        const int fd = fioOpen(path, FIO_O_RDONLY);
        // A valid descriptor is never 0, so anything not positive is taken as the open's error and
        // returned as "error " followed by the negative errno.
        if (fd <= 0)
            return "error " + std::to_string(fd);
        std::string text(64, '\0');
        const int n = fioRead(fd, text.data(), 64);
        fioClose(fd);
        // A negative read result gives an empty string instead of being cast to a huge size.
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }

    // scratch_ is declared before root_, so it is constructed first and root_ can take its path;
    // swapping the two would read an unconstructed member.
    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

TEST_F(FileIo, PathsMapOntoTheDeviceFolders)
{
    struct Case { const char* path; std::string result; };
    // Backslashes, slashes, no leading separator, "//" and "." all reach the same file. ";1" is
    // accepted on cdrom0 but not on cdfs. Any ".." is refused, even "RoMs/../ZEVO.DAT", which
    // would stay inside the folder. A drive letter or another device's prefix is refused, a path
    // with no known device gives -ENODEV, and a folder gives -EISDIR.
    const Case cases[] = {
        {"cdfs:\\RoMs\\game.bin", "GAME"},
        {"cdfs:/RoMs/game.bin", "GAME"},
        {"cdfs:RoMs\\game.bin", "GAME"},
        {"cdfs:\\RoMs//.\\game.bin", "GAME"},
        {"cdrom0:\\ZEVO.DAT;1", "DATA"},   // the CD's version suffix
        {"cdfs:\\ZEVO.DAT;1", "error " + std::to_string(-ENOENT)},
        {"cdfs:\\RoMs\\none.bin", "error " + std::to_string(-ENOENT)},
        {"cdfs:\\..\\secret", "error " + std::to_string(-EACCES)},
        {"cdfs:\\RoMs\\..\\..\\secret", "error " + std::to_string(-EACCES)},
        {"cdfs:RoMs/../ZEVO.DAT", "error " + std::to_string(-EACCES)},
        {"cdfs:c:\\secret", "error " + std::to_string(-EACCES)},
        {"cdfs:mc0:x", "error " + std::to_string(-EACCES)},
        {"/etc/passwd", "error " + std::to_string(-ENODEV)},
        {"host:/etc/passwd", "error " + std::to_string(-ENODEV)},
        {"cdfs:\\RoMs", "error " + std::to_string(-EISDIR)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slurp(c.path), c.result) << c.path;
}

TEST_F(FileIo, WriteSeekAndMakeFolders)
{
    EXPECT_EQ(fioMkdir("mc0:zevo"), 0);
    // A second mkdir of an existing folder fails.
    EXPECT_LT(fioMkdir("mc0:zevo"), 0);
    EXPECT_EQ(fioMkdir("mc0:..\\up"), -EACCES);
    EXPECT_LT(fioOpen("mc0:zevo/1.zvr", FIO_O_RDONLY), 0);

    int fd = fioOpen("mc0:zevo/1.zvr", FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(fioWrite(fd, "0123456789", 10), 10);
    EXPECT_EQ(fioClose(fd), 0);
    // The first close frees the descriptor, so closing it again gives -EBADF.
    EXPECT_EQ(fioClose(fd), -EBADF);

    // A leading slash and mixed separators still reach the file written above.
    fd = fioOpen("mc0:/zevo\\1.zvr", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    // Seeking to the end returns the new offset, 10, which is the file size. After seeking to 4, a
    // read of 8 gets only the 6 bytes left, "456789". The two unwritten bytes of buf stay zero, so
    // the string compare works.
    EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_END), 10);
    EXPECT_EQ(fioLseek(fd, 4, FIO_SEEK_SET), 4);
    char buf[8] = {};
    EXPECT_EQ(fioRead(fd, buf, 8), 6);
    EXPECT_STREQ(buf, "456789");
    EXPECT_EQ(fioRead(fd, buf, 8), 0);
    // 7 is not one of the FIO_SEEK_ values, so the seek is refused.
    EXPECT_EQ(fioLseek(fd, 0, 7), -EINVAL);
    EXPECT_LT(fioWrite(fd, "x", 1), 0); // opened read-only
    EXPECT_EQ(fioClose(fd), 0);

    // Zero, negative and out-of-range descriptors all give -EBADF.
    for (int bad : {0, -1, 5000})
        EXPECT_EQ(fioRead(bad, buf, 1), -EBADF) << bad;
}

TEST_F(FileIo, DescriptorsAreNeverZeroAndRunOutCleanly)
{
    std::vector<int> open_fds;
    int fd;
    // Opens until the table is full. The cap of 100 ends the loop if no limit is reached, and in
    // that case the check on fd below fails.
    while ((fd = fioOpen("cdfs:RoMs/game.bin", FIO_O_RDONLY)) > 0 && open_fds.size() < 100)
        open_fds.push_back(fd);
    // Running out must give a negative error, never 0. Closing every descriptor must then free the
    // slots for a new open.
    EXPECT_LT(fd, 0);
    EXPECT_GE(open_fds.size(), 16u);
    for (int f : open_fds)
        EXPECT_EQ(fioClose(f), 0);
    fd = fioOpen("cdfs:RoMs/game.bin", FIO_O_RDONLY);
    EXPECT_GT(fd, 0);
    fioClose(fd);
}

TEST_F(FileIo, RegisteredDriversServeTheirDevice)
{
    struct memory_file { std::string name; std::string data; size_t at = 0; };
    // The lambdas capture nothing, so they convert to the driver's function pointers, and they
    // share state through this static.
    static memory_file file;
    // Only open, close and read are given. The test expects the operations left null to be
    // reported as -ENOTSUP.
    static const fio_driver driver = {
        [](void*, const char* name, int) {
            // The driver receives the name without its device prefix.
            file = {name, "entry:" + std::string(name)};
            // A driver handle of 0 is valid, yet the file layer must still hand out a positive
            // descriptor.
            return std::string(name) == "missing" ? -ENOENT : 0; // a driver handle may be 0
        },
        [](void*, int) { return 0; },
        [](void*, int handle, void* buffer, int size) {
            // Only handle 0 is accepted, which shows that the layer passes the driver its own
            // handle, not the fio descriptor.
            if (handle != 0)
                return -EBADF;
            // Serves what is left of the entry. "entry:credits" is 13 bytes, so slurp's 64-byte
            // request returns 13.
            const size_t n = std::min(static_cast<size_t>(size), file.data.size() - file.at);
            std::memcpy(buffer, file.data.data() + file.at, n);
            file.at += n;
            return static_cast<int>(n);
        },
        nullptr,
        nullptr,
        nullptr,
    };
    ASSERT_EQ(fio_register_driver("vkdata", &driver, nullptr), 0);
    EXPECT_EQ(slurp("vkdata:credits"), "entry:credits");
    EXPECT_EQ(file.name, "credits");
    EXPECT_EQ(slurp("vkdata:missing"), "error " + std::to_string(-ENOENT));
    const int fd = fioOpen("vkdata:x", FIO_O_RDONLY);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(fioWrite(fd, "x", 1), -ENOTSUP);
    EXPECT_EQ(fioLseek(fd, 0, FIO_SEEK_END), -ENOTSUP);
    EXPECT_EQ(fioClose(fd), 0);
    EXPECT_EQ(fioMkdir("vkdata:dir"), -ENOTSUP);

    // Once removed, the name is unknown and opens give -ENODEV.
    EXPECT_EQ(fio_remove_device("vkdata"), 0);
    EXPECT_EQ(slurp("vkdata:credits"), "error " + std::to_string(-ENODEV));
    // An empty name, or one containing ':', is refused.
    EXPECT_EQ(fio_register_driver("", &driver, nullptr), -EINVAL);
    EXPECT_EQ(fio_register_driver("a:b", &driver, nullptr), -EINVAL);
}

// A driver whose open opens a file of its own, as a driver that reads a host
// file does: both descriptors are distinct and serve their own files.
TEST_F(FileIo, ADriverMayOpenFilesWhileItOpens)
{
    // This is static so the captureless close and read lambdas can reach the descriptor opened
    // during the driver's open.
    static int inner = 0;
    static const fio_driver driver = {
        [](void*, const char*, int) {
            // The outer open is still in progress, so the layer must not give the same slot to
            // both descriptors.
            inner = fioOpen("cdfs:RoMs/game.bin", FIO_O_RDONLY);
            return 7;
        },
        [](void*, int) { return fioClose(inner); },
        [](void*, int handle, void* buffer, int size) { return handle == 7 ? fioRead(inner, buffer, size) : -EBADF; },
        nullptr,
        nullptr,
        nullptr,
    };
    ASSERT_EQ(fio_register_driver("wrap", &driver, nullptr), 0);
    const int outer = fioOpen("wrap:x", FIO_O_RDONLY);
    ASSERT_GT(inner, 0);
    ASSERT_GT(outer, 0);
    ASSERT_NE(outer, inner);
    char text[4] = {};
    // The read goes from outer to the driver's read with handle 7, then to fioRead on inner, which
    // yields "GAME".
    EXPECT_EQ(fioRead(outer, text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "GAME");
    EXPECT_EQ(fioClose(outer), 0);
    // The driver's close has already closed inner, so a second close fails.
    EXPECT_EQ(fioClose(inner), -EBADF) << "closed by the driver's close";
    fio_remove_device("wrap");
}

} // namespace
