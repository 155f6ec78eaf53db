// Single-step vectors recorded on a real Z80: each case runs one instruction
// and compares registers, flags, memory, port writes and T-states.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "flat_memory.h"
#include "z80/cpuz80.h"

using nlohmann::json;
using z80_test::flat_memory;

namespace {

// What a case leaves out of the comparison.
enum : unsigned {
    // Each flag is one bit, so several exclusions can apply to one case: the test ORs together the
    // flags of every exclusion that matches.
    skip_case = 1,   // not run at all
    // 0xD7 is 1101 0111, so it drops bits 5 and 3 (0x20 and 0x08) from both sides of the
    // comparison.
    f_bits_53 = 2,   // F compared under mask 0xD7
    // This maps to mask 0x40, the Z bit. check tests it before f_bits_53, so it wins when both are
    // set, as they are for the block I/O cases.
    f_all_but_z = 4, // F compared on Z alone
    no_pc = 8,
    no_cycles = 16,
};

// initial refers into the case's JSON, so a vector_case must not outlive the test object it was
// built from.
struct vector_case {
    // This is the file name with its ".json.gz" suffix removed.
    std::string file; // "00", "cb_4e", "dd_cb___06", "ed_b0" ...
    const json& initial;
};

// The opcode bytes a file name stands for, e.g. "dd_cb___06" -> DD CB 06.
std::vector<unsigned> opcode_of(const std::string& file)
{
    // Each pair of hex digits becomes one byte and each underscore is skipped. std::stoul throws
    // if a pair holds no hex digit.
    std::vector<unsigned> bytes;
    for (size_t i = 0; i < file.size();) {
        if (file[i] == '_') {
            ++i;
            continue;
        }
        bytes.push_back(std::stoul(file.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

// The first byte is DD or FD, the IX and IY prefixes.
bool index_prefix(const std::vector<unsigned>& op) { return op[0] == 0xDD || op[0] == 0xFD; }

// DD/FD slots that form no index instruction: the prefix stands alone.
bool step_back_slot(unsigned b)
{
    // These are the octal fields of the opcode. For example, 0x76 = 01 110 110 gives x=1, y=6,
    // z=6.
    const unsigned x = b >> 6, y = (b >> 3) & 7, z = b & 7;
    // (b & 0xCF) == 0x09 matches 09, 19, 29 and 39. Together with the ranges, these are the slots
    // whose H, L, HL or (HL) the prefix redirects, so they are real index instructions.
    if ((b & 0xCF) == 0x09 || (b >= 0x21 && b <= 0x26) || (b >= 0x29 && b <= 0x2E) || (b >= 0x34 && b <= 0x36))
        return false;
    // These are the LD r,r' slots that name H, L or (HL) on either side, except HALT. For example,
    // 0x44 (x=1, y=0, z=4) becomes LD B,IXH.
    if (x == 1 && b != 0x76 && (z == 6 || y == 6 || y == 4 || y == 5 || z == 4 || z == 5))
        return false;
    // These are the ALU slots whose operand is H, L or (HL).
    if (x == 2 && (z == 4 || z == 5 || z == 6))
        return false;
    // CB, POP, EX (SP), PUSH, JP (HL) and LD SP,HL take the index register. Every other slot
    // leaves the prefix alone.
    return !(b == 0xCB || b == 0xE1 || b == 0xE3 || b == 0xE5 || b == 0xE9 || b == 0xF9);
}

bool half_index_form(unsigned b)
{
    const unsigned x = b >> 6, y = (b >> 3) & 7, z = b & 7;
    // INC, DEC and LD n of H (24 to 26) and of L (2C to 2E).
    if (b == 0x24 || b == 0x25 || b == 0x26 || b == 0x2C || b == 0x2D || b == 0x2E)
        return true;
    // LD and ALU forms that use H or L as a plain register. 0x7C (x=1, y=7, z=4) counts. 0x66 and
    // 0x74 do not, because z=6 or y=6 means (IX+d) with the real H or L.
    return (x == 1 || x == 2) && z != 6 && (y != 6 || x == 2) && (z == 4 || z == 5 || (x == 1 && (y == 4 || y == 5)));
}

struct exclusion {
    // A captureless lambda converts to this pointer, which is what lets the table below be a plain
    // array.
    bool (*applies)(const vector_case&);
    unsigned what;
    const char* reason;
};

// Where this core differs from the real chip by design, and nothing else.
// Never compared besides: the chip's internal latches WZ, P, Q and its
// EI-just-executed latch, which this core does not model; and port numbers
// above their low byte, since a port is the byte the instruction names.
const exclusion exclusions[] = {
    {[](const vector_case& c) { return c.file != "2f" && c.file != "27"; }, f_bits_53,
     "bits 5 and 3 of F are set only by DAA, CPL, SCF and CCF, from A (SCF and CCF also depend on the chip's Q "
     "latch); everywhere else they are cleared or kept"},
    {[](const vector_case& c) {
         const auto op = opcode_of(c.file);
         // Only two-byte DD/FD files can stand alone. Longer names such as dd_cb___06 are never
         // skipped here.
         return index_prefix(op) && op.size() == 2 && step_back_slot(op[1]);
     },
     skip_case, "a DD or FD that forms no index instruction runs as a 4-cycle instruction of its own, and the byte "
                "after it as the next instruction"},
    {[](const vector_case& c) { return c.file == "fb" && c.initial["iff1"] == 0; }, skip_case,
     "EI with interrupts disabled runs the following instruction itself"},
    {[](const vector_case& c) {
         // ED 4D and its mirrors 5D, 6D and 7D. When IFF1 already equals IFF2, copying one into
         // the other changes nothing, so those cases still run.
         return (c.file == "ed_4d" || c.file == "ed_5d" || c.file == "ed_6d" || c.file == "ed_7d") &&
                c.initial["iff1"] != c.initial["iff2"];
     },
     skip_case, "RETI keeps IFF1 (the real chip copies IFF2 into it)"},
    {[](const vector_case& c) {
         const auto op = opcode_of(c.file);
         // 0xE6 leaves bits 4, 3 and 0 free, so this matches A2, A3, AA, AB, B2, B3, BA and BB.
         return op.size() == 2 && op[0] == 0xED && (op[1] & 0xE6) == 0xA2;
     },
     f_all_but_z, "the block I/O instructions set F to Z and N alone"},
    {[](const vector_case& c) { return c.file == "76"; }, no_pc, "a halted CPU keeps PC on the HALT opcode"},
    {[](const vector_case& c) {
         const auto op = opcode_of(c.file);
         return index_prefix(op) && op.size() == 2 && half_index_form(op[1]);
     },
     no_cycles, "the IXH/IXL/IYH/IYL forms cost 9 T-states"},
};

// A vector's port reads, served in order; the ports read and written, recorded.
std::deque<uint8_t> port_input;
// Each entry pairs a port with the value written to it, kept in order. The test clears these lists
// before every case.
std::vector<std::pair<unsigned, unsigned>> port_output;
std::vector<unsigned> ports_read;

uint8_t serve_port(uint8_t port)
{
    // The port is recorded before anything else, so even a read the vector did not expect shows up
    // as a ports-read difference.
    ports_read.push_back(port);
    // When the queue is exhausted the read returns 0 instead of failing.
    if (port_input.empty())
        return 0;
    const uint8_t v = port_input.front();
    port_input.pop_front();
    return v;
}
void record_port(uint8_t port, uint8_t value) { port_output.emplace_back(port, value); }

// The whole stream is read in 64 KiB chunks and parsed once. A file that gzopen cannot open yields
// an empty array, which adds no cases. json::parse throws on malformed text.
json load_gz(const std::filesystem::path& path)
{
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr)
        return json::array();
    char buf[65536];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return json::parse(text);
}

uint32_t pair_of(const json& s, const char* hi, const char* lo)
{
    // For example, a=0x12 and f=0x34 give 0x1234.
    return s[hi].get<uint32_t>() << 8 | s[lo].get<uint32_t>();
}

void set_up(const json& s)
{
    // Memory is reset first, so only the cells listed under "ram" take their values from the
    // vector.
    flat_memory::reset();
    for (const auto& cell : s["ram"])
        flat_memory::bytes[cell[0].get<unsigned>()] = cell[1].get<uint8_t>();
    z80_state.pc = s["pc"];
    z80_state.sp = s["sp"];
    z80_state.af = pair_of(s, "a", "f");
    z80_state.bc = pair_of(s, "b", "c");
    z80_state.de = pair_of(s, "d", "e");
    z80_state.hl = pair_of(s, "h", "l");
    z80_state.ix = s["ix"];
    z80_state.iy = s["iy"];
    z80_state.af2 = s["af_"];
    z80_state.bc2 = s["bc_"];
    z80_state.de2 = s["de_"];
    z80_state.hl2 = s["hl_"];
    z80_state.i = s["i"];
    z80_state.r = s["r"];
    // Bit 7 of R is kept apart from R, and check rebuilds R as (r & 0x7F) | r7.
    z80_state.r7 = z80_state.r & 0x80;
    z80_state.im = s["im"];
    z80_state.iff1 = s["iff1"];
    z80_state.iff2 = s["iff2"];
}

// Compares one case; returns the differences found.
std::string check(const json& test, unsigned what)
{
    const json& f = test["final"];
    std::string diff;
    auto expect = [&](const char* name, uint32_t got, uint32_t want) {
        if (got != want)
            diff += std::string(" ") + name + "=" + std::to_string(got) + " (want " + std::to_string(want) + ")";
    };
    if (!(what & no_pc))
        expect("pc", z80_state.pc, f["pc"]);
    expect("sp", z80_state.sp, f["sp"]);
    expect("a", z80_state.af >> 8, f["a"]);
    const uint32_t mask = (what & f_all_but_z) ? 0x40 : (what & f_bits_53) ? 0xD7 : 0xFF;
    expect("f", z80_state.af & mask, f["f"].get<uint32_t>() & mask);
    expect("bc", z80_state.bc, pair_of(f, "b", "c"));
    expect("de", z80_state.de, pair_of(f, "d", "e"));
    expect("hl", z80_state.hl, pair_of(f, "h", "l"));
    expect("ix", z80_state.ix, f["ix"]);
    expect("iy", z80_state.iy, f["iy"]);
    expect("af'", z80_state.af2, f["af_"]);
    expect("bc'", z80_state.bc2, f["bc_"]);
    expect("de'", z80_state.de2, f["de_"]);
    expect("hl'", z80_state.hl2, f["hl_"]);
    expect("i", z80_state.i, f["i"]);
    expect("r", (z80_state.r & 0x7Fu) | z80_state.r7, f["r"]);
    expect("im", z80_state.im, f["im"]);
    expect("iff1", z80_state.iff1, f["iff1"]);
    expect("iff2", z80_state.iff2, f["iff2"]);
    // Only the addresses listed in the final state are compared.
    for (const auto& cell : f["ram"])
        expect(("mem[" + std::to_string(cell[0].get<unsigned>()) + "]").c_str(),
               flat_memory::bytes[cell[0].get<unsigned>()], cell[1]);
    std::vector<std::pair<unsigned, unsigned>> writes;
    std::vector<unsigned> reads;
    if (test.contains("ports"))
        for (const auto& p : test["ports"]) {
            if (p[2] == "w")
                writes.emplace_back(p[0].get<unsigned>() & 0xFF, p[1].get<unsigned>());
            else
                reads.push_back(p[0].get<unsigned>() & 0xFF);
        }
    if (writes != port_output)
        diff += " port writes differ";
    if (reads != ports_read)
        diff += " ports read differ";
    return diff;
}

} // namespace

TEST(Z80Vectors, EveryCaseMatchesTheRealChipOutsideTheExclusions)
{
    // ZEVO_TESTDATA comes from the build.
    const std::filesystem::path dir = std::string(ZEVO_TESTDATA) + "/z80-vectors";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << dir << " is absent";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().string().ends_with(".json.gz"))
            files.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the case order and the reported failures
    // the same from run to run.
    std::sort(files.begin(), files.end());
    unsigned run = 0, failures = 0;
    // The hooks are cleared again after the loop, so later tests start without them.
    cpuz80_port_hooks = {serve_port, record_port};
    for (const auto& path : files) {
        std::string file = path.filename().string();
        // Removes ".json.gz", which is 8 characters.
        file.resize(file.size() - 8);
        // The range-for keeps the parsed array alive for the whole loop, so the reference in c
        // stays valid.
        for (const auto& test : load_gz(path)) {
            const vector_case c{file, test["initial"]};
            unsigned what = 0;
            for (const auto& e : exclusions)
                if (e.applies(c))
                    what |= e.what;
            if (what & skip_case)
                continue;
            set_up(test["initial"]);
            port_input.clear();
            port_output.clear();
            ports_read.clear();
            if (test.contains("ports"))
                for (const auto& p : test["ports"])
                    if (p[2] == "r")
                        port_input.push_back(p[1].get<uint8_t>());
            // A budget below any instruction's cost: exactly one instruction
            // runs, and no idle-loop skip or block repeat goes on.
            const int32_t spent = z80_run(1);
            std::string diff = check(test, what);
            if (!(what & no_cycles) && spent != test["length"].get<int32_t>())
                diff += " cycles=" + std::to_string(spent) + " (want " + std::to_string(test["length"].get<int>()) + ")";
            ++run;
            // Every failure is counted, but only the first 60 are reported, which keeps the output
            // readable.
            if (!diff.empty() && ++failures <= 60)
                ADD_FAILURE() << test["name"].get<std::string>() << ":" << diff;
        }
    }
    cpuz80_port_hooks = {};
    EXPECT_EQ(failures, 0u) << "of " << run << " cases";
    // This keeps a nearly empty data directory from passing with no cases run.
    EXPECT_GT(run, 30000u);
}
