// Handler templates shared by opcode lines 8-D: the logical operations (OR,
// AND, EOR), the additions and subtractions in their three shapes (to a data
// register or memory, to a whole address register, and with the extend bit),
// the compares and the packed-decimal ABCD and SBCD. Each body serves every
// size and operand type of its definitions; the logic and the plain
// arithmetic bodies are the ones line 0's immediates use too.
#pragma once

#include "m68k/bcd.h"
#include "m68k/handler.h"
#include "m68k/shared_ops.h"

namespace m68k::line6_f {

// OR, AND, EOR; ADD, SUB and CMP.
using ops::arithmetic;
using ops::logic;

// ADDA, SUBA and CMPA: a word source is sign-extended and the whole address
// register, taken after the source (and its step), is the other operand.
struct address_arithmetic {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const uint32_t s = sext<I::size>(I::src(p).read());
        uint32_t& a = I::dst(p).reg();
        if constexpr (mn == MN_ADDA) {
            a += s;
        } else if constexpr (mn == MN_SUBA) {
            a -= s;
        } else if constexpr (Flags) {
            const uint32_t d = a;
            flags_cmp<SIZE_LONG>(s, d, d - s);
        }
        next<I>();
    }
};

// ADDX and SUBX, Dy,Dx and -(Ay),-(Ax): the source is read before the
// destination register is lowered.
struct extended {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const uint32_t s = I::src(p).read();
        const auto dst = I::dst(p);
        const uint32_t d = dst.read();
        const uint32_t r = mn == MN_ADDX ? d + s + extend_bit() : d - s - extend_bit();
        dst.write(r);
        if constexpr (Flags) {
            if constexpr (mn == MN_ADDX)
                flags_addx<I::size>(s, d, r);
            else
                flags_subx<I::size>(s, d, r);
        }
        next<I>();
    }
};

// ABCD and SBCD, Dy,Dx and -(Ay),-(Ax): one byte of packed decimal with X
// as carry or borrow; N and V are never touched.
struct decimal {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t s = I::src(p).read();
        const auto dst = I::dst(p);
        const uint32_t d = dst.read();
        const bcd_result r = I::def.mnemonic == MN_ABCD ? bcd_add(d, s, extend_bit()) : bcd_sub(d, s, extend_bit());
        if constexpr (Flags)
            flags_bcd(r);
        dst.write(r.value);
        next<I>();
    }
};

} // namespace m68k::line6_f
