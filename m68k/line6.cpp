// Line 6: Bcc, BRA and BSR. The decoder has already turned the displacement
// into the absolute target in `src`, so a branch is one condition test and
// one store of the PC.
#include "m68k/handler.h"

namespace {

struct branch {
    template <class I, bool> static void run(const ipc* p)
    {
        if (m68k::condition<I::condition>())
            reg68k_live_pc = p->src;
        else
            m68k::next<I>();
    }
};

// The return address is the next instruction; A7 is lowered before the
// store, as -(A7) does.
struct branch_to_subroutine {
    template <class I, bool> static void run(const ipc* p)
    {
        m68k::push_long(reg68k_live_pc + 2 * I::length);
        reg68k_live_pc = p->src;
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line6;
const m68k::family m68k_family_line6 = m68k::family_of<
    defs<branch, R::bcc_w>,
    defs<branch_to_subroutine, R::bsr_w>,
    defs<branch, R::bcc_b>,
    defs<branch_to_subroutine, R::bsr_b>
    >("line 6");
