// Compiled C programs (testroms/programs) on the emulated machine: each must
// leave the output and the checksum that the same code gives when built for
// the host, and must end in the same state when every slot runs its
// flag-computing handler (the programs avoid register shifts by 0 and
// overflowing or zero divides, where the variants may differ).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cpu68k_table.h"
#include "tests/core/cart_fixture.h"

#include "testroms/programs/arith.h"
#include "testroms/programs/crc32.h"
#include "testroms/programs/format.h"
#include "testroms/programs/sort.h"

namespace {

using namespace zevo_test;

constexpr uint32_t RESULT = 0xFFFFF8, STATUS = 0xFFFFFC;
constexpr uint32_t DONE = 0x444F4E45, FAIL = 0x4641494C;

struct program {
    const char* name;
    unsigned int (*run)(unsigned char*);
};

const program programs[] = {
    {"arith", arith_run},
    {"sort", sort_run},
    {"crc32", crc32_run},
    {"format", format_run},
};

std::vector<uint8_t> read_image(const std::string& name)
{
    std::ifstream in(std::string(ZEVO_TESTROMS) + "/program_" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The state a program leaves.
struct end_state {
    std::array<uint32_t, 16> regs;
    uint32_t pc, sr, other_sp;
    std::vector<uint8_t> work_ram;
    bool operator==(const end_state&) const = default;
};

// Runs a started program in fixed slices until it reports; the slices end
// on the same instructions whichever handlers run, so two runs compare.
end_state run_to_end(const char* name)
{
    for (int i = 0; i < 20000 && read68k(4, STATUS) != DONE && read68k(4, STATUS) != FAIL; ++i)
        reg68k_run(5000);
    EXPECT_EQ(read68k(4, STATUS), DONE) << name << " did not finish; PC " << std::hex << cpu68k_regs.pc;
    end_state s{};
    std::copy(std::begin(cpu68k_regs.regs), std::end(cpu68k_regs.regs), s.regs.begin());
    s.pc = cpu68k_regs.pc;
    s.sr = cpu68k_regs.sr;
    s.other_sp = cpu68k_regs.other_sp;
    s.work_ram.assign(cpu68k_work_ram, cpu68k_work_ram + CPU68K_WORK_RAM_SIZE);
    return s;
}

class CompiledPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_modules_once();
        ASSERT_EQ(cpu68k_init(), 0) << cpu68k_init_message;
        if (read_image(programs[0].name).empty())
            GTEST_SKIP() << "the programs were not built (no m68k-linux-gnu toolchain)";
    }
    void TearDown() override { cpu68k_init(); }
};

TEST_F(CompiledPrograms, LeaveTheResultsOfTheHostBuild)
{
    for (const program& p : programs) {
        std::vector<unsigned char> host(PROGRAM_OUT_BYTES);
        const unsigned int checksum = p.run(host.data());

        started_image cart(read_image(p.name));
        run_to_end(p.name);
        EXPECT_EQ(read68k(4, RESULT), checksum) << p.name;
        std::vector<unsigned char> emulated(PROGRAM_OUT_BYTES);
        for (uint32_t i = 0; i < PROGRAM_OUT_BYTES; ++i)
            emulated[i] = uint8_t(read68k(1, PROGRAM_OUT_ADDRESS + i));
        EXPECT_TRUE(emulated == host) << p.name;
    }
}

TEST(ProgramsOnTheHost, GiveKnownAnswers)
{
    // The CRC-32 check value, and text the formatter must produce.
    std::vector<unsigned char> out(PROGRAM_OUT_BYTES);
    crc32_run(out.data());
    EXPECT_EQ(uint32_t(out[1024] << 24 | out[1025] << 16 | out[1026] << 8 | out[1027]), 0xCBF43926u);
    char line[64];
    EXPECT_EQ(format(line, sizeof line, "[%5d|%-4x|%+d|%05d|%.3s]", -42, 255u, 7, -12, "Genesis"), 25);
    EXPECT_STREQ(line, "[  -42|ff  |+7|-0012|Gen]");
    EXPECT_EQ(format(line, 6, "%s", "truncated"), 9);
    EXPECT_STREQ(line, "trunc");
}

TEST_F(CompiledPrograms, EndAlikeWithEverySlotComputingFlags)
{
    for (const program& p : programs) {
        end_state live, forced;
        {
            started_image cart(read_image(p.name));
            live = run_to_end(p.name);
        }
        for (int n = 0; n < CPU68K_DEFINITIONS; ++n)
            cpu68k_handler_table[2 * n] = cpu68k_handler_table[2 * n + 1];
        ASSERT_EQ(cpu68k_build_tables(cpu68k_definitions.data(), CPU68K_DEFINITIONS), 0);
        {
            started_image cart(read_image(p.name));
            forced = run_to_end(p.name);
        }
        ASSERT_EQ(cpu68k_init(), 0);
        EXPECT_TRUE(live == forced) << p.name;
    }
}

} // namespace
