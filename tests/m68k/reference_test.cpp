// Single-step reference cases from a microcoded 68000 model: each case runs
// one instruction with reg68k_step on a flat test memory and compares the
// registers, SR, PC and the listed RAM bytes. Cases where this core
// deliberately differs from a real 68000 are excluded or compared under a
// mask, by the one table `deviations` below; nothing else is left out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "frontend/frontend.h"
#include "m68k/flat_memory.h"
#include "m68k/reference.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using zevo_test::flat_memory;

const fs::path data_dir = fs::path(ZEVO_TESTDATA) / "m68000";

std::string read_gzip(const fs::path& path)
{
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    gzclose(f);
    return out;
}

// What the deviation rules look at.
struct case_view {
    const json& initial;
    const json& final;
    uint16_t opcode;
    const iib* def;
    bool exception;                           // the reference took an exception
    std::vector<uint8_t> operand_bytes;       // bytes the handler read as data
    uint32_t reg(const char* name) const { return initial[name].get<uint32_t>(); }
    uint32_t sr() const { return reg("sr"); }
    uint32_t mn() const { return def ? def->mnemonic : ~0u; }
};

bool bcd(const case_view& c) { return c.mn() == 35 || c.mn() == 36 || c.mn() == 37; }

// The operands of ABCD, SBCD and NBCD: registers, or the bytes read.
bool bcd_digit_above_9(const case_view& c)
{
    std::vector<uint8_t> v = c.operand_bytes;
    if (c.mn() == 37 && ((c.opcode >> 3) & 7) == 0)
        v = {uint8_t(c.reg((std::string("d") + char('0' + (c.opcode & 7))).c_str()))};
    if (c.mn() != 37 && !(c.opcode & 8))
        v = {uint8_t(c.reg((std::string("d") + char('0' + (c.opcode & 7))).c_str())),
             uint8_t(c.reg((std::string("d") + char('0' + ((c.opcode >> 9) & 7))).c_str()))};
    return std::any_of(v.begin(), v.end(), [](uint8_t b) { return (b & 15) > 9 || (b >> 4) > 9; });
}

bool divide(const case_view& c) { return c.mn() == 64 || c.mn() == 65; }

// LEA, PEA, JMP, JSR with (d8,PC,Xi) whose base (extension word address +
// displacement) lies at 0x800000 or above.
bool high_pc_index_base(const case_view& c)
{
    if (!c.def || c.def->stype != pc_index || (c.mn() != 39 && c.mn() != 40 && c.mn() != 56 && c.mn() != 57))
        return false;
    const uint32_t pc = c.reg("pc");
    uint32_t ext = 0;
    for (const auto& b : c.initial["ram"])
        if (b[0].get<uint32_t>() == ((pc + 3) & 0xFFFFFF))
            ext = b[1].get<uint32_t>();
    return ((pc + 2 + uint32_t(int32_t(int8_t(ext)))) & 0xFFFFFF) >= 0x800000;
}

