// The CB table: rotates and shifts (SLL included), BIT, RES and SET on B, C,
// D, E, H, L, (HL) and A.
#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

namespace {
using namespace z80_detail;

template <unsigned OP> Z80_INLINE void cb_op()
{
    constexpr unsigned g = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    if constexpr (z == 6) {
        const uint32_t a = S.hl;
        const uint8_t v = read8(a);
        if constexpr (g == 0)
            write8(a, shift<y>(v));
        else if constexpr (g == 1)
            bit_test<y>(v);
        else if constexpr (g == 2)
            write8(a, static_cast<uint8_t>(v & ~(1u << y)));
        else
            write8(a, static_cast<uint8_t>(v | (1u << y)));
    } else {
        uint8_t& r = reg8<z>();
        if constexpr (g == 0)
            r = shift<y>(r);
        else if constexpr (g == 1)
            bit_test<y>(r);
        else if constexpr (g == 2)
            r = static_cast<uint8_t>(r & ~(1u << y));
        else
            r = static_cast<uint8_t>(r | (1u << y));
    }
}
} // namespace

#define Z80_DEFINE(x) \
    void z80_cb_##x() { cb_op<0x##x>(); }
Z80_HEX_TABLE(Z80_DEFINE)
#undef Z80_DEFINE

#define Z80_ENTRY(x) z80_cb_##x,
extern const std::array<z80_handler, 256> z80_cb_table = {Z80_HEX_TABLE(Z80_ENTRY)};
#undef Z80_ENTRY
