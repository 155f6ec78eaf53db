// Line 2: MOVE.L and MOVEA.L.
#include "m68k/line0_2_move.h"

extern const m68k::family m68k_family_line2;
const m68k::family m68k_family_line2 = m68k::family_of<m68k::defs<m68k::lines0_2::move, 318, 425>>("line 2");
