// The second release's regions: the automatic choice from the header's
// countries, the PAL timing and status bit from the region code, paths with
// '/' and the checksum written into the loaded image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "platform/fileio.h"
#include "release2/release2.h"
#include "scratch_folder.h"
#include "tests/core/cart_fixture.h"
#include "vdp/vdp.h"

namespace {

using namespace zevo_test;
namespace fs = std::filesystem;

// Each test loads cartridge images written into a scratch folder that is mounted as the "cdfs"
// device. TearDown puts back the globals that loading and the region cases change.
class Region : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_modules_once();
        // Points the "cdfs" device at the scratch folder, so a path such as "cdfs:/RoMs/r.bin" in
        // load reaches the file written there.
        ASSERT_EQ(fio_set_device_root("cdfs", dir_.c_str()), 0);
        // Kept so that TearDown can undo the changes the cases make, such as region_auto.
        saved_options_ = frontend_options;
    }
    void TearDown() override
    {
        // The cartridge is unloaded first; the region globals are then reset to code 0, default 2,
        // and six-button mode off.
        cart_unload();
        frontend_options = saved_options_;
        region_code = 0;
        region_default = 2;
        six_button_mode = 0;
        // vdp_reset runs after region_code is cleared, so the timing it leaves behind is region
        // 0's: 262 lines at 60 fps.
        vdp_reset();
    }

    // Writes the image at cdfs "/RoMs/<name>" and loads it by that path.
    std::string load(const std::string& name, const std::vector<uint8_t>& image)
    {
        // The file is rewritten before every load, so a later case under the same name replaces
        // the earlier image.
        fs::create_directories(fs::path(dir_) / "RoMs");
        // The stream is a temporary, so it closes and flushes before cart_load_file opens the
        // file.
        std::ofstream(fs::path(dir_) / "RoMs" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        std::string path = "cdfs:/RoMs/" + name;
        // A load that throws gives back the EmulationError's message. A nonzero return still gives
        // "", but EXPECT_EQ reports it.
        try {
            EXPECT_EQ(cart_load_file(path.data()), 0);
            return "";
        } catch (const EmulationError& e) {
            return e.what();
        }
    }

    // scratch_ must be declared before dir_, because dir_'s initializer reads scratch_.path() and
    // members are built in declaration order.
    const scratch_folder scratch_;
    const std::string dir_ = scratch_.path().string();
    frontend_options_t saved_options_;
};

// Each case gives the header's countries at 0x1F0, the automatic flag, the preferred region, the
// region before the load, and the region expected after it. A preferred region that is among those
// listed wins: "JUE" with 0 gives 0 even though the region before was 3. When the preferred region
// is not listed, a listed one is taken instead: "JE" with 2 gives 0, and "UE" with 0 gives 2.
// Single digits work as well: "1" gives 0, "4" and "5" give 2, and "8" gives 3.
TEST_F(Region, AutomaticChoiceFromTheCountries)
{
    struct Case { const char* countries; uint32_t automatic, preferred, before, region; };
    const Case cases[] = {
        {"JUE", 1, 3, 0, 3}, {"JUE", 1, 2, 0, 2}, {"JUE", 1, 0, 3, 0},
        {"E", 1, 0, 0, 3},   {"E", 1, 2, 0, 3},   {"4", 1, 3, 0, 2},
        {"1", 1, 2, 3, 0},   {"5", 1, 0, 3, 2},   {"8", 1, 2, 0, 3},
        {"JE", 1, 2, 2, 0},  {"UE", 1, 0, 0, 2},
        {"CF9", 1, 2, 3, 3}, {"", 1, 0, 2, 2},    // nothing recognised: the previous region stays
        {"E", 0, 3, 0, 0},                        // automatic flag clear: the user's region stays
    };
    for (const Case& c : cases) {
        // A fresh image for each case, so no country text carries over from the case before.
        std::vector<uint8_t> image = rom_image(0x1000);
        put_text(image, 0x1F0, c.countries);
        frontend_options.region_auto = c.automatic;
        region_default = c.preferred;
        region_code = c.before;
        ASSERT_EQ(load("r.bin", image), "") << c.countries;
        EXPECT_EQ(region_code, c.region) << c.countries << " default " << c.preferred << " auto " << c.automatic;
    }
}

// Bit 0 of the region code chooses 312 lines at 50 fps and sets status bit 0. The version byte is
// region << 6 | 0x20; for example, region 2 gives 0x80 | 0x20 = 0xA0.
TEST_F(Region, TimingVersionAndStatusFollowTheRegionCode)
{
    struct Case { uint32_t region; uint32_t lines, fps, version, status_pal; };
    const Case cases[] = {
        {0, 262, 60, 0x20, 0}, {2, 262, 60, 0xA0, 0}, {3, 312, 50, 0xE0, 1}, {1, 312, 50, 0x60, 1},
    };
    for (const Case& c : cases) {
        region_code = c.region;
        // The timing is recomputed from region_code, so this call has to follow the assignment.
        vdp_reset();
        EXPECT_EQ(vdp_timing.lines_per_frame, c.lines) << c.region;
        EXPECT_EQ(vdp_timing.fps, c.fps) << c.region;
        EXPECT_EQ(read68k(1, 0xA10001), c.version) << c.region;
        EXPECT_EQ(vdp_read_status() & 1u, c.status_pal) << c.region;
    }
}

TEST_F(Region, LoadWritesTheChecksumAndTheSixButtonFlag)
{
    std::vector<uint8_t> image = rom_image(0x1000);
    // Bytes from 0x200 onward are filled so the sum is not trivial. The header below 0x200 is left
    // out of the sum.
    for (size_t i = 0x200; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    uint32_t sum = 0;
    // Big-endian 16-bit words from 0x200 to the end are added up and kept to 16 bits.
    for (size_t i = 0x200; i < image.size(); i += 2)
        sum += image[i] << 8 | image[i + 1];
    sum &= 0xFFFF;

    struct Case { uint16_t stored; uint8_t io_byte; uint32_t six; };
    // The stored checksum is wrong (0x1234), already right, or zero; after each load the image
    // must hold the computed sum. The I/O byte at 0x191 set to '6' turns six-button mode on, while
    // 'J' and ' ' leave it off.
    const Case cases[] = {{0x1234, '6', 1}, {uint16_t(sum), 'J', 0}, {0x0000, ' ', 0}};
    for (const Case& c : cases) {
        mem68k_put_be<2>(&image[0x18E], c.stored);
        image[0x191] = c.io_byte;
        ASSERT_EQ(load("Sum_Test.bin", image), "");
        // The sum is checked both in the host-side image and through a 68000 word read at the same
        // address.
        EXPECT_EQ(mem68k_get_be<2>(cart_image.data + 0x18E), sum) << std::hex << c.stored;
        EXPECT_EQ(read68k(2, 0x18E), sum);
        EXPECT_EQ(six_button_mode, c.six) << c.io_byte;
    }
}

} // namespace
