// The DD CB / FD CB table, shared by both prefixes: the dispatch has already
// put IX+d or IY+d into z80_effective_address.  Shifts, RES and SET also copy
// their result into the register that the low three bits name (none for 6);
// every slot of a BIT row tests the indexed byte.
#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

namespace {
using namespace z80_detail;

template <unsigned OP> Z80_INLINE void xycb_op()
{
    constexpr unsigned g = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    if constexpr (g == 1 && z != 6 && z != 7) {
        z80_xycb_table[OP | 6](); // BIT rows forward to their (IX+d) slot
    } else {
        const uint32_t a = z80_effective_address & 0xFFFF;
        const uint8_t v = read8(a);
        if constexpr (g == 1) {
            bit_test<y>(v);
        } else {
            uint8_t res;
            if constexpr (g == 0)
                res = shift<y>(v);
            else if constexpr (g == 2)
                res = static_cast<uint8_t>(v & ~(1u << y));
            else
                res = static_cast<uint8_t>(v | (1u << y));
            if constexpr (z != 6)
                reg8<z>() = res;
            write8(a, res);
        }
    }
}
} // namespace

#define Z80_DEFINE(x) \
    void z80_xycb_##x() { xycb_op<0x##x>(); }
Z80_HEX_TABLE(Z80_DEFINE)
#undef Z80_DEFINE

#define Z80_ENTRY(x) z80_xycb_##x,
extern const std::array<z80_handler, 256> z80_xycb_table = {Z80_HEX_TABLE(Z80_ENTRY)};
#undef Z80_ENTRY
