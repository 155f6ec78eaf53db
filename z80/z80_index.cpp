// The DD and FD tables: one template over the index register.  Slots that
// form no index instruction step back over their byte, so the prefix costs 4
// cycles on its own and the byte runs next as an unprefixed instruction.
#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

namespace {
using namespace z80_detail;

using index_register = uint32_t z80_state_t::*;

// Register r of the encoding with H and L read as the index register's halves.
template <index_register XY, unsigned R> Z80_INLINE uint8_t& half_or_reg()
{
    // Only R 4 and 5 are redirected to the index register's halves; R=6 is rejected by reg8.
    if constexpr (R == 4)
        return hi(S.*XY);
    else if constexpr (R == 5)
        return lo(S.*XY);
    else
        return reg8<R>();
}

// Fetches d and forms IX+d, leaving it in z80_effective_address.
template <index_register XY> Z80_INLINE uint32_t indexed_address()
{
    // d is signed and the sum wraps: IX=0005 with d=FE gives 0003, and IX=FFFF with d=01 gives
    // 0000.
    const int8_t d = static_cast<int8_t>(fetch_byte());
    const uint32_t a = (S.*XY + d) & 0xFFFF;
    z80_effective_address = a;
    return a;
}

template <index_register XY, unsigned OP> Z80_INLINE void index_op()
{
    constexpr unsigned x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1;
    uint32_t& xy = S.*XY;
    // Matches 0x09, 0x19, 0x29 and 0x39, ADD IX,rr, where 0x29 adds the index register to itself
    // through pair<2, XY>.
    if constexpr ((OP & 0xCF) == 0x09) {
        add16(xy, pair<p, XY>());
    } else if constexpr (OP == 0x21) {
        xy = fetch_word();
    } else if constexpr (OP == 0x22) {
        const uint32_t nn = fetch_word();
        z80_effective_address = nn;
        write16(nn, xy);
    } else if constexpr (OP == 0x2A) {
        const uint32_t nn = fetch_word();
        z80_effective_address = nn;
        xy = read16(nn);
    } else if constexpr (OP == 0x23) {
        xy = (xy + 1) & 0xFFFF;
    } else if constexpr (OP == 0x2B) {
        xy = (xy - 1) & 0xFFFF;
    } else if constexpr (OP == 0x24 || OP == 0x2C) {
        half_or_reg<XY, y>() = inc8(half_or_reg<XY, y>());
    } else if constexpr (OP == 0x25 || OP == 0x2D) {
        half_or_reg<XY, y>() = dec8(half_or_reg<XY, y>());
    } else if constexpr (OP == 0x26 || OP == 0x2E) {
        half_or_reg<XY, y>() = fetch_byte();
    } else if constexpr (OP == 0x34) {
        const uint32_t a = indexed_address<XY>();
        write8(a, inc8(read8(a)));
    } else if constexpr (OP == 0x35) {
        const uint32_t a = indexed_address<XY>();
        write8(a, dec8(read8(a)));
    } else if constexpr (OP == 0x36) {
        // The displacement precedes n in the instruction stream, so it is fetched first.
        const uint32_t a = indexed_address<XY>();
        const uint8_t n = fetch_byte();
        write8(a, n);
    } else if constexpr (x == 1 && OP != 0x76 && z == 6) {
        reg8<y>() = read8(indexed_address<XY>());
    } else if constexpr (x == 1 && OP != 0x76 && y == 6) {
        write8(indexed_address<XY>(), reg8<z>());
    } else if constexpr (x == 1 && (y == 4 || y == 5 || z == 4 || z == 5)) {
        if constexpr (y != z)
            half_or_reg<XY, y>() = half_or_reg<XY, z>();
    } else if constexpr (x == 2 && z == 6) {
        alu<y>(read8(indexed_address<XY>()));
    } else if constexpr (x == 2 && (z == 4 || z == 5)) {
        alu<y>(half_or_reg<XY, z>());
    } else if constexpr (OP == 0xCB) {
        // In DD CB d op the displacement comes before the final opcode. IX+d is left in
        // z80_effective_address, and the handler is called with no argument.
        indexed_address<XY>();
        const uint8_t op = fetch_byte();
        z80_cycles_left -= z80_xycb_cycles[op];
        z80_xycb_table[op]();
    } else if constexpr (OP == 0xE1) {
        xy = pop();
    } else if constexpr (OP == 0xE3) {
        // The old stack word is read before it is overwritten.
        const uint32_t v = read16(S.sp);
        write16(S.sp, xy);
        xy = v;
    } else if constexpr (OP == 0xE5) {
        push(xy);
    } else if constexpr (OP == 0xE9) {
        S.pc = xy;
    } else if constexpr (OP == 0xF9) {
        S.sp = xy;
    } else {
        // This includes loads that name neither H nor L, such as DD 78, whose 78 then runs as LD
        // A,B.
        S.pc = (S.pc - 1) & 0xFFFF;
    }
}
} // namespace

// Each slot yields a DD and an FD handler that differ only in the register member they pass.
#define Z80_DEFINE(x) \
    void z80_dd_##x() { index_op<&z80_state_t::ix, 0x##x>(); } \
    void z80_fd_##x() { index_op<&z80_state_t::iy, 0x##x>(); }
Z80_HEX_TABLE(Z80_DEFINE)
#undef Z80_DEFINE

#define Z80_ENTRY(x) z80_dd_##x,
extern const std::array<z80_handler, 256> z80_dd_table = {Z80_HEX_TABLE(Z80_ENTRY)};
#undef Z80_ENTRY
// The FD table lists its handlers in the same slot order as the DD table.
#define Z80_ENTRY(x) z80_fd_##x,
extern const std::array<z80_handler, 256> z80_fd_table = {Z80_HEX_TABLE(Z80_ENTRY)};
#undef Z80_ENTRY
