// Line B: CMP, CMPA, CMPM and EOR.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_lineb;
// CMP and CMPM share the SUB body but write nothing back. CMPA compares the whole An, with a word
// source sign-extended.
const m68k::family m68k_family_lineb = m68k::family_of<
    defs<arithmetic, R::cmp>,
    defs<address_arithmetic, R::cmpa_w>,
    defs<logic, R::eor>,
    defs<arithmetic, R::cmpm>,
    defs<address_arithmetic, R::cmpa_l>
    >("line B");
