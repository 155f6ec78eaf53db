// The datafile on the EE side: the whole-file check, the background picture
// and the menu texts, read through the driver started as the program starts
// it.  A failure is a fatal error box, which ends the test's child process.
#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "frontend/datafile.h"
#include "platform/iop_fixture.h"

namespace {

using ::testing::ExitedWithCode;

// Reads a whole host file as raw bytes.
std::vector<uint8_t> read_host_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The shipped datafile's entries and the files they were packed from.
std::map<std::string, std::string> shipped_manifest()
{
    // Each line is "name<TAB>source". Lines without a tab are skipped, and a repeated name keeps
    // its last source.
    std::map<std::string, std::string> m;
    std::ifstream in(ZEVO_DATAFILE_MANIFEST);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            m[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return m;
}

class DatafileTest : public IopFixture {
protected:
    // The driver on the shipped datafile, as the program loads it.
    static void load_shipped()
    {
        // The argument is the datafile's CD path; its size counts the terminating zero.
        static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
        ASSERT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0);
    }

    // A CD folder of the test's own holding datafile as ZEVO.DAT, with the
    // driver started on it.
    void load_own(const std::vector<datafile_item>& items)
    {
        // The test's datafile and a copy of the shipped driver go into dir_. cdrom0 is then
        // pointed at dir_, so loading the driver reads this file.
        write_file("ZEVO.DAT", datafile_pack(items));
        std::filesystem::copy_file(std::string(ZEVO_CD_DIR) + "/VKDATA.IRX", dir_ / "VKDATA.IRX");
        ASSERT_EQ(fio_set_device_root("cdrom0", dir_.c_str()), 0);
        load_shipped();
    }
};

TEST_F(DatafileTest, ThePackerInputReadsBackThroughTheDriver)
{
    const auto manifest = shipped_manifest();
    // The shipped datafile has 16 entries.
    ASSERT_EQ(manifest.size(), 16u) << ZEVO_DATAFILE_MANIFEST;
    load_shipped();
    for (const auto& [name, source] : manifest) {
        SCOPED_TRACE(name);
        // Each entry is read through the driver's "vkdata:" device and must equal its source byte
        // for byte.
        const auto data = read_entry("vkdata:" + name);
        EXPECT_FALSE(data.empty());
        EXPECT_TRUE(data == read_host_file(source)) << source;
    }
}

TEST_F(DatafileTest, ThePackerPlacesDataInAnyOrder)
{
    const std::vector<datafile_item> items = {{"a", pattern_bytes(10, 1)}, {"b", {}}, {"c", pattern_bytes(300, 2)}};
    const auto forward = datafile_pack(items);
    // The order {2, 1, 0} lays out the data backwards. The bytes differ, but unpacking returns the
    // same items, empty "b" included.
    const auto backward = datafile_pack(items, {2, 1, 0});
    EXPECT_NE(forward, backward);
    EXPECT_EQ(datafile_unpack(forward), items);
    EXPECT_EQ(datafile_unpack(backward), items);
    // An order that repeats an index is refused.
    EXPECT_THROW(datafile_pack(items, {0, 0, 1}), std::invalid_argument);
    // A 55-character name is refused and a 54-character one is accepted.
    EXPECT_THROW(datafile_pack({{std::string(55, 'x'), {}}}), std::invalid_argument);
    // A one-character name of this byte value is refused too.
    EXPECT_THROW(datafile_pack({{std::string(1, static_cast<char>(256 - vkdata_name_constant)), {}}}),
                 std::invalid_argument);
    EXPECT_NO_THROW(datafile_pack({{std::string(54, 'x'), {}}}));
}

TEST(DatafileZeros, CountsTheZeroBytesOfTheFirstLength)
{
    const uint8_t bytes[] = {0, 1, 0, 0, 2, 0};
    const struct {
        int32_t length;
        uint32_t zeros;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 1}, {5, 3}, {6, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(datafile_count_zeros(bytes, c.length), c.zeros) << c.length;
}

TEST_F(DatafileTest, TheCheckPassesOnTheShippedDatafileAndCountsZerosOnly)
{
    // With the shipped count expected, the check returns without exiting.
    datafile_expected_zeros = datafile_shipped_zeros();
    datafile_check();
    EXPECT_EQ(datafile_expected_zeros, datafile_count_zero_bytes(read_host_file(std::string(ZEVO_CD_DIR) + "/ZEVO.DAT")));

    // Another non-zero value in place of a non-zero byte keeps the count.
    std::vector<uint8_t> file = read_host_file(std::string(ZEVO_CD_DIR) + "/ZEVO.DAT");
    // Finds the first byte from offset 64 on that is neither 0 nor 1 and sets it to 1. The zero
    // count is unchanged, so the check passes again.
    const auto at = std::find_if(file.begin() + 64, file.end(), [](uint8_t b) { return b != 0 && b != 1; });
    *at = 1;
    write_file("ZEVO.DAT", file);
    ASSERT_EQ(fio_set_device_root("cdrom0", dir_.c_str()), 0);
    datafile_check();
}

TEST_F(DatafileTest, ADamagedOrMissingDatafileIsAFatalError)
{
    datafile_expected_zeros = datafile_shipped_zeros();
    std::vector<uint8_t> file = read_host_file(std::string(ZEVO_CD_DIR) + "/ZEVO.DAT");
    // One extra zero byte raises the count by one, which is enough to fail the check.
    file.push_back(0);
    write_file("ZEVO.DAT", file);
    ASSERT_EQ(fio_set_device_root("cdrom0", dir_.c_str()), 0);
    EXPECT_EXIT(datafile_check(), ExitedWithCode(1), "Datafile is damaged\n");
    std::filesystem::remove(dir_ / "ZEVO.DAT");
    EXPECT_EXIT(datafile_check(), ExitedWithCode(1), "Unable to locate datafile");
}

TEST_F(DatafileTest, TheShippedBackgroundAndTextsLoad)
{
    load_shipped();
    // Cleared first so that loaded == 1 can only come from this load.
    ui_background = {};
    datafile_load_pictures();
    ASSERT_EQ(ui_background.loaded, 1u);
    EXPECT_EQ(std::memcmp(ui_background.picture->magic, "IIF1", 4), 0);
    EXPECT_EQ(ui_background.picture->width, 320u);
    EXPECT_EQ(ui_background.picture->height, 240u);
    // The picture must be 16-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ui_background.picture) % 16, 0u);

    datafile_load_texts();
    EXPECT_EQ(std::strlen(ui_scroller_text), 381u);
    EXPECT_THAT(ui_scroller_text, ::testing::StartsWith("Welcome to Zevo"));
    // Credits are 40-byte records: 105 of them, each zero-terminated inside its record.
    for (int i = 0; i < 105; ++i)
        EXPECT_LT(std::strlen(ui_credits_text + 40 * i), 40u) << "credits record " << i;
    for (int i = 0; i < 38; ++i)
        EXPECT_LT(std::strlen(ui_disclaimer_text + 40 * i), 40u) << "disclaimer record " << i;
    EXPECT_STREQ(ui_credits_text, "ZEVO");
    EXPECT_EQ(ui_disclaimer_text[38 * 40], 0) << "the two unshown records stay empty";
}

TEST_F(DatafileTest, TextsAreCutAtTheirBuffersAndShortOnesEndInZeros)
{
    // 5000 bytes of credits are more than the 105 × 40 = 4200-byte buffer. The 1600 disclaimer
    // bytes fill 40 records of 40.
    std::vector<uint8_t> credits(5000, 'c');
    load_own({{"main_menu_scroller", {'h', 'i'}}, {"credits", credits}, {"disclaimer", std::vector<uint8_t>(1600, 'd')}});
    // Zeroed first, so "hi" reads as a terminated string only if the short text leaves its tail as
    // zeros.
    std::memset(ui_scroller_text, 0, sizeof ui_scroller_text);
    std::memset(ui_credits_text, 0, sizeof ui_credits_text);
    datafile_load_texts();
    EXPECT_STREQ(ui_scroller_text, "hi");
    // Only the first 4200 bytes are checked: the text is cut at the end of the buffer.
    EXPECT_TRUE(std::all_of(ui_credits_text, ui_credits_text + 4200, [](char c) { return c == 'c'; }));
    EXPECT_TRUE(std::all_of(ui_disclaimer_text, ui_disclaimer_text + 1600, [](char c) { return c == 'd'; }));
}

TEST_F(DatafileTest, AMissingTextIsAFatalError)
{
    // The credits entry is missing, so loading the texts exits.
    load_own({{"main_menu_scroller", {'h', 'i'}}, {"disclaimer", {'d'}}});
    EXPECT_EXIT(datafile_load_texts(), ExitedWithCode(1), "Failed to read from datafile!\n");
}

// Only a whole 320x240 IIF1 picture loads.
std::vector<uint8_t> iif_bytes(const char* magic, uint32_t width, uint32_t height, size_t pixel_bytes)
{
    // A 16-byte header (magic, little-endian width, little-endian height, then a zero word)
    // followed by pixel_bytes of 0x80.
    std::vector<uint8_t> v(16 + pixel_bytes, 0x80);
    std::memcpy(v.data(), magic, 4);
    for (int i = 0; i < 4; ++i) {
        v[4 + i] = static_cast<uint8_t>(width >> (8 * i));
        v[8 + i] = static_cast<uint8_t>(height >> (8 * i));
        v[12 + i] = 0;
    }
    return v;
}

TEST_F(DatafileTest, ABackgroundThatIsNoWholePictureIsAFatalError)
{
    // 320 × 240 × 4 = 307200 pixel bytes make a whole picture.
    constexpr size_t whole = 320 * 240 * 4;
    const struct {
        const char* what;
        std::vector<datafile_item> items;
    } cases[] = {
        {"missing", {{"other", {1}}}},
        {"not IIF1", {{"zevobg.iif", iif_bytes("IIF2", 320, 240, whole)}}},
        {"320x200", {{"zevobg.iif", iif_bytes("IIF1", 320, 200, whole)}}},
        {"240x320", {{"zevobg.iif", iif_bytes("IIF1", 240, 320, whole)}}},
        {"cut short", {{"zevobg.iif", iif_bytes("IIF1", 320, 240, whole - 1)}}},
        {"header only", {{"zevobg.iif", iif_bytes("IIF1", 320, 240, 0)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The IOP is reset and the copied driver removed before each case, because copy_file in
        // load_own throws when the target already exists.
        SifIopReset(nullptr, 0);
        std::filesystem::remove(dir_ / "VKDATA.IRX");
        load_own(c.items);
        EXPECT_EXIT(datafile_load_pictures(), ExitedWithCode(1), "Failed to read background bitmap!\n");
    }
    // A whole picture with bytes after it loads.
    SifIopReset(nullptr, 0);
    std::filesystem::remove(dir_ / "VKDATA.IRX");
    // 307205 pixel bytes: extra bytes after a whole picture do not stop it loading.
    load_own({{"zevobg.iif", iif_bytes("IIF1", 320, 240, whole + 5)}});
    ui_background = {};
    datafile_load_pictures();
    EXPECT_EQ(ui_background.loaded, 1u);
}

}  // namespace
