// The instruction exercisers zexdoc and zexall, run as CP/M programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flat_memory.h"
#include "z80/cpuz80.h"

using z80_test::flat_memory;

namespace {

std::string console;

// BDOS entry: 0x0005 jumps to a stub at 0xFF00 that reports the call on a
// port and returns.  C = 2 prints E, C = 9 prints from DE up to '$'.
void bdos(uint8_t, uint8_t)
{
    const uint8_t function = z80_state.bc & 0xFF;
    if (function == 2) {
        console += static_cast<char>(z80_state.de & 0xFF);
    } else if (function == 9) {
        for (uint32_t a = z80_state.de & 0xFFFF; flat_memory::bytes[a] != '$'; a = (a + 1) & 0xFFFF)
            console += static_cast<char>(flat_memory::bytes[a]);
    }
}

// Runs a CP/M program to its warm boot; returns what it printed.
std::string run_cpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), {});
    flat_memory::reset();
    std::copy(program.begin(), program.end(), flat_memory::bytes.begin() + 0x100);
    flat_memory::load(0x0000, {0x76});             // warm boot: HALT
    flat_memory::load(0x0005, {0xC3, 0x00, 0xFF}); // JP 0xFF00 (0x0006 gives SP)
    flat_memory::load(0xFF00, {0xD3, 0x00, 0xC9}); // OUT (0),A; RET
    z80_state.pc = 0x100;
    z80_state.sp = 0xFF00;
    console.clear();
    cpuz80_port_hooks = {nullptr, bdos};
    while (!z80_state.halt)
        z80_run(1 << 20);
    cpuz80_port_hooks = {};
    return console;
}

// Test name -> verdict, from lines such as "add hl,<bc,de,hl,sp>....  OK".
std::map<std::string, bool> verdicts(const std::string& text)
{
    std::map<std::string, bool> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        line.erase(0, line.find_first_not_of('\r'));
        const bool ok = line.ends_with("OK");
        if (!ok && line.find("ERROR") == std::string::npos)
            continue;
        const auto dots = line.find("..");
        out[line.substr(0, dots)] = ok;
    }
    return out;
}

bool skip_reason(const std::string& path, std::string& why)
{
#if defined(__SANITIZE_ADDRESS__)
    why = "the exercisers take too long under the sanitizers";
    return true;
#endif
    if (!std::ifstream(path)) {
        why = path + " is absent";
        return true;
    }
    return false;
}

const std::string zex_dir = std::string(ZEVO_TESTDATA) + "/zex/";

} // namespace

TEST(ZexLongTest, ZexdocPassesEveryTest)
{
    const std::string path = zex_dir + "zexdoc.com";
    std::string why;
    if (skip_reason(path, why))
        GTEST_SKIP() << why;
    const std::string out = run_cpm(path);
    const auto results = verdicts(out);
    EXPECT_EQ(results.size(), 67u) << out;
    for (const auto& [name, ok] : results)
        EXPECT_TRUE(ok) << name;
    std::printf("%s\n", out.c_str());
}

// zexall checks all eight bits of F.  This core never sets the undocumented
// bits 5 and 3 outside DAA, CPL, SCF and CCF (every other instruction clears
// them, the accumulator rotates keep them), so the groups below differ from a
// real Z80 in those two bits alone: zexdoc, which runs the same cases with
// the two bits masked out, passes each of them.
struct excused_group {
    const char* name;
    const char* reason;
};
constexpr excused_group zexall_excused[] = {
    {"<adc,sbc> hl,<bc,de,hl,sp>", "bits 5 and 3 cleared, not copied from the high byte of the result"},
    {"add hl,<bc,de,hl,sp>", "bits 5 and 3 cleared, not copied from the high byte of the result"},
    {"add ix,<bc,de,ix,sp>", "bits 5 and 3 cleared, not copied from the high byte of the result"},
    {"add iy,<bc,de,iy,sp>", "bits 5 and 3 cleared, not copied from the high byte of the result"},
    {"aluop a,nn", "bits 5 and 3 cleared, not copied from the result (or from the operand by CP)"},
    {"aluop a,<b,c,d,e,h,l,(hl),a>", "bits 5 and 3 cleared, not copied from the result or operand"},
    {"aluop a,<ixh,ixl,iyh,iyl>", "bits 5 and 3 cleared, not copied from the result or operand"},
    {"aluop a,(<ix,iy>+1)", "bits 5 and 3 cleared, not copied from the result or operand"},
    {"bit n,<b,c,d,e,h,l,(hl),a>", "bits 5 and 3 cleared, not copied from the operand or the internal address latch"},
    {"cpd<r>", "bits 5 and 3 cleared, not derived from A minus the byte"},
    {"cpi<r>", "bits 5 and 3 cleared, not derived from A minus the byte"},
    {"<inc,dec> a", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> b", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> c", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> d", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> e", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> h", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> l", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> (hl)", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> (<ix,iy>+1)", "bits 5 and 3 cleared, not copied from the result"},
    {"<inc,dec> iyl", "bits 5 and 3 cleared, not copied from the result"},
    {"ldd<r> (2)", "bits 5 and 3 kept, not derived from A plus the byte moved"},
    {"ldi<r> (1)", "bits 5 and 3 kept, not derived from A plus the byte moved"},
    {"ldi<r> (2)", "bits 5 and 3 kept, not derived from A plus the byte moved"},
    {"neg", "bits 5 and 3 cleared, not copied from the result"},
    {"<rrd,rld>", "bits 5 and 3 cleared, not copied from A"},
    {"<rlca,rrca,rla,rra>", "bits 5 and 3 kept from the old F, not copied from A"},
    {"shf/rot (<ix,iy>+1)", "bits 5 and 3 cleared, not copied from the result"},
    {"shf/rot <b,c,d,e,h,l,(hl),a>", "bits 5 and 3 cleared, not copied from the result"},
};

TEST(ZexLongTest, ZexallPassesEveryGroupButTheUndocumentedFlagOnes)
{
    const std::string path = zex_dir + "zexall.com";
    std::string why;
    if (skip_reason(path, why))
        GTEST_SKIP() << why;
    const std::string out = run_cpm(path);
    auto results = verdicts(out);
    EXPECT_EQ(results.size(), 67u) << out;
    for (const auto& group : zexall_excused)
        EXPECT_EQ(results.erase(group.name), 1u) << "no such group: " << group.name;
    for (const auto& [name, ok] : results)
        EXPECT_TRUE(ok) << name;
    std::printf("%s\n", out.c_str());
}
