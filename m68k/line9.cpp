// Line 9: SUB, SUBA and SUBX.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line9;
// SUB serves both directions through one body. SUBA changes all 32 bits of An with no flags, and
// SUBX also subtracts X.
const m68k::family m68k_family_line9 = m68k::family_of<
    defs<arithmetic, R::sub_to_dn, R::sub_to_mem>,
    defs<address_arithmetic, R::suba_w, R::suba_l>,
    defs<extended, R::subx>
    >("line 9");
