// Line 3: MOVE.W and MOVEA.W. The source is read (and its register stepped)
// before the destination is formed; the destination is never read.
#include "m68k/handler.h"

namespace {

// MOVE.W: N and Z from the word moved, V and C cleared, after the write.
struct move_w {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t v = I::src(p).read();
        I::dst(p).write(v);
        if constexpr (Flags)
            m68k::flags_logic<I::size>(v);
        m68k::next<I>();
    }
};

// MOVEA.W: the word sign-extended into all of An; with (An)+ or -(An) on
// the same register the loaded value replaces the stepped one.
struct movea_w {
    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t v = m68k::sext<SIZE_WORD>(I::src(p).read());
        I::dst(p).write(v);
        m68k::next<I>();
    }
};

} // namespace

extern const m68k::family m68k_family_line3;
const m68k::family m68k_family_line3 =
    m68k::family_of<m68k::defs<move_w, 426, 521>, m68k::defs<movea_w, 522, 533>>("line 3");
