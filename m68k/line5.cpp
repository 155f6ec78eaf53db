// Line 5: ADDQ and SUBQ, Scc and DBcc.
#include "m68k/shared_ops.h"

namespace {

// ADDQ and SUBQ with q = 1-7 from the opcode or the implied 8. On Dn and
// memory: one read-modify-write with the flags of ADD and SUB, the body of
// ADD and SUB themselves.
using m68k::ops::arithmetic;

// ADDQ and SUBQ to An: all 32 bits whatever the size, no flag.
struct quick_a {
    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t q = I::src(p).read();
        uint32_t& an = I::dst(p).reg();
        an = I::def.mnemonic == MN_SUBA ? an - q : an + q;
        m68k::next<I>();
    }
};

// Scc and SF: a byte of ones or zeros; the destination is never read.
struct scc {
    template <class I, bool> static void run(const ipc* p)
    {
        const bool holds = I::def.mnemonic != MN_SF && m68k::condition<I::condition>();
        I::src(p).write(holds ? 0xFF : 0x00);
        m68k::next<I>();
    }
};

// DBcc and DBF: fall through when the condition holds, else count the low
// word of Dn down and branch to the target in `src` until it wraps to -1.
struct dbcc {
    template <class I, bool> static void run(const ipc* p)
    {
        if (I::def.mnemonic != MN_DBF && m68k::condition<I::condition>()) {
            m68k::next<I>();
            return;
        }
        uint32_t& d = I::dst(p).reg();
        const uint32_t count = (d - 1) & 0xFFFF;
        m68k::merge<SIZE_WORD>(d, count);
        if (count != 0xFFFF)
            reg68k_live_pc = p->src;
        else
            m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line5;
const m68k::family m68k_family_line5 = m68k::family_of<
    defs<arithmetic, R::addq>, defs<quick_a, R::addq_a>, defs<arithmetic, R::subq>, defs<quick_a, R::subq_a>,
    defs<arithmetic, R::addq_8>, defs<quick_a, R::addq_a_8>, defs<arithmetic, R::subq_8>, defs<quick_a, R::subq_a_8>,
    defs<scc, R::scc, R::sf>,
    defs<dbcc, R::dbcc, R::dbf>
    >("line 5");