std::vector<uint32_t> listed_addresses(const case_view& c)
{
    std::vector<uint32_t> a;
    for (const json* side : {&c.initial, &c.final})
        for (const auto& b : (*side)["ram"])
            a.push_back(b[0].get<uint32_t>() & 0xFFFFFF);
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

bool work_ram_alias(const case_view& c)
{
    std::set<uint32_t> offsets;
    for (uint32_t a : listed_addresses(c))
        if (a >= 0xE00000 && !offsets.insert(a & 0xFFFF).second)
            return true;
    return false;
}

// A long access at 0xFFFFFE reaches 0xFFFFFE-0x000001 on a real 68000; an
// instruction whose own words wrap there is not one.
bool long_at_end_of_memory(const case_view& c)
{
    const auto a = listed_addresses(c);
    for (uint32_t x : {0xFFFFFEu, 0xFFFFFFu, 0u, 1u})
        if (!std::binary_search(a.begin(), a.end(), x))
            return false;
    const uint32_t pc = c.reg("pc") & 0xFFFFFF;
    return !(c.def && pc + 2 * c.def->length > 0x1000000);
}

constexpr uint16_t EXCLUDE = 0;

struct deviation {
    const char* reason;
    bool (*applies)(const case_view&);
    uint16_t sr_mask;   // EXCLUDE, or the SR bits compared (in SR and in a pushed SR word)
    bool low24 = false;      // address results and PC compared on their low 24 bits
    bool after_run = false;  // needs the bytes the instruction read
};

const deviation deviations[] = {
    {"initial SR has T set: no trace here", [](const case_view& c) { return (c.sr() & 0x8000) != 0; }, EXCLUDE},
    {"RESET, ILLEGAL and STOP leave the emulation or wait here",
     [](const case_view& c) { return c.opcode == 0x4E70 || c.opcode == 0x4AFC || c.opcode == 0x4E72; }, EXCLUDE},
    {"opcode has no definition here", [](const case_view& c) { return c.def == nullptr; }, EXCLUDE},
    {"privilege violation: the stacked PC is the next instruction here",
     [](const case_view& c) {
         return !(c.sr() & 0x2000) && c.def && (c.def->privileged() || c.mn() == 29 || c.mn() == 30);
     },
     EXCLUDE},
    {"SR loads store the unused bits here",
     [](const case_view& c) {
         const uint32_t m = c.mn();
         return m == 2 || m == 4 || m == 6 || m == 26 || m == 53 || m == 55;
     },
     0xA71F},
    {"ABCD, SBCD, NBCD: N and V undefined", bcd, 0xFFF5},
    {"ABCD, SBCD, NBCD: a digit above 9 is undefined", [](const case_view& c) { return bcd(c) && bcd_digit_above_9(c); },
     EXCLUDE, false, true},
    {"CHK: Z, V and C undefined", [](const case_view& c) { return c.mn() == 45 && c.exception; }, 0xFFF8},
    {"CHK: N, Z, V and C undefined without a trap", [](const case_view& c) { return c.mn() == 45 && !c.exception; },
     0xFFF0},
    {"DIVU, DIVS overflow: N and Z undefined",
     [](const case_view& c) { return divide(c) && !c.exception && (c.final["sr"].get<uint32_t>() & 2); }, 0xFFF3},
    {"DIVU, DIVS by zero: N, Z, V and C undefined", [](const case_view& c) { return divide(c) && c.exception; },
     0xFFF0},
    {"LINK A7 pushes the old A7, UNLK A7 leaves old A7 + 4",
     [](const case_view& c) { return c.opcode == 0x4E57 || c.opcode == 0x4E5F; }, EXCLUDE},
    {"(d8,PC,Xi) base at 0x800000 or above is sign-extended from bit 23 here", high_pc_index_base, 0xFFFF, true},
    {"long access at 0xFFFFFE runs into the spare bytes here", long_at_end_of_memory, EXCLUDE},
    {"listed RAM bytes alias in work RAM", work_ram_alias, EXCLUDE},
};

struct family_result {
    int cases = 0, passed = 0, excluded = 0;
    std::vector<std::string> failures;
};

// Runs one case; returns "" when it matches, else the differences.
std::string run_case(const json& test, family_result& result)
{
    const json& in = test["initial"];
    const json& out = test["final"];
    for (const json* side : {&in, &out})
        for (const auto& b : (*side)["ram"])
            flat_memory::at(b[0].get<uint32_t>()) = 0;
    for (const auto& b : in["ram"])
        flat_memory::at(b[0].get<uint32_t>()) = uint8_t(b[1].get<uint32_t>());

    const uint32_t pc = in["pc"].get<uint32_t>();
    const uint16_t opcode = uint16_t(flat_memory::get(pc, 2));
    const iib* def = cpu68k_iib_by_opcode[opcode];
    const bool exception = def && !def->ends_block() && out["pc"].get<uint32_t>() != pc + 2 * def->length;
    case_view view{in, out, opcode, def, exception, {}};

    // Registers and memory as the case gives them.
    for (int i = 0; i < 8; ++i) {
        cpu68k_regs.regs[i] = in[std::string("d") + char('0' + i)].get<uint32_t>();
        if (i < 7)
            cpu68k_regs.regs[8 + i] = in[std::string("a") + char('0' + i)].get<uint32_t>();
    }
    cpu68k_regs.sr = in["sr"].get<uint32_t>();
    const bool s = cpu68k_regs.sr & 0x2000;
    cpu68k_regs.regs[15] = in[s ? "ssp" : "usp"].get<uint32_t>();
    cpu68k_regs.other_sp = in[s ? "usp" : "ssp"].get<uint32_t>();
    cpu68k_regs.pc = pc;
    cpu68k_regs.stopped = 0;
    cpu68k_regs.pending_level = 0;

    // Cheap exclusions first, so that excluded opcodes never run.
    for (const deviation& d : deviations)
        if (d.sr_mask == EXCLUDE && !d.after_run && d.applies(view)) {
            ++result.excluded;
            return "";
        }

    // Bytes fetched as data (instruction words come through the word
    // fetches and host pointers) are the operands of the BCD family.
    static std::vector<uint8_t>* captured;
    static mem68k_fetch_fn byte_fetch[4096];
    captured = &view.operand_bytes;
    std::copy(std::begin(mem68k_page_table.fetch_byte), std::end(mem68k_page_table.fetch_byte), byte_fetch);
    for (auto& f : mem68k_page_table.fetch_byte)
        f = [](uint32_t a) {
            const uint32_t v = byte_fetch[a >> 12](a);
            captured->push_back(uint8_t(v));
            return v;
        };
    std::string error;
    try {
        reg68k_step();
    } catch (const EmulationError& e) {
        error = e.what();
    }
    std::copy(std::begin(byte_fetch), std::end(byte_fetch), std::begin(mem68k_page_table.fetch_byte));

    uint16_t sr_mask = 0xFFFF;
    bool low24 = false;
    for (const deviation& d : deviations)
        if (d.applies(view)) {
            if (d.sr_mask == EXCLUDE) {
                ++result.excluded;
                return "";
            }
            sr_mask &= d.sr_mask;
            low24 |= d.low24;
        }

    std::string diff = error.empty() ? "" : "error: " + error + "; ";
    auto check = [&](const std::string& name, uint32_t got, uint32_t want, uint32_t mask = ~0u) {
        if ((got ^ want) & mask) {
            char line[96];
            std::snprintf(line, sizeof line, "%s %08X want %08X; ", name.c_str(), got, want);
            diff += line;
        }
    };
    const uint32_t addr_mask = low24 ? 0xFFFFFF : ~0u;
    for (int i = 0; i < 8; ++i) {
        check(std::string("d") + char('0' + i), cpu68k_regs.regs[i], out[std::string("d") + char('0' + i)]);
        if (i < 7)
            check(std::string("a") + char('0' + i), cpu68k_regs.regs[8 + i], out[std::string("a") + char('0' + i)],
                  addr_mask);
    }
    const bool fs_ = cpu68k_regs.sr & 0x2000;
    const uint32_t ssp = fs_ ? cpu68k_regs.regs[15] : cpu68k_regs.other_sp;
    const uint32_t usp = fs_ ? cpu68k_regs.other_sp : cpu68k_regs.regs[15];
    check("usp", usp, out["usp"], addr_mask);
    check("ssp", ssp, out["ssp"], addr_mask);
    check("sr", cpu68k_regs.sr, out["sr"], sr_mask);
    check("pc", cpu68k_regs.pc, out["pc"], addr_mask);

    // A pushed status word sits at the final SSP; a PEA result at the final A7.
    const uint32_t final_ssp = out["ssp"].get<uint32_t>() & 0xFFFFFF;
    const uint32_t final_a7 = out[(out["sr"].get<uint32_t>() & 0x2000) ? "ssp" : "usp"].get<uint32_t>() & 0xFFFFFF;
    for (const auto& b : out["ram"]) {
        const uint32_t a = b[0].get<uint32_t>() & 0xFFFFFF;
        uint32_t mask = 0xFF;
        if (exception && a == final_ssp)
            mask = sr_mask >> 8;
        if (exception && a == ((final_ssp + 1) & 0xFFFFFF))
            mask = sr_mask & 0xFF;
        if (low24 && view.mn() == 39 && a == final_a7)
            mask = 0;
        char name[16];
        std::snprintf(name, sizeof name, "[%06X]", a);
        check(name, flat_memory::at(a), b[1].get<uint32_t>(), mask);
    }
    if (diff.empty())
        ++result.passed;
    return diff;
}

} // namespace

