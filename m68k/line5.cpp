// Line 5: ADDQ and SUBQ, Scc and DBcc.
#include "m68k/handler.h"

namespace {

constexpr uint32_t MN_SUB = 7, MN_SUBA = 8, MN_SF = 59, MN_DBF = 61;

// ADDQ and SUBQ with q = 1-7 from the opcode or the implied 8. On Dn and
// memory: one read-modify-write with the flags of ADD and SUB.
struct quick {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr bool subtract = I::def.mnemonic == MN_SUB;
        const uint32_t q = I::src(p).read();
        const auto o = I::dst(p);
        const uint32_t d = o.read();
        const uint32_t r = subtract ? d - q : d + q;
        o.write(r);
        if constexpr (Flags) {
            if constexpr (subtract)
                m68k::flags_sub<I::size>(q, d, r);
            else
                m68k::flags_add<I::size>(q, d, r);
        }
        m68k::next<I>();
    }
};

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

// One range per group of definitions whose handler shape is the same.
template <int First> using quick_group = m68k::defs<quick, First, First + 23>;
template <int First> using quick_a_group = m68k::defs<quick_a, First, First + 1>;

} // namespace

extern const m68k::family m68k_family_line5;
const m68k::family m68k_family_line5 = m68k::family_of<
    quick_group<783>, quick_a_group<807>, quick_group<809>, quick_a_group<833>,  // q = 1-7
    quick_group<835>, quick_a_group<859>, quick_group<861>, quick_a_group<885>,  // q = 8
    m68k::defs<scc, 887, 1014>, m68k::defs<dbcc, 1015, 1030>>("line 5");
