// Line D: ADD, ADDA and ADDX.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;

} // namespace

extern const m68k::family m68k_family_lined;
const m68k::family m68k_family_lined = m68k::family_of<
    defs<arithmetic, 1397, 1453>,          // ADD <ea>,Dn and Dn,<ea>
    defs<address_arithmetic, 1454, 1477>,  // ADDA.W, ADDA.L
    defs<extended, 1478, 1483>             // ADDX
    >("line D");
