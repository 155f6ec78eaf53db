// Lines 6-F against the single-step reference cases: the shared runner
// checks the flag-computing handlers, and every case of these lines is run
// once more through both handlers of its definition, which must agree on
// everything but SR. The plain one leaves SR alone unless it raised an
// exception (the zero divide, the line A and F traps), which stacks the same
// SR in both.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "m68k/flat_memory.h"
#include "m68k/reference.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using zevo_test::flat_memory;

// The reference files holding the instructions of lines 6-F (some also hold
// the immediates of line 0, which the runner checks with their own line).
const char* const families[] = {
    "Bcc",    "BSR",    "MOVE.q", "EXG",    "OR.b",   "OR.w",   "OR.l",   "AND.b",  "AND.w",  "AND.l",
    "EOR.b",  "EOR.w",  "EOR.l",  "SUB.b",  "SUB.w",  "SUB.l",  "SUBA.w", "SUBA.l", "SUBX.b", "SUBX.w",
    "SUBX.l", "CMP.b",  "CMP.w",  "CMP.l",  "CMPA.w", "CMPA.l", "DIVU",   "DIVS",   "MULU",   "MULS",
    "ABCD",   "SBCD",   "ADD.b",  "ADD.w",  "ADD.l",  "ADDA.w", "ADDA.l", "ADDX.b", "ADDX.w", "ADDX.l",
    "ASL.b",  "ASL.w",  "ASL.l",  "ASR.b",  "ASR.w",  "ASR.l",  "LSL.b",  "LSL.w",  "LSL.l",  "LSR.b",
    "LSR.w",  "LSR.l",  "ROL.b",  "ROL.w",  "ROL.l",  "ROR.b",  "ROR.w",  "ROR.l",  "ROXL.b", "ROXL.w",
    "ROXL.l", "ROXR.b", "ROXR.w", "ROXR.l", "ILLEGAL_LINEA", "ILLEGAL_LINEF",
};
constexpr uint32_t FIRST_DEFINITION = 1031;

json load(const std::string& family)
{
    const fs::path path = fs::path(ZEVO_TESTDATA) / "m68000" / (family + ".json.gz");
    std::string text;
    if (gzFile f = gzopen(path.c_str(), "rb")) {
        char buf[65536];
        int n;
        while ((n = gzread(f, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        gzclose(f);
    }
    return json::parse(text);
}

// Everything a handler may change.
struct machine {
    std::array<uint32_t, 16> regs;
    uint32_t other_sp, pc, sr;
    std::vector<uint8_t> memory; // the case's listed bytes, work RAM included
    bool operator==(const machine&) const = default;
};

class Lines6toFReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zevo_reference_available())
            GTEST_SKIP() << "reference data not found";
        ASSERT_EQ(cpu68k_init(), 0);
    }
    void TearDown() override { cpu68k_init(); }
    flat_memory memory;
    std::vector<uint32_t> addresses;

    machine capture() const
    {
        machine m{};
        std::copy(std::begin(cpu68k_regs.regs), std::end(cpu68k_regs.regs), m.regs.begin());
        m.other_sp = cpu68k_regs.other_sp;
        m.pc = reg68k_live_pc;
        m.sr = reg68k_live_sr;
        for (uint32_t a : addresses)
            m.memory.push_back(flat_memory::at(a));
        return m;
    }
    void restore(const machine& m) const
    {
        std::copy(m.regs.begin(), m.regs.end(), std::begin(cpu68k_regs.regs));
        cpu68k_regs.other_sp = m.other_sp;
        reg68k_live_pc = m.pc;
        reg68k_live_sr = m.sr;
        reg68k_live_regs = cpu68k_regs.regs;
        for (size_t i = 0; i < addresses.size(); ++i)
            flat_memory::at(addresses[i]) = m.memory[i];
    }

    // Loads a case; returns its definition when it is one of lines 6-F.
    const iib* load_case(const json& test)
    {
        const json& in = test["initial"];
        addresses.clear();
        for (const json* side : {&in, &test["final"]})
            for (const auto& b : (*side)["ram"]) {
                addresses.push_back(b[0].get<uint32_t>() & 0xFFFFFF);
                flat_memory::at(addresses.back()) = 0;
            }
        for (const auto& b : in["ram"])
            flat_memory::at(b[0].get<uint32_t>()) = uint8_t(b[1].get<uint32_t>());
        for (int i = 0; i < 8; ++i) {
            cpu68k_regs.regs[i] = in[std::string("d") + char('0' + i)].get<uint32_t>();
            if (i < 7)
                cpu68k_regs.regs[8 + i] = in[std::string("a") + char('0' + i)].get<uint32_t>();
        }
        const uint32_t sr = in["sr"].get<uint32_t>();
        cpu68k_regs.regs[15] = in[sr & SR_S ? "ssp" : "usp"].get<uint32_t>();
        cpu68k_regs.other_sp = in[sr & SR_S ? "usp" : "ssp"].get<uint32_t>();
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = in["pc"].get<uint32_t>();
        reg68k_live_sr = sr;
        const iib* def = cpu68k_iib_by_opcode[flat_memory::get(reg68k_live_pc, 2)];
        return def && def->handler_number >= FIRST_DEFINITION ? def : nullptr;
    }
};

TEST_F(Lines6toFReference, FamiliesMatchTheReference)
{
    for (const char* family : families)
        EXPECT_EQ(zevo_reference_family(family), 0) << family;
}

TEST_F(Lines6toFReference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
{
    int pairs = 0, exceptions = 0;
    for (const char* family : families) {
        for (const json& test : load(family)) {
            const iib* def = load_case(test);
            if (!def)
                continue;
            const uint32_t pc = reg68k_live_pc & 0xFFFFFF;
            ipc record{};
            cpu68k_decode_ipc(pc, mem68k_page_table.memptr[pc >> 12](pc), def, &record);
            const machine before = capture();
            const int n = int(def->handler_number);

            reg68k.cut = 0;
            cpu68k_handler_table[2 * n](&record);
            const bool raised = reg68k.cut;
            const machine plain = capture();
            restore(before);
            cpu68k_handler_table[2 * n + 1](&record);
            machine twin = capture();
            restore(before);

            const std::string name = test["name"].get<std::string>();
            if (!raised) {
                EXPECT_EQ(plain.sr, before.sr) << name;
                twin.sr = plain.sr;
            }
            exceptions += raised;
            EXPECT_TRUE(plain == twin) << name;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 10000);
    EXPECT_GE(exceptions, 400); // every line A and line F case
}

} // namespace
