// Line 2: MOVE.L and MOVEA.L. MOVEA.L writes no flag, so only its plain
// instance exists.
#include "m68k/shared_ops.h"

extern const m68k::family m68k_family_line2;
const m68k::family m68k_family_line2 =
    m68k::family_of<m68k::defs<m68k::ops::move, cpu68k_range::move_l, cpu68k_range::movea_l>>("line 2");
