// Line 7: MOVEQ, the data byte of the opcode sign-extended into Dn.
#include "m68k/shared_ops.h"

extern const m68k::family m68k_family_line7;
const m68k::family m68k_family_line7 =
    m68k::family_of<m68k::defs<m68k::ops::move, cpu68k_range::moveq>>("line 7");
