// Handler bodies that serve more than one opcode line: the moves (MOVE.B,
// MOVE.W, MOVE.L, MOVEA and MOVEQ), and the logic and arithmetic on a
// destination read and written through one operand (the immediate forms of
// line 0, ADDQ and SUBQ, and the register forms of lines 8-D).
#pragma once

#include "m68k/handler.h"

namespace m68k::ops {

// d OP s for the three logical operations, the CCR and SR forms included.
template <uint32_t Mnemonic> constexpr uint32_t logic_op(uint32_t d, uint32_t s)
{
    if constexpr (Mnemonic == MN_OR || Mnemonic == MN_ORI_SR)
        return d | s;
    else if constexpr (Mnemonic == MN_AND || Mnemonic == MN_ANDI_SR)
        return d & s;
    else
        return d ^ s;
}

// The source is read (and its register stepped) before the destination is
// formed; the destination is never read. Flags: N and Z from the value
// moved, V and C cleared. An address register takes the value
// sign-extended to all 32 bits (MOVEA.W; with (An)+ or -(An) on the same
// register the loaded value replaces the stepped one); MOVEQ's data comes
// sign-extended from the decoder.
struct move {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        uint32_t v = I::src(p).read();
        if constexpr (I::dtype == addr_reg)
            v = sext<I::size>(v);
        I::dst(p).write(v);
        if constexpr (Flags)
            flags_logic<I::size>(v);
        next<I>();
    }
};

// OR, AND, EOR and their immediates to Dn or memory: the destination is
// read and written through one operand, so its address is formed and
// (An)+/-(An) stepped once; the result at the size is merged into Dn or
// written back.
struct logic {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t s = I::src(p).read();
        const auto dst = I::dst(p);
        const uint32_t r = logic_op<I::def.mnemonic>(dst.read(), s);
        dst.write(r);
        if constexpr (Flags)
            flags_logic<I::size>(r);
        next<I>();
    }
};

// ADD and SUB, both directions, with their immediate and quick forms; CMP
// <ea>,Dn, CMPI and CMPM read their destination (stepping (An)+ and -(An))
// but write nothing, and leave X alone.
struct arithmetic {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        static_assert(mn == MN_ADD || mn == MN_SUB || mn == MN_CMP);
        const uint32_t s = I::src(p).read();
        const auto dst = I::dst(p);
        const uint32_t d = dst.read();
        const uint32_t r = mn == MN_ADD ? d + s : d - s;
        if constexpr (mn != MN_CMP)
            dst.write(r);
        if constexpr (Flags) {
            if constexpr (mn == MN_ADD)
                flags_add<I::size>(s, d, r);
            else if constexpr (mn == MN_SUB)
                flags_sub<I::size>(s, d, r);
            else
                flags_cmp<I::size>(s, d, r);
        }
        next<I>();
    }
};

} // namespace m68k::ops
