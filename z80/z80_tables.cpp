// The tables every Z80 handler shares: the five flag tables, DAA and the five
// cycle tables.
#include <array>
#include <bit>
#include <initializer_list>
#include <utility>

#include "z80/z80_ops.h"

// Sign and zero bits by value: 0x40 when the value is 0, otherwise bit 7 copied into the sign bit;
// so 0x90 gives 0x80.
uint8_t z80_sz_flags[256];
uint8_t z80_sz_bit_flags[256];
uint8_t z80_szp_flags[256];
uint8_t z80_inc_flags[256];
uint8_t z80_dec_flags[256];

// Fills all five tables from scratch on each call; until it runs, each entry is still the zero of
// a static array.
void z80_detail::build_flag_tables()
{
    for (unsigned v = 0; v < 256; ++v) {
        const uint8_t sz = v == 0 ? 0x40 : (v & 0x80);
        z80_sz_flags[v] = sz;
        // A zero value sets 0x44, zero and parity/overflow together, where the plain table sets
        // only 0x40.
        z80_sz_bit_flags[v] = v == 0 ? 0x44 : (v & 0x80);
        // Adds 0x04 when the count of set bits is even; for example, 0x03 has two set bits and
        // gets 0x44? No: it is nonzero, so it gets 0x04.
        z80_szp_flags[v] = sz | ((std::popcount(v) & 1) == 0 ? 0x04 : 0);
        // Indexed by the result of an increment: overflow only for 0x80 (from 0x7F), and half
        // carry when the low nibble wrapped to 0, as in 0x10.
        z80_inc_flags[v] = sz | (v == 0x80 ? 0x04 : 0) | ((v & 0x0F) == 0 ? 0x10 : 0);
        // Indexed by the result of a decrement: the subtract bit is always set, overflow only for
        // 0x7F (from 0x80), and half borrow when the low nibble is 0x0F.
        z80_dec_flags[v] = sz | 0x02 | (v == 0x7F ? 0x04 : 0) | ((v & 0x0F) == 0x0F ? 0x10 : 0);
    }
}

