// Line 9: SUB, SUBA and SUBX.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;

} // namespace

extern const m68k::family m68k_family_line9;
const m68k::family m68k_family_line9 = m68k::family_of<
    defs<arithmetic, 1142, 1198>,          // SUB <ea>,Dn and Dn,<ea>
    defs<address_arithmetic, 1199, 1222>,  // SUBA.W, SUBA.L
    defs<extended, 1223, 1228>             // SUBX
    >("line 9");
