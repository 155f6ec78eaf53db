// Line B: CMP, CMPA, CMPM and EOR.
#include "m68k/line6_f_common.h"

namespace {

using namespace m68k::line6_f;
using m68k::defs;

} // namespace

extern const m68k::family m68k_family_lineb;
const m68k::family m68k_family_lineb = m68k::family_of<
    defs<arithmetic, 1229, 1264>,          // CMP <ea>,Dn
    defs<address_arithmetic, 1265, 1276>,  // CMPA.W
    defs<logic, 1277, 1300>,               // EOR Dn,<ea>
    defs<arithmetic, 1301, 1303>,          // CMPM (Ay)+,(Ax)+
    defs<address_arithmetic, 1304, 1315>   // CMPA.L
    >("line B");
