// Line 0: the immediate logic and arithmetic (ORI, ANDI, EORI, SUBI, ADDI,
// CMPI), ORI, ANDI and EORI to CCR and SR, the bit operations BTST, BCHG,
// BCLR and BSET, and MOVEP.
#include "m68k/shared_ops.h"

namespace {

using namespace m68k::ops;

constexpr uint32_t VECTOR_PRIVILEGE = 8;

// ORI, ANDI, EORI to CCR (byte) and to SR (word). All bits of the byte or
// word take part, unused ones included. The SR forms are privileged: in
// user mode they raise the violation with the next instruction's address
// and change nothing else.
struct status_immediate {
    template <class I, bool> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const uint32_t imm = I::src(p).read();
        if constexpr (I::size == SIZE_BYTE) {
            // ANDI keeps the bits above the CCR.
            reg68k_live_sr = logic_op<mn>(reg68k_live_sr, mn == MN_ANDI_SR ? imm | ~0xFFu : imm);
        } else {
            if (!m68k::supervisor()) {
                reg68k_exception(VECTOR_PRIVILEGE, reg68k_live_pc + 2 * I::length);
                return;
            }
            m68k::write_sr(logic_op<mn>(reg68k_live_sr, imm) & 0xFFFF);
        }
        m68k::next<I>();
    }
};

// BTST, BCHG, BCLR, BSET. The bit number comes from the immediate or from
// Dx, taken modulo 32 on a data register and modulo 8 on a memory byte. Z
// reports the old bit in both variants; nothing else in SR changes. A
// changing form always stores, even when the bit already had its value.
struct bit_operation {
    template <class I, bool> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        constexpr uint32_t modulo = I::dtype == data_reg ? 31 : 7;
        const uint32_t mask = 1u << (I::src(p).read() & modulo);
        const auto dst = I::dst(p);
        const uint32_t v = dst.read();
        if constexpr (mn == MN_BCHG)
            dst.write(v ^ mask);
        else if constexpr (mn == MN_BCLR)
            dst.write(v & ~mask);
        else if constexpr (mn == MN_BSET)
            dst.write(v | mask);
        else
            static_assert(mn == MN_BTST);
        m68k::next<I>();
        reg68k_live_sr = (reg68k_live_sr & ~SR_Z) | (v & mask ? 0 : SR_Z);
    }
};

// MOVEP: the register's bytes, high first, to or from every other byte
// from d16(Ay) up; each address is routed on its own.
struct movep_to_reg {
    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t base = I::src(p).address();
        uint32_t v = 0;
        for (uint32_t j = 0; j < m68k::size_bytes<I::size>; ++j)
            v = v << 8 | m68k::read<SIZE_BYTE>(base + 2 * j);
        I::dst(p).write(v);
        m68k::next<I>();
    }
};

struct movep_to_mem {
    template <class I, bool> static void run(const ipc* p)
    {
        constexpr uint32_t n = m68k::size_bytes<I::size>;
        const uint32_t v = I::src(p).read();
        const uint32_t base = I::dst(p).address();
        for (uint32_t j = 0; j < n; ++j)
            m68k::write<SIZE_BYTE>(base + 2 * j, v >> (8 * (n - 1 - j)));
        m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line0;
const m68k::family m68k_family_line0 = m68k::family_of<
    defs<logic, R::ori>,
    defs<status_immediate, R::ori_sr>,
    defs<logic, R::andi>,
    defs<status_immediate, R::andi_sr>,
    defs<arithmetic, R::subi, R::addi>,
    defs<bit_operation, R::bit_imm>,
    defs<status_immediate, R::eori_sr>,
    defs<logic, R::eori>,
    defs<arithmetic, R::cmpi>,
    defs<movep_to_reg, R::movep_to_reg>,
    defs<movep_to_mem, R::movep_to_mem>,
    defs<bit_operation, R::bit_reg>
    >("line 0");
