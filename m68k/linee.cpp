// Line E: ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR on a data register
// (by #1-8 or by a count register modulo 64) and on a memory word (by 1).
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;

struct shift_result {
    uint32_t r;
    uint32_t cc; // C, V and X in their SR places; X only where it changes
    bool x_changes;
};

// One shift of the n-bit value d (the bits above n clear) by c places,
// c from 0 to 63.
template <uint32_t Mn, uint32_t Size> shift_result shift(uint32_t d, uint32_t c)
{
    constexpr uint32_t n = 8 * m68k::size_bytes<Size>;
    constexpr uint32_t mask = m68k::size_mask<Size>;
    const auto bit = [](uint64_t v, uint32_t k) { return uint32_t(v >> k) & 1; };
    const auto carry = [](uint32_t b) { return b ? SR_X | SR_C : 0; };

    if constexpr (Mn == MN_ROXL || Mn == MN_ROXR) {
        // X above d: an (n + 1)-bit rotation, left by k places.
        const uint32_t x = m68k::extend_bit();
        const uint32_t right = c % (n + 1);
        const uint32_t k = Mn == MN_ROXL ? right : (n + 1 - right) % (n + 1);
        const uint64_t q = uint64_t(x) << n | d;
        const uint64_t wide_mask = (uint64_t(1) << (n + 1)) - 1;
        const uint64_t rotated = k == 0 ? q : ((q << k) | (q >> (n + 1 - k))) & wide_mask;
        return {uint32_t(rotated) & mask, carry(bit(rotated, n)), true};
    } else if constexpr (Mn == MN_ROL || Mn == MN_ROR) {
        if (c == 0)
            return {d, 0, false};
        const uint32_t right = c % n;
        const uint32_t k = Mn == MN_ROL ? right : (n - right) % n;
        const uint32_t r = k == 0 ? d : ((d << k) | (d >> (n - k))) & mask;
        return {r, bit(r, Mn == MN_ROL ? 0 : n - 1) ? SR_C : 0, false};
    } else {
        if (c == 0)
            return {d, 0, false};
        if constexpr (Mn == MN_ASL || Mn == MN_LSL) {
            const uint32_t r = c < n ? (d << c) & mask : 0;
            const uint32_t out = c <= n ? bit(d, n - c) : 0;
            uint32_t v = 0;
            if constexpr (Mn == MN_ASL) {
                // Set when the sign changes at any step: the top c + 1 bits
                // of d are not all equal (all n bits once c reaches n).
                if (c < n) {
                    const uint32_t top = d >> (n - 1 - c), ones = (2u << c) - 1;
                    v = top != 0 && top != ones ? SR_V : 0;
                } else {
                    v = d != 0 ? SR_V : 0;
                }
            }
            return {r, carry(out) | v, true};
        } else if constexpr (Mn == MN_ASR) {
            const uint32_t sign = bit(d, n - 1);
            if (c >= n)
                return {sign ? mask : 0, carry(sign), true};
            const uint32_t r = uint32_t(int32_t(m68k::sext<Size>(d)) >> c) & mask;
            return {r, carry(bit(d, c - 1)), true};
        } else {
            static_assert(Mn == MN_LSR);
            const uint32_t r = c < n ? d >> c : 0;
            return {r, carry(c <= n ? bit(d, c - 1) : 0), true};
        }
    }
}

// The register forms take the count from the opcode field, the implied 8
// or a data register; the memory forms shift one word by the implied 1.
// ROXL and ROXR read X in both variants. N and Z come from the result.
struct shift_rotate {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        uint32_t c = I::src(p).read();
        if constexpr (I::stype == data_reg)
            c &= 63;
        const auto dst = I::dst(p);
        const shift_result s = shift<mn, I::size>(dst.read(), c);
        dst.write(s.r);
        if constexpr (Flags) {
            const uint32_t nz = (s.r & m68k::size_msb<I::size> ? SR_N : 0) | (s.r == 0 ? SR_Z : 0);
            if (s.x_changes)
                m68k::set_xnzvc(s.cc | nz);
            else
                m68k::set_nzvc((s.cc & ~SR_X) | nz);
        }
        m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_linee;
const m68k::family m68k_family_linee =
    m68k::family_of<defs<shift_rotate, R::shift_reg_right, R::shift_mem_left>>("line E");
