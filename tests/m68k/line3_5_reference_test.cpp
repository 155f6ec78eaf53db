// Lines 3-5 against the single-step reference cases: the shared runner
// checks the flag-computing handlers through reg68k_step, and every case is
// run once more through both handlers of its definition, which must do the
// same work on registers, memory and PC; the plain one leaves SR alone
// (except the SR loads, which write it in both, and the S an exception
// entry sets).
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

// ADDQ and SUBQ sit among the ADD and SUB cases.
const char* const families[] = {
    "MOVE.w",   "MOVEA.w",    "NEGX.b",     "NEGX.w",      "NEGX.l",    "CLR.b",     "CLR.w", "CLR.l",  "NEG.b",
    "NEG.w",    "NEG.l",      "NOT.b",      "NOT.w",       "NOT.l",     "MOVEfromSR", "MOVEtoSR", "MOVEtoCCR",
    "SWAP",     "EXT.w",      "EXT.l",      "TST.b",       "TST.w",     "TST.l",     "TAS",   "NBCD",   "LEA",
    "PEA",      "JMP",        "JSR",        "RTS",         "RTR",       "RTE",       "LINK",  "UNLINK", "TRAP",
    "TRAPV",    "CHK",        "MOVEfromUSP", "MOVEtoUSP",  "NOP",       "MOVEM.w",   "MOVEM.l", "Scc",  "DBcc",
    "ADD.b",    "ADD.w",      "ADD.l",      "SUB.b",       "SUB.w",     "SUB.l",
};
constexpr uint32_t FIRST_DEFINITION = 426, LAST_DEFINITION = 1030;
constexpr uint32_t MN_MOVE_TO_SR = 26, MN_CHK = 45, MN_STOP = 50, MN_RTE = 53, MN_RTR = 55;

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
    uint16_t stopped;
    std::vector<uint8_t> work_ram;
    std::vector<uint8_t> listed; // the case's bytes outside work RAM
    bool operator==(const machine&) const = default;
};

class Lines3to5Reference : public ::testing::Test {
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
        m.stopped = cpu68k_regs.stopped;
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
        cpu68k_regs.stopped = m.stopped;
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = m.pc;
        reg68k_live_sr = m.sr;
        std::copy(m.work_ram.begin(), m.work_ram.end(), cpu68k_work_ram);
        size_t i = 0;
        for (uint32_t a : addresses)
            if (a < 0xE00000)
                flat_memory::at(a) = m.listed[i++];
    }

    // Loads a case; returns its definition when it is one of lines 3-5 that
    // stays inside the emulation.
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
        cpu68k_regs.stopped = 0;
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = in["pc"].get<uint32_t>();
        reg68k_live_sr = sr;
        const uint16_t opcode = uint16_t(flat_memory::get(reg68k_live_pc, 2));
        const iib* def = cpu68k_iib_by_opcode[opcode];
        if (!def || def->handler_number < FIRST_DEFINITION || def->handler_number > LAST_DEFINITION)
            return nullptr;
        return opcode == 0x4AFC || opcode == 0x4E70 ? nullptr : def; // ILLEGAL and RESET leave the run
    }
};

TEST_F(Lines3to5Reference, FamiliesMatchTheReference)
{
    for (const char* family : families)
        EXPECT_EQ(zevo_reference_family(family), 0) << family;
}

TEST_F(Lines3to5Reference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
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
            const uint32_t mn = def->mnemonic;
            const bool loads_sr = mn == MN_MOVE_TO_SR || mn == MN_STOP || mn == MN_RTE || mn == MN_RTR;
            if (!loads_sr) {
                // Only an exception entry may set S; nothing else moves.
                EXPECT_EQ(plain.sr & ~SR_S, before.sr & ~SR_S) << name;
                if (mn == MN_CHK && twin.sr != plain.sr) {
                    // N differs in SR and in the status word the trap stacked.
                    EXPECT_EQ(twin.sr ^ plain.sr, SR_N) << name;
                    int stacked = 0;
                    for (auto* bytes : {&twin.work_ram, &twin.listed}) {
                        const auto& other = bytes == &twin.work_ram ? plain.work_ram : plain.listed;
                        for (size_t i = 0; i < bytes->size(); ++i)
                            if ((*bytes)[i] != other[i]) {
                                EXPECT_EQ((*bytes)[i] ^ other[i], SR_N) << name;
                                (*bytes)[i] = other[i];
                                ++stacked;
                            }
                    }
                    EXPECT_EQ(stacked, 1) << name;
                }
                twin.sr = plain.sr;
            }
            EXPECT_TRUE(plain == twin) << name;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 7000);
}

} // namespace
