// Line 1: MOVE.B, including the byte move from an address register.
#include "m68k/shared_ops.h"

extern const m68k::family m68k_family_line1;
const m68k::family m68k_family_line1 =
    m68k::family_of<m68k::defs<m68k::ops::move, cpu68k_range::move_b>>("line 1");