namespace {

// Index is A | C << 8 | H << 9 | N << 10; the entry is the new AF, with F's
// bits 5 and 3 taken from the result.
constexpr std::array<uint16_t, 2048> build_daa()
{
    std::array<uint16_t, 2048> t{};
    for (unsigned idx = 0; idx < 2048; ++idx) {
        const unsigned a = idx & 0xFF, c = (idx >> 8) & 1, h = (idx >> 9) & 1, n = (idx >> 10) & 1;
        // The carry only ever stays set or becomes set here; it is never cleared.
        unsigned corr = 0, carry = c;
        if (h || (a & 0x0F) > 9)
            corr |= 0x06;
        // Example with A=0x9A and N=0: the low nibble is over 9, so corr gets 0x06; A is over
        // 0x99, so corr gets 0x60 and carry is set; the result is (0x9A+0x66)&0xFF, which is 0,
        // and F comes to 0x55.
        if (c || a > 0x99) {
            corr |= 0x60;
            carry = 1;
        }
        const unsigned res = (n ? a - corr : a + corr) & 0xFF;
        // After a subtraction, the half flag survives only if H was set and the low nibble is
        // below 6; after an addition, it follows the low nibble being over 9.
        const unsigned half = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        unsigned f = (res & 0xA8) | (res == 0 ? 0x40 : 0) | (half << 4) | (n << 1) | carry;
        if ((std::popcount(res) & 1) == 0)
            f |= 0x04;
        t[idx] = static_cast<uint16_t>(res << 8 | f);
    }
    return t;
}

// A cost and the slot ranges [first, last] that have it.
struct cost_ranges {
    uint8_t cycles;
    std::initializer_list<std::pair<uint8_t, uint8_t>> ranges;
};

// Every slot not listed costs fill; a slot listed twice fails the build.
constexpr std::array<uint8_t, 256> build_cycles(uint8_t fill, std::initializer_list<cost_ranges> rows)
{
    std::array<uint8_t, 256> t{};
    // Tracks which slots some row has already claimed, apart from the fill.
    std::array<bool, 256> listed{};
    t.fill(fill);
    for (const auto& row : rows)
        for (auto [first, last] : row.ranges)
            for (unsigned s = first; s <= last; ++s) {
                // Throwing during constant evaluation stops the constexpr initialisers below from
                // compiling, so an overlap is caught at build time.
                if (listed[s])
                    throw "slot listed twice";
                listed[s] = true;
                t[s] = row.cycles;
            }
    return t;
}

// Counts how many slots hold the given cost; used only in the static_assert below.
constexpr unsigned count_of(const std::array<uint8_t, 256>& t, uint8_t cycles)
{
    unsigned n = 0;
    for (uint8_t c : t)
        n += c == cycles;
    return n;
}

// The 0xCB slot costs 0 here; its indexed work is timed by the DD CB / FD CB table.
constexpr auto xy_cycles = build_cycles(4, {
    {0, {{0xCB, 0xCB}}},
    {8, {{0xE9, 0xE9}}},
    {9, {{0x24, 0x26}, {0x2C, 0x2E}, {0x44, 0x45}, {0x4C, 0x4D}, {0x54, 0x55}, {0x5C, 0x5D}, {0x60, 0x65},
         {0x67, 0x6D}, {0x6F, 0x6F}, {0x7C, 0x7D}, {0x84, 0x85}, {0x8C, 0x8D}, {0x94, 0x95}, {0x9C, 0x9D},
         {0xA4, 0xA5}, {0xAC, 0xAD}, {0xB4, 0xB5}, {0xBC, 0xBD}}},
    {10, {{0x23, 0x23}, {0x2B, 0x2B}, {0xF9, 0xF9}}},
    {14, {{0x21, 0x21}, {0xE1, 0xE1}}},
    {15, {{0x09, 0x09}, {0x19, 0x19}, {0x29, 0x29}, {0x39, 0x39}, {0xE5, 0xE5}}},
    {19, {{0x36, 0x36}, {0x46, 0x46}, {0x4E, 0x4E}, {0x56, 0x56}, {0x5E, 0x5E}, {0x66, 0x66}, {0x6E, 0x6E},
          {0x70, 0x75}, {0x77, 0x77}, {0x7E, 0x7E}, {0x86, 0x86}, {0x8E, 0x8E}, {0x96, 0x96}, {0x9E, 0x9E},
          {0xA6, 0xA6}, {0xAE, 0xAE}, {0xB6, 0xB6}, {0xBE, 0xBE}}},
    {20, {{0x22, 0x22}, {0x2A, 0x2A}}},
    {23, {{0x34, 0x35}, {0xE3, 0xE3}}},
});
// Checks that the slots left at the fill value number exactly 170, so a range added or dropped by
// mistake fails the build.
static_assert(count_of(xy_cycles, 4) == 170, "the DD/FD slots without an index instruction");

// Undocumented ED slots are not listed and fall to the fill cost of 8.
constexpr auto ed_cycles = build_cycles(8, {
    {9, {{0x47, 0x47}, {0x4F, 0x4F}, {0x57, 0x57}, {0x5F, 0x5F}}},
    {12, {{0x40, 0x41}, {0x48, 0x49}, {0x50, 0x51}, {0x58, 0x59}, {0x60, 0x61}, {0x68, 0x69}, {0x70, 0x71},
          {0x78, 0x79}}},
    {15, {{0x42, 0x42}, {0x4A, 0x4A}, {0x52, 0x52}, {0x5A, 0x5A}, {0x62, 0x62}, {0x6A, 0x6A}, {0x72, 0x72},
          {0x7A, 0x7A}}},
    {16, {{0xA0, 0xA3}, {0xA8, 0xAB}, {0xB0, 0xB3}, {0xB8, 0xBB}}},
    {18, {{0x67, 0x67}, {0x6F, 0x6F}}},
    {20, {{0x43, 0x43}, {0x4B, 0x4B}, {0x53, 0x53}, {0x5B, 0x5B}, {0x63, 0x63}, {0x6B, 0x6B}, {0x73, 0x73},
          {0x7B, 0x7B}}},
});

// CB: 8 on a register, 15 on (HL), 12 for BIT n,(HL).
constexpr auto cb_cycles = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned s = 0; s < 256; ++s)
        t[s] = (s & 7) != 6 ? 8 : ((s >> 6) == 1 ? 12 : 15);
    return t;
}();

// DD CB / FD CB: 20 for BIT, 23 for everything else.
constexpr auto xycb_cycles = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned s = 0; s < 256; ++s)
        t[s] = (s >> 6) == 1 ? 20 : 23;
    return t;
}();

} // namespace

extern const std::array<uint16_t, 2048> z80_daa_lookup = build_daa();
extern const std::array<uint8_t, 256> z80_cb_cycles = cb_cycles;
extern const std::array<uint8_t, 256> z80_xycb_cycles = xycb_cycles;
extern const std::array<uint8_t, 256> z80_xy_cycles = xy_cycles;
extern const std::array<uint8_t, 256> z80_ed_cycles = ed_cycles;

// Main table: conditional forms hold their shorter time, RET 4 and CALL 10
// (their handlers add the rest), the prefixes 0.
extern const std::array<uint8_t, 256> z80_op_cycles = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,           // 00
    8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,          // 10
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,         // 20
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,      // 30
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 40
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 50
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 60
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,             // 70
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 80
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 90
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // A0
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // B0
    5, 10, 10, 10, 10, 11, 7, 11, 5, 4, 10, 0, 10, 10, 7, 11,   // C0
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,   // D0
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,    // E0
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,     // F0
};
