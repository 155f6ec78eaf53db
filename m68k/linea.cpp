// Lines A and F: the two emulator traps. Each stacks the address of its own
// opcode, so a trap routine that returns without changing it runs the same
// opcode again.
#include "m68k/handler.h"

namespace {

template <uint32_t Vector> struct line_trap {
    template <class I, bool> static void run(const ipc*) { reg68k_exception(Vector, reg68k_live_pc); }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line_traps;
const m68k::family m68k_family_line_traps = m68k::family_of<
    defs<line_trap<10>, R::line_a>,
    defs<line_trap<11>, R::line_f>
    >("lines A and F");
