// Line C: AND, MULU, MULS, ABCD and EXG.
#include <utility>

#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;

// MULU and MULS: the low words of the source and of Dn give a 32-bit
// product in the whole of Dn; it cannot overflow.
struct multiply {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t s = I::src(p).read();
        uint32_t& dn = I::dst(p).reg();
        const uint32_t product = I::def.mnemonic == MN_MULU
                                     ? s * (dn & 0xFFFF)
                                     : uint32_t(int32_t(int16_t(s)) * int32_t(int16_t(dn)));
        dn = product;
        if constexpr (Flags)
            m68k::flags_logic<SIZE_LONG>(product);
        m68k::next<I>();
    }
};

// EXG: Dx,Dy, Ax,Ay or Dx,Ay, all 32 bits; A7 is the active stack pointer.
struct exchange {
    template <class I, bool> static void run(const ipc* p)
    {
        std::swap(I::src(p).reg(), I::dst(p).reg());
        m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_linec;
const m68k::family m68k_family_linec = m68k::family_of<
    defs<logic, R::and_to_dn, R::and_to_mem>,
    defs<multiply, R::mulu, R::muls>,
    defs<decimal, R::abcd>,
    defs<exchange, R::exg>
    >("line C");
