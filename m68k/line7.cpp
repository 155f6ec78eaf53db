// Line 7: MOVEQ, the data byte of the opcode sign-extended into Dn.
#include "m68k/handler.h"

namespace {

struct moveq {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t v = I::src(p).read();
        I::dst(p).write(v);
        if constexpr (Flags)
            m68k::flags_logic<I::size>(v);
        m68k::next<I>();
    }
};

} // namespace

extern const m68k::family m68k_family_line7;
const m68k::family m68k_family_line7 = m68k::family_of<m68k::defs<moveq, 1063>>("line 7");
