// Line 3: MOVE.W and MOVEA.W (the word sign-extended into all of An).
#include "m68k/shared_ops.h"

extern const m68k::family m68k_family_line3;
const m68k::family m68k_family_line3 =
    m68k::family_of<m68k::defs<m68k::ops::move, cpu68k_range::move_w, cpu68k_range::movea_w>>("line 3");
