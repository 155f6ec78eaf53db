// Handler templates shared by opcode lines 8-D: the logical operations (OR,
// AND, EOR), the additions and subtractions in their three shapes (to a data
// register or memory, to a whole address register, and with the extend bit)
// the compares and the packed-decimal ABCD and SBCD. Each body serves every size and operand type of its
// definitions; the operation is a small policy type.
#pragma once

#include "m68k/bcd.h"
#include "m68k/handler.h"

namespace m68k::line6_f {

// Mnemonic numbers of the definitions served by lines 6-F.
constexpr uint32_t MN_OR = 1, MN_AND = 3, MN_EOR = 5, MN_SUB = 7, MN_SUBA = 8, MN_SUBX = 9;
constexpr uint32_t MN_ADD = 10, MN_ADDA = 11, MN_ADDX = 12, MN_MULU = 13, MN_MULS = 14;
constexpr uint32_t MN_CMP = 15, MN_CMPA = 16, MN_ABCD = 35, MN_SBCD = 36, MN_EXG = 42;
constexpr uint32_t MN_DIVU = 64, MN_DIVS = 65;
constexpr uint32_t MN_ASR = 66, MN_LSR = 67, MN_ROXR = 68, MN_ROR = 69;
constexpr uint32_t MN_ASL = 70, MN_LSL = 71, MN_ROXL = 72, MN_ROL = 73;

// OR, AND, EOR: <ea>,Dn and Dn,<ea>. The destination is read and written
// through one operand, so its address is formed and (An)+/-(An) stepped
// once; the result at the size is merged into Dn or written back.
struct logic {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const uint32_t s = I::src(p).read();
        const auto dst = I::dst(p);
        const uint32_t d = dst.read();
        const uint32_t r = mn == MN_OR ? d | s : mn == MN_AND ? d & s : d ^ s;
        dst.write(r);
        if constexpr (Flags)
            flags_logic<I::size>(r);
        next<I>();
    }
};

// ADD and SUB, both directions; CMP <ea>,Dn and CMPM, which only read.
struct arithmetic {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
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
