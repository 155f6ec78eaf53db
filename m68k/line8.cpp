// Line 8: OR, DIVU, DIVS and SBCD.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;

constexpr uint32_t VECTOR_ZERO_DIVIDE = 5;

// DIVU and DIVS: 32 bits of Dn by a 16-bit source. A quotient that fits in
// 16 bits is stored with the remainder in the high word; one that does not
// leaves Dn alone and sets V. A zero divisor raises the zero-divide trap
// with the next instruction's address and changes nothing else.
struct divide {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t s = I::src(p).read();
        if (s == 0) {
            reg68k_exception(VECTOR_ZERO_DIVIDE, reg68k_live_pc + 2 * I::length);
            return;
        }
        uint32_t& dn = I::dst(p).reg();
        uint32_t quotient, remainder;
        bool overflow;
        if constexpr (I::def.mnemonic == MN_DIVU) {
            const uint32_t q = dn / s;
            overflow = q > 0xFFFF;
            quotient = q;
            remainder = dn % s;
        } else {
            // In 64 bits, so that 0x80000000 / -1 is an ordinary overflow.
            const int64_t dividend = int32_t(dn), divisor = int16_t(s);
            const int64_t q = dividend / divisor;
            overflow = q < -32768 || q > 32767;
            quotient = uint32_t(q);
            remainder = uint32_t(dividend % divisor);
        }
        if (overflow) {
            if constexpr (Flags)
                reg68k_live_sr = (reg68k_live_sr & ~(SR_N | SR_V | SR_C)) | SR_N | SR_V;
        } else {
            dn = remainder << 16 | (quotient & 0xFFFF);
            if constexpr (Flags)
                m68k::flags_logic<SIZE_WORD>(quotient);
        }
        m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line8;
const m68k::family m68k_family_line8 = m68k::family_of<
    defs<logic, R::or_to_dn, R::or_to_mem>,
    defs<divide, R::divu, R::divs>,
    defs<decimal, R::sbcd>
    >("line 8");
