// MOVE.B, MOVE.L and MOVEA.L (lines 1 and 2): the source is read and its
// register stepped before the destination is formed; the destination is
// never read. MOVEA.L writes no flag, so only its plain instance exists.
#pragma once

#include "m68k/handler.h"

namespace m68k::lines0_2 {

struct move {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t v = I::src(p).read();
        I::dst(p).write(v);
        m68k::next<I>();
        if constexpr (Flags)
            m68k::flags_logic<I::size>(v);
    }
};

} // namespace m68k::lines0_2
