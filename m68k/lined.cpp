// Line D: ADD, ADDA and ADDX.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_lined;
// ADDA adds to all 32 bits of An, with a word source sign-extended and no flags. ADDX adds X as
// well.
const m68k::family m68k_family_lined = m68k::family_of<
    defs<arithmetic, R::add_to_dn, R::add_to_mem>,
    defs<address_arithmetic, R::adda_w, R::adda_l>,
    defs<extended, R::addx>
    >("line D");
