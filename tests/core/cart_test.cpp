/*
 * Loads cartridge images through cart_load_file from a scratch folder served as the "cdfs" device,
 * plus one scripted device. The tests check what the load leaves in cart_image, cart_info,
 * cart_sram and machine_pal. Cases cover size limits, SMD de-interleaving, checksums, automatic
 * region, read failures, header text cleaning, SRAM windows and reloading. The fixture unloads
 * after each test and restores frontend_options and machine_pal, since several tests change them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "frontend/frontend.h"
#include "platform/fileio.h"
#include "scratch_folder.h"
#include "tests/core/cart_fixture.h"

using namespace zevo_test;
namespace fs = std::filesystem;

namespace {

// One MiB, the image size used to place an SRAM window outside or inside the image.
constexpr uint32_t MB = 0x100000;

// A scratch folder served as "cdfs:" for the length of a test.
class CartLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_modules_once();
        // ASSERT here ends the test before any load if the device root cannot be set.
        ASSERT_EQ(fio_set_device_root("cdfs", dir_.c_str()), 0);
        saved_options_ = frontend_options;
        saved_pal_ = machine_pal;
    }
    void TearDown() override
    {
        // Unloads so the next test starts with no image; the options are restored after that.
        cart_unload();
        frontend_options = saved_options_;
        machine_pal = saved_pal_;
    }

    void write_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Creates parent folders for nested names such as "RoMs/sub/game.bin". The temporary
        // ofstream closes at the end of the statement, so the file is complete before any load.
        fs::create_directories((fs::path(dir_) / name).parent_path());
        std::ofstream(fs::path(dir_) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Loads "cdfs:\name"; "" on success, else the emulation error's message.
    std::string load(const std::string& name)
    {
        // A mutable string, because cart_load_file takes char* and can rewrite the path in place,
        // as PathsUseEitherSeparator shows.
        std::string path = "cdfs:\\" + name;
        try {
            // Reached only when no EmulationError is thrown; a throw skips this and returns the
            // message.
            EXPECT_EQ(cart_load_file(path.data()), 0);
            return "";
        } catch (const EmulationError& e) {
            return e.what();
        }
    }

    const scratch_folder scratch_;
    const std::string dir_ = scratch_.path().string();
    frontend_options_t saved_options_{};
    uint32_t saved_pal_ = 0;
};

// The interleaved form of a plain image: per 16 KB block the odd bytes, then
// the even ones, after a 512-byte header.
std::vector<uint8_t> interleave(const std::vector<uint8_t>& image, bool mark)
{
    // Bytes 0 to 511 stay zero unless mark sets bytes 8 to 10 to 0xAA, 0xBB, 0x06.
    std::vector<uint8_t> file(512 + image.size());
    if (mark) {
        file[8] = 0xAA;
        file[9] = 0xBB;
        file[10] = 0x06;
    }
    // Expects image.size() to be a multiple of 16384, since each block reads image[b] through
    // image[b + 16383].
    for (size_t b = 0; b < image.size(); b += 16384)
        for (size_t k = 0; k < 8192; ++k) {
            // For example, in block 0 with k = 0: file[512] = image[1] and file[8704] = image[0].
            file[512 + b + k] = image[b + 2 * k + 1];
            file[512 + b + 8192 + k] = image[b + 2 * k];
        }
    return file;
}

TEST_F(CartLoad, SizesAndFormats)
{
    // 16896 = 512 + 16384: a header and exactly one interleaved block.
    std::vector<uint8_t> small_smd(16896);
    for (size_t i = 0; i < small_smd.size(); ++i)
        small_smd[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    small_smd[8] = 0xAA, small_smd[9] = 0xBB, small_smd[10] = 0x06;
    // A header with no blocks, and a body of 20000 bytes that is not a whole number of 16 KB
    // blocks; both are rejected as corrupt.
    std::vector<uint8_t> empty_smd(512);
    empty_smd[8] = 0xAA, empty_smd[9] = 0xBB, empty_smd[10] = 0x06;
    std::vector<uint8_t> odd_smd(512 + 20000);
    odd_smd[8] = 0xAA, odd_smd[9] = 0xBB, odd_smd[10] = 0x06;

    struct Case { std::string name; std::vector<uint8_t> file; std::string error; uint32_t length; };
    // The smallest accepted file is 512 bytes. A marked file de-interleaves to 16384 bytes
    // whatever its name, while an unmarked plain image named .SMD and a 513-byte file load as they
    // are.
    const Case cases[] = {
        {"min.bin", std::vector<uint8_t>(512), "", 512},
        {"short.bin", std::vector<uint8_t>(511), "File is too small", 0},
        {"empty.bin", {}, "File is too small", 0},
        {"block.smd", small_smd, "", 16384},
        {"block.bin", small_smd, "", 16384},         // the content decides, not the name
        {"empty.smd", empty_smd, "Image is corrupt.", 0},
        {"odd.smd", odd_smd, "Image is corrupt.", 0},
        {"plain.SMD", rom_image(0x4000), "", 0x4000},
        {"odd-length.bin", std::vector<uint8_t>(513), "", 513},
    };
    // Every case reuses the fixture's folder and overwrites or adds its file.
    for (const auto& c : cases) {
        write_file(c.name, c.file);
        EXPECT_EQ(load(c.name), c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(cart_image.length, c.length) << c.name;
            EXPECT_EQ(cart_image.owned, 1u);
        } else if (c.error != "File is too small") {
            EXPECT_EQ(cart_image.data, nullptr) << c.name;
            EXPECT_EQ(cart_image.length, 0u) << c.name;
        }
    }
    EXPECT_EQ(load("missing.bin"), "Error loading rom!!");
    EXPECT_EQ(cart_image.data, nullptr);

    write_file("block.smd", small_smd);
    ASSERT_EQ(load("block.smd"), "");
    // De-interleaved even bytes come from the second half of the block: data[0] = file[512 + 8192]
    // = file[8704] and data[1] = file[512]. The last odd index is 16383 = 2 * 8191 + 1.
    EXPECT_EQ(cart_image.data[0], small_smd[8704]);
    EXPECT_EQ(cart_image.data[1], small_smd[512]);
    EXPECT_EQ(cart_image.data[16383], small_smd[512 + 8191]);
    // The CART_IMAGE_PAD bytes after the image are zero.
    for (uint32_t i = 0; i < CART_IMAGE_PAD; ++i)
        EXPECT_EQ(cart_image.data[16384 + i], 0);
}

TEST_F(CartLoad, InterleavedSegaIsDetectedWithoutTheMark)
{
    // Two blocks interleaved without the header mark are still recognised from their content. The
    // console name then comes from the restored "SEGA MEGA DRIVE " header text.
    const std::vector<uint8_t> image = rom_image(2 * 16384);
    write_file("game.bin", interleave(image, false));
    ASSERT_EQ(load("game.bin"), "");
    ASSERT_EQ(cart_image.length, image.size());
    EXPECT_EQ(std::memcmp(cart_image.data, image.data(), image.size()), 0);
    EXPECT_STREQ(cart_info.console, "Sega Mega Drive");

    // The same bytes in a file too short for the second test stay plain.
    std::vector<uint8_t> plain(0x2281, 0);
    plain[0x280] = 'E', plain[0x281] = 'A';
    write_file("short.bin", plain);
    ASSERT_EQ(load("short.bin"), "");
    EXPECT_EQ(cart_image.length, 0x2281u);
}

TEST_F(CartLoad, PathsUseEitherSeparator)
{
    write_file("RoMs/sub/game.bin", rom_image(0x1000));
    // Uses forward slashes; after the load the same buffer holds backslashes.
    std::string path = "cdfs:/RoMs/sub/game.bin";
    ASSERT_EQ(cart_load_file(path.data()), 0);
    EXPECT_EQ(path, "cdfs:\\RoMs\\sub\\game.bin");
    EXPECT_EQ(cart_image.length, 0x1000u);
}

TEST_F(CartLoad, ChecksumCoversTheImageAfterItsHeader)
{
    // Words from 0x200 are 0xFF00, 0xFF02, 0xFF04 and so on; the header before 0x200 is left out
    // of the sum.
    std::vector<uint8_t> image(0x400);
    for (size_t i = 0x200; i < image.size(); i += 2) {
        image[i] = 0xFF;
        image[i + 1] = static_cast<uint8_t>(i);
    }
    uint32_t sum = 0;
    for (size_t i = 0x200; i < image.size(); i += 2)
        sum += image[i] << 8 | image[i + 1];
    // A header checksum that does not match does not make the load fail.
    mem68k_put_be<2>(&image[0x18E], 0x1234); // does not match: a note only
    write_file("sum.bin", image);
    ASSERT_EQ(load("sum.bin"), "");
    EXPECT_EQ(cart_info.checksum, sum & 0xFFFF);

    const uint8_t words[] = {0x12, 0x34, 0xF0, 0x00, 0x20, 0x00, 0x77};
    // 0x1234 + 0xF000 + 0x2000 = 0x12234, which keeps 0x2234 in 16 bits.
    EXPECT_EQ(cart_checksum(words, 6), 0x2234);
    EXPECT_EQ(cart_checksum(words, 7), 0x2234); // the odd byte is dropped
    EXPECT_EQ(cart_checksum(words, 0), 0);
}

TEST_F(CartLoad, AutoRegionFromTheCountryCodes)
{
    struct Case { std::string countries; uint32_t region_auto, default_pal, pal_before, pal; };
    // With region_auto set, "JUE" and "JE" follow default_pal, "E" alone picks PAL, and "U" or no
    // codes pick NTSC. With region_auto clear, machine_pal keeps its earlier value.
    const Case cases[] = {
        {"JUE", 1, 1, 0, 1}, {"JUE", 1, 0, 1, 0}, {"E", 1, 0, 0, 1}, {"JE", 1, 1, 0, 1},
        {"U", 1, 1, 1, 0},   {"", 1, 1, 1, 0},    {"E", 0, 0, 0, 0}, {"U", 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image = rom_image(0x1000);
        put_text(image, 0x1F0, c.countries);
        write_file("r.bin", image);
        frontend_options.region_auto = c.region_auto;
        frontend_options.default_pal = c.default_pal;
        machine_pal = c.pal_before;
        ASSERT_EQ(load("r.bin"), "");
        EXPECT_EQ(machine_pal, c.pal) << c.countries << " auto " << c.region_auto;
    }
}

TEST_F(CartLoad, ReadFailuresThroughADriver)
{
    // A device whose single file is 1024 bytes and whose reads follow a script.
    struct script { std::vector<int> results; size_t next = 0; };
    // Static so the captureless lambdas, which must convert to plain function pointers, can reach
    // it; each case reassigns it.
    static script s;
    // Opening returns descriptor 7. Each read returns the next scripted result, filling the
    // smaller of it and size with zeros when it is positive, and 0 once the script runs out. A
    // seek from the end reports a 1024-byte file.
    static const fio_driver driver = {
        [](void*, const char*, int) { return 7; },
        [](void*, int) { return 0; },
        [](void*, int, void* buffer, int size) {
            const int r = s.next < s.results.size() ? s.results[s.next++] : 0;
            if (r > 0)
                std::memset(buffer, 0, static_cast<size_t>(r < size ? r : size));
            return r;
        },
        nullptr,
        [](void*, int, int offset, int whence) { return whence == FIO_SEEK_END ? 1024 : offset; },
        nullptr,
    };
    ASSERT_EQ(fio_register_driver("tst", &driver, nullptr), 0);
    struct Case { std::vector<int> results; std::string error; };
    // A short read is continued, a 0 before 1024 bytes is an error, and -1 has its own message.
    // Other negative results, more bytes than the file holds, or a nonzero result after all 1024
    // bytes are rejected.
    const Case cases[] = {
        {{1024}, ""},
        {{100, 924}, ""},
        {{100, 0}, "Error whilst loading file"},
        {{-1}, "bytes == -1"},
        {{512, -5}, "invalid return code from read()"},
        {{2048}, "invalid return code from read()"},
        {{1024, 1}, "invalid return code from read()"},
    };
    for (const auto& c : cases) {
        s = {c.results};
        std::string path = "tst:rom.bin";
        std::string error;
        try {
            cart_load_file(path.data());
        } catch (const EmulationError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.results);
        if (!c.error.empty()) {
            EXPECT_EQ(cart_image.data, nullptr);
        }
    }
    // Removes the device so later tests do not see it.
    fio_remove_device("tst");
}

TEST_F(CartLoad, HeaderFieldsAreCleaned)
{
    std::vector<uint8_t> image = rom_image(0x1000);
    put_text(image, 0x110, "(C)SEGA 1991.APR");
    put_text(image, 0x120, "  HELLO WORLD 2 (JUE)");
    put_text(image, 0x150, "sonic the   HEDGEHOG\x01\x7F end ");
    put_text(image, 0x180, "AI 00001009-00");
    put_text(image, 0x1C8, "memo text");
    // Spaces between the codes are dropped, giving "JUEE".
    put_text(image, 0x1F0, "J U  E         E"); // the last byte counts in the string only
    write_file("h.bin", image);
    ASSERT_EQ(load("h.bin"), "");
    EXPECT_STREQ(cart_info.console, "Sega Mega Drive");
    // 15 of the 16 bytes are read.
    EXPECT_STREQ(cart_info.copyright, "(C)Sega 1991.Ap"); // 15 of 16 bytes are read
    // As the expected strings show, each word is capitalised with the rest lower case, runs of
    // spaces collapse, and a space after a digit is dropped.
    EXPECT_STREQ(cart_info.name_domestic, "Hello World 2(Jue)");
    EXPECT_STREQ(cart_info.name_overseas, "Sonic The Hedgehog End");
    EXPECT_EQ(cart_info.kind, uint32_t(CART_KIND_AI));
    EXPECT_STREQ(cart_info.product_code, "00001009-0");
    EXPECT_STREQ(cart_info.memo, "Memo Text");
    EXPECT_STREQ(cart_info.country, "JUEE");
    // 1 + 2 + 4 = 7: all three region flags are set.
    EXPECT_EQ(cart_info.japan + cart_info.usa * 2 + cart_info.europe * 4, 7);

    struct Case { std::string_view src; int n; const char* cleaned; };
    // n bounds the bytes read, so 16 keeps 15 letters. A NUL ends the text, and control codes and
    // 0xC9 bytes are dropped without ending the word.
    const Case cases[] = {
        {"  ABC DEF", 16, "Abc Def"},
        {"HELLO WORLD 2 (JUE)", 48, "Hello World 2(Jue)"},
        {"ABCDEFGHIJKLMNOP", 16, "Abcdefghijklmno"},
        {std::string_view("AB\0CD", 5), 16, "Ab"},
        {"1 2 A  B", 16, "12A B"},
        {"   ", 16, ""},
        {"X\tY", 16, "Xy"}, // control codes dropped, the word goes on
        {"\xC9T\xC9", 16, "T"},
    };
    for (const auto& c : cases) {
        uint8_t src[64] = {};
        std::memcpy(src, c.src.data(), c.src.size());
        // 65 bytes holds 64 characters and the terminator.
        char dst[65];
        cart_clean_text(dst, src, c.n);
        EXPECT_STREQ(dst, c.cleaned) << c.src;
    }
}

TEST_F(CartLoad, SramWindowsFromTheHeader)
{
    struct Case { uint32_t start, end, image; uint32_t w_start, w_end, mapped; };
    // Window ends are inclusive in the header: start 0x200001 rounds down to 0x200000 and end
    // 0x203FFF becomes the exclusive end 0x204000. The window is mapped at once only when it lies
    // past the end of the image. Equal, backwards and out-of-range ends give no window.
    const Case cases[] = {
        {0x200001, 0x203FFF, MB, 0x200000, 0x204000, 1},
        {0x200001, 0x203FFF, 4 * MB, 0x200000, 0x204000, 0},
        {0x200000, 0x200000, MB, 0, 0, 0},           // equal: none
        {0x203FFF, 0x200001, MB, 0, 0, 0},           // backwards: none
        {0xFFF000, 0xFFFFFF, MB, 0xFFF000, 0x1000000, 1},
        {0xFFFF00, 0x1000100, MB, 0, 0, 0},          // past the 24-bit space: none
        {0x000000, 0xFFFFFFFF, MB, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image = rom_image(c.image);
        put_sram(image, c.start, c.end);
        write_file("s.bin", image);
        ASSERT_EQ(load("s.bin"), "");
        EXPECT_EQ(cart_sram.start, c.w_start) << std::hex << c.start << "-" << c.end;
        EXPECT_EQ(cart_sram.end, c.w_end) << std::hex << c.start << "-" << c.end;
        EXPECT_EQ(cart_sram.length, c.w_end - c.w_start);
        EXPECT_EQ(cart_sram.mapped, c.mapped) << std::hex << c.start << "-" << c.end;
        // A buffer exists exactly when there is a window.
        EXPECT_EQ(cart_sram.buffer != nullptr, c.w_end != 0);
        if (cart_sram.buffer != nullptr) {
            // The buffer is 16-byte aligned, the data starts after the save-file header, and the
            // window starts zero-filled.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cart_sram.buffer) % 16, 0u);
            EXPECT_EQ(cart_sram.data, cart_sram.buffer + SRAM_FILE_HEADER_SIZE);
            EXPECT_EQ(std::count(cart_sram.data, cart_sram.data + cart_sram.length, 0), cart_sram.length);
            cart_sram.data[cart_sram.length - 1] = 1; // the whole window is there
        }
    }
    // The same addresses without "RA" at 0x1B0 give no SRAM.
    std::vector<uint8_t> no_mark = rom_image(MB);
    put_be32(no_mark, 0x1B4, 0x200000);
    put_be32(no_mark, 0x1B8, 0x203FFF);
    write_file("n.bin", no_mark);
    ASSERT_EQ(load("n.bin"), "");
    EXPECT_EQ(cart_sram.length, 0u);
    EXPECT_EQ(cart_sram.buffer, nullptr);
}

TEST_F(CartLoad, ASecondImageStartsOnAFreshMachine)
{
    std::vector<uint8_t> first = rom_image(MB);
    put_sram(first, 0x200001, 0x203FFF); // outside: mapped at once
    std::vector<uint8_t> second = rom_image(4 * MB);
    put_sram(second, 0x200001, 0x203FFF); // inside: off until switched on
    write_file("a.bin", first);
    write_file("b.bin", second);
    ASSERT_EQ(load("a.bin"), "");
    ASSERT_EQ(cart_sram.mapped, 1u);
    // Marks one work-RAM byte and one Z80-RAM byte, so the next load can show that both are
    // cleared.
    write68k(1, 0xFF0010, 0x55);
    write68k(1, 0xA00010, 0x66);
    ASSERT_EQ(load("b.bin"), "");
    EXPECT_EQ(cart_sram.mapped, 0u);
    // In the 4 MB image the window is unmapped, so this address reads the image byte.
    EXPECT_EQ(read68k(1, 0x200001), second[0x200001]);
    EXPECT_EQ(read68k(1, 0xFF0010), 0u);
    EXPECT_EQ(read68k(1, 0xA00010), 0u);
    // The entry vector 0x200 written by rom_image shows the second image is the one mapped at
    // address 0.
    EXPECT_EQ(read68k(4, 0x000004), 0x00000200u);
}

} // namespace
