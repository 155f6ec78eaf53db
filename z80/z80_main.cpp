// The main opcode table: z80_op_00 to z80_op_ff, each the main_op body of its
// slot.  Slots 0x76, 0xD3 and 0xFB hold HALT, OUT (n),A and EI under their
// own names.
#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

#define Z80_DEFINE(x) \
    void z80_op_##x() { z80_detail::main_op<0x##x>(z80_cycles_left, z80_state.pc); }
Z80_HEX_TABLE(Z80_DEFINE)
#undef Z80_DEFINE

#define Z80_ENTRY(x) z80_op_##x,
extern constinit const std::array<z80_handler, 256> z80_op_table = [] {
    std::array<z80_handler, 256> t = {Z80_HEX_TABLE(Z80_ENTRY)};
    t[0x76] = z80_op_halt;
    t[0xD3] = z80_op_out_n_a;
    t[0xFB] = z80_op_ei;
    return t;
}();
#undef Z80_ENTRY
