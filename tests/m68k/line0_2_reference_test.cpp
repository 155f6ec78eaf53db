// Lines 0-2 against the single-step reference cases: the shared runner
// checks the flag-computing handlers, and every case is run once more
// through both handlers of its definition, which must agree on everything
// but SR; the plain one leaves SR alone (the bit operations set Z in both,
// and ORI, ANDI and EORI to CCR and SR have one function in both slots).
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

// The reference files holding the instructions of lines 0-2 (the
// immediates sit among their register and memory forms).
const char* const families[] = {
    "OR.b",    "OR.w",      "OR.l",      "AND.b",     "AND.w",     "AND.l",     "EOR.b",   "EOR.w",
    "EOR.l",   "SUB.b",     "SUB.w",     "SUB.l",     "ADD.b",     "ADD.w",     "ADD.l",   "CMP.b",
    "CMP.w",   "CMP.l",     "ORItoCCR",  "ORItoSR",   "ANDItoCCR", "ANDItoSR",  "EORItoCCR", "EORItoSR",
    "BTST",    "BCHG",      "BCLR",      "BSET",      "MOVEP.w",   "MOVEP.l",   "MOVE.b",  "MOVE.l",
    "MOVEA.l",
};
constexpr uint32_t LAST_DEFINITION = 425;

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
    std::vector<uint8_t> work_ram;
    std::vector<uint8_t> listed; // the case's RAM bytes outside work RAM
    bool operator==(const machine&) const = default;
};

// SR bits of a definition's written-flag mask (X = 1 ... C = 16).
uint32_t sr_bits(uint8_t cc)
{
    return (cc & CC_X ? SR_X : 0) | (cc & CC_N ? SR_N : 0) | (cc & CC_Z ? SR_Z : 0) | (cc & CC_V ? SR_V : 0) |
           (cc & CC_C ? SR_C : 0);
}

class Lines0to2Reference : public ::testing::Test {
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
        machine m;
        std::copy(std::begin(cpu68k_regs.regs), std::end(cpu68k_regs.regs), m.regs.begin());
        m.other_sp = cpu68k_regs.other_sp;
        m.pc = reg68k_live_pc;
        m.sr = reg68k_live_sr;
        m.work_ram.assign(cpu68k_work_ram, cpu68k_work_ram + CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK);
        for (uint32_t a : addresses)
            if (a < 0xE00000)
                m.listed.push_back(flat_memory::at(a));
        return m;
    }
    void restore(const machine& m) const
    {
        std::copy(m.regs.begin(), m.regs.end(), std::begin(cpu68k_regs.regs));
        cpu68k_regs.other_sp = m.other_sp;
        reg68k_live_pc = m.pc;
        reg68k_live_sr = m.sr;
        reg68k_live_regs = cpu68k_regs.regs;
        std::copy(m.work_ram.begin(), m.work_ram.end(), cpu68k_work_ram);
        size_t i = 0;
        for (uint32_t a : addresses)
            if (a < 0xE00000)
                flat_memory::at(a) = m.listed[i++];
    }

    // Loads a case; returns its definition when it is one of lines 0-2.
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
        return def && def->handler_number <= LAST_DEFINITION ? def : nullptr;
    }
};

TEST_F(Lines0to2Reference, FamiliesMatchTheReference)
{
    for (const char* family : families)
        EXPECT_EQ(zevo_reference_family(family), 0) << family;
}

TEST_F(Lines0to2Reference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
{
    int pairs = 0;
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

            cpu68k_handler_table[2 * n](&record);
            const machine plain = capture();
            restore(before);
            cpu68k_handler_table[2 * n + 1](&record);
            machine twin = capture();
            restore(before);

            const std::string name = test["name"].get<std::string>();
            const uint32_t written = sr_bits(def->flags_written());
            const bool z_in_both = def->mnemonic >= 17 && def->mnemonic <= 20; // BTST, BCHG, BCLR, BSET
            const bool status_form = def->mnemonic == 2 || def->mnemonic == 4 || def->mnemonic == 6;
            if (!status_form) {
                EXPECT_EQ(twin.sr & ~written, before.sr & ~written) << name;
            }
            if (written && !z_in_both) {
                EXPECT_EQ(plain.sr, before.sr) << name;
                twin.sr = plain.sr;
            }
            EXPECT_TRUE(plain == twin) << name;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 3000);
}

} // namespace
