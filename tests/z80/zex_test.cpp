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
    std::fputs(out.c_str(), stdout);
}