// Runs every case of one family file; prints its line and its first diffs.
// Returns the number of failing cases.
int zevo_reference_family(const std::string& family)
{
    const json cases = json::parse(zevo_reference_text(family));
    family_result r;
    for (const json& test : cases) {
        ++r.cases;
        std::string diff = run_case(test, r);
        if (!diff.empty())
            r.failures.push_back(r.failures.size() < 3 ? test["name"].get<std::string>() + ": " + diff : "");
    }
    const int failed = int(r.failures.size());
    std::printf("%-22s %6d %6d %8d  %s\n", family.c_str(), r.cases, r.passed, r.excluded,
                failed ? "FAILED" : "");
    for (const std::string& f : r.failures)
        if (!f.empty())
            std::printf("    %s\n", f.c_str());
    return failed;
}

bool zevo_reference_available() { return fs::is_directory(data_dir); }

std::string zevo_reference_text(const std::string& family) { return read_gzip(data_dir / (family + ".json.gz")); }

namespace {

TEST(M68kReference, EveryFamilyMatchesTheReference)
{
    if (!zevo_reference_available())
        GTEST_SKIP() << "reference data not found at " << data_dir;
    ASSERT_EQ(cpu68k_init(), 0);
    flat_memory memory;

    std::vector<std::string> families;
    for (const auto& e : fs::directory_iterator(data_dir))
        if (e.path().string().ends_with(".json.gz"))
            families.push_back(e.path().filename().string().substr(0, e.path().filename().string().size() - 8));
    std::sort(families.begin(), families.end());

    std::printf("%-22s %6s %6s %8s\n", "family", "cases", "passed", "excluded");
    for (const std::string& family : families) {
        const int failed = zevo_reference_family(family);
        EXPECT_EQ(failed, 0) << family << ": " << failed << " cases differ";
    }
}

} // namespace
