// Line 4: NEGX, CLR, NEG, NOT; the status register moves; NBCD; SWAP, EXT,
// TST and TAS; LEA, PEA, JMP, JSR, RTS, RTR, RTE, LINK and UNLK; MOVEM; and
// the traps and processor control (ILLEGAL, TRAP, TRAPV, CHK, RESET, NOP,
// STOP, MOVE USP).
#include "frontend/frontend.h"
#include "m68k/bcd.h"
#include "m68k/handler.h"

namespace {

using m68k::areg;


constexpr uint32_t VECTOR_CHK = 6, VECTOR_TRAPV = 7, VECTOR_PRIVILEGE = 8, VECTOR_TRAP0 = 32;

// The address of the instruction after this one.
template <class I> uint32_t next_pc() { return reg68k_live_pc + 2 * I::length; }

// ---------------------------------------------------------------------------
// NEGX, CLR, NEG, NOT: one read-modify-write of the operand (CLR reads a
// memory operand too and drops the value).

struct unary {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const auto o = I::src(p);
        const uint32_t d = o.read();
        uint32_t r;
        if constexpr (mn == MN_NEGX)
            r = 0 - d - m68k::extend_bit();
        else if constexpr (mn == MN_NEG)
            r = 0 - d;
        else if constexpr (mn == MN_CLR)
            r = 0;
        else
            r = ~d;
        o.write(r);
        if constexpr (Flags) {
            if constexpr (mn == MN_NEGX)
                m68k::flags_subx<I::size>(d, 0, r);
            else if constexpr (mn == MN_NEG)
                m68k::flags_sub<I::size>(d, 0, r);
            else
                m68k::flags_logic<I::size>(r);
        }
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// Status register moves.

// MOVE SR,<ea>: the destination is not read.
struct move_from_sr {
    template <class I, bool> static void run(const ipc* p)
    {
        I::src(p).write(reg68k_live_sr & 0xFFFF);
        m68k::next<I>();
    }
};

// MOVE <ea>,CCR: a memory source is read as a word (stepping (An)+ and
// -(An) by 2) and its low byte taken; all eight bits of it land in SR.
struct move_to_ccr {
    template <class I, bool> static void run(const ipc* p)
    {
        uint32_t v;
        if constexpr (m68k::is_memory<I::stype>)
            v = m68k::operand<I::stype, SIZE_WORD, I::src_pos>::form(p->opcode, p->src).read();
        else
            v = I::src(p).read();
        reg68k_live_sr = (reg68k_live_sr & 0xFF00) | (v & 0xFF);
        m68k::next<I>();
    }
};

// MOVE <ea>,SR: privileged; the source is read (and its register stepped)
// before the test. Every bit is stored; leaving S swaps the stacks.
struct move_to_sr {
    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t v = I::src(p).read();
        if (!m68k::supervisor()) {
            reg68k_exception(VECTOR_PRIVILEGE, next_pc<I>());
            return;
        }
        m68k::write_sr(v);
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// NBCD: 0 - operand - X in decimal, written back in place.

struct nbcd {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const auto o = I::src(p);
        const m68k::bcd_result r = m68k::bcd_neg(o.read(), m68k::extend_bit());
        if constexpr (Flags)
            m68k::flags_bcd(r);
        o.write(r.value);
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// SWAP, EXT, TST, TAS.

struct swap {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        uint32_t& d = I::src(p).reg();
        d = d >> 16 | d << 16;
        if constexpr (Flags)
            m68k::flags_logic<SIZE_LONG>(d);
        m68k::next<I>();
    }
};

// EXT.W: byte to word, bits 16-31 kept; EXT.L: word to long.
struct ext {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t from = I::size == SIZE_WORD ? SIZE_BYTE : SIZE_WORD;
        const auto o = I::src(p);
        const uint32_t v = m68k::sext<from>(o.read());
        o.write(v);
        if constexpr (Flags)
            m68k::flags_logic<I::size>(v);
        m68k::next<I>();
    }
};

// A memory operand is read in both variants: a port read has effects.
struct tst {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const uint32_t v = I::src(p).read();
        if constexpr (Flags)
            m68k::flags_logic<I::size>(v);
        m68k::next<I>();
    }
};

// The flags come from the byte read; the write is made every time.
struct tas {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const auto o = I::src(p);
        const uint32_t v = o.read();
        if constexpr (Flags)
            m68k::flags_logic<SIZE_BYTE>(v);
        o.write(v | 0x80);
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// Addresses and control flow. Effective addresses keep all 32 bits.

struct lea {
    template <class I, bool> static void run(const ipc* p)
    {
        I::dst(p).write(I::src(p).address());
        m68k::next<I>();
    }
};

struct pea {
    template <class I, bool> static void run(const ipc* p)
    {
        m68k::push_long(I::src(p).address());
        m68k::next<I>();
    }
};

struct jmp {
    template <class I, bool> static void run(const ipc* p) { reg68k_live_pc = I::src(p).address(); }
};

// The target is formed before the push, so JSR (A7) jumps to the old A7.
struct jsr {
    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t back = next_pc<I>();
        const uint32_t target = I::src(p).address();
        m68k::push_long(back);
        reg68k_live_pc = target;
    }
};

struct rts {
    template <class I, bool> static void run(const ipc*) { reg68k_live_pc = m68k::pop_long(); }
};

// The low byte of the stacked word becomes the CCR, all eight bits.
struct rtr {
    template <class I, bool> static void run(const ipc*)
    {
        const uint32_t ccr = m68k::pop_word() & 0xFF;
        reg68k_live_sr = (reg68k_live_sr & 0xFF00) | ccr;
        reg68k_live_pc = m68k::pop_long();
    }
};

// Privileged. All sixteen bits of the stacked word become SR; returning to
// user state swaps the stacks after the frame is popped.
struct rte {
    template <class I, bool> static void run(const ipc*)
    {
        if (!m68k::supervisor()) {
            reg68k_exception(VECTOR_PRIVILEGE, next_pc<I>());
            return;
        }
        const uint32_t sr = m68k::pop_word();
        reg68k_live_pc = m68k::pop_long();
        m68k::write_sr(sr);
    }
};

// LINK An,#d: push An, An = A7, A7 += d. With A7 itself the value pushed is
// A7 from before the instruction.
struct link {
    template <class I, bool> static void run(const ipc* p)
    {
        uint32_t& an = I::dst(p).reg();
        m68k::push_long(an);
        an = areg(7);
        areg(7) += m68k::sext<SIZE_WORD>(I::src(p).read());
        m68k::next<I>();
    }
};

// UNLK An: An = the long at An, A7 = old An + 4 (so UNLK A7 leaves the old
// A7 + 4).
struct unlk {
    template <class I, bool> static void run(const ipc* p)
    {
        uint32_t& an = I::src(p).reg();
        const uint32_t frame = an;
        an = m68k::read<SIZE_LONG>(frame);
        areg(7) = frame + 4;
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// MOVEM. The mask is walked a byte at a time, low byte first, one lookup in
// the lowest-bit table per register.

template <class Fn> inline void walk_mask(uint32_t mask, Fn&& transfer)
{
    for (uint32_t b = mask & 0xFF; b; b &= b - 1)
        transfer(cpu68k_movem_bit_table[b]);
    for (uint32_t b = (mask >> 8) & 0xFF; b; b &= b - 1)
        transfer(8 + cpu68k_movem_bit_table[b]);
}

struct movem_to_mem {
    template <class I, bool> static void run(const ipc* p)
    {
        constexpr uint32_t bytes = m68k::size_bytes<I::size>;
        const uint32_t mask = p->src & 0xFFFF;
        if constexpr (I::dtype == addr_predec) {
            // The mask is reversed (bit 0 = A7 ... bit 15 = D0); An is
            // written once, after the walk, so an An in the list stores
            // its value from before the instruction.
            uint32_t& an = areg(p->opcode & 7);
            uint32_t a = an;
            walk_mask(mask, [&a](unsigned bit) {
                a -= bytes;
                m68k::write<I::size>(a, m68k::reg(15 - bit));
            });
            an = a;
        } else {
            uint32_t a = I::dst(p).address();
            walk_mask(mask, [&a](unsigned r) {
                m68k::write<I::size>(a, m68k::reg(r));
                a += bytes;
            });
        }
        m68k::next<I>();
    }
};

// Words are sign-extended into the whole register, data registers too;
// (An)+ leaves An past the last transfer, over any value loaded into it.
struct movem_to_reg {
    // Loads the registers of the mask from a up; returns the address past
    // the last transfer.
    template <uint32_t Size> static uint32_t load(uint32_t mask, uint32_t a)
    {
        walk_mask(mask, [&a](unsigned r) {
            m68k::reg(r) = m68k::sext<Size>(m68k::read<Size>(a));
            a += m68k::size_bytes<Size>;
        });
        return a;
    }

    template <class I, bool> static void run(const ipc* p)
    {
        const uint32_t mask = p->src & 0xFFFF;
        if constexpr (I::dtype == addr_postinc) {
            uint32_t& an = areg(p->opcode & 7);
            an = load<I::size>(mask, an);
        } else {
            load<I::size>(mask, I::dst(p).address());
        }
        m68k::next<I>();
    }
};

// ---------------------------------------------------------------------------
// Traps and processor control. Traps and privilege violations stack the
// address of the next instruction.

// An instruction in a cartridge must never end the emulator: ILLEGAL shows
// the emulation error screen, as RESET does.
struct illegal {
    template <class I, bool> static void run(const ipc*)
    {
        ui_emulation_error("Illegal instruction @ %x\n", reg68k_live_pc);
    }
};

struct reset {
    template <class I, bool> static void run(const ipc*) { ui_emulation_error("RESET @ %x\n", reg68k_live_pc); }
};

struct nop {
    template <class I, bool> static void run(const ipc*) { m68k::next<I>(); }
};

struct trap {
    template <class I, bool> static void run(const ipc* p)
    {
        reg68k_exception(VECTOR_TRAP0 + I::src(p).read(), next_pc<I>());
    }
};

struct trapv {
    template <class I, bool> static void run(const ipc*)
    {
        if (reg68k_live_sr & SR_V)
            reg68k_exception(VECTOR_TRAPV, next_pc<I>());
        else
            m68k::next<I>();
    }
};

// CHK <ea>,Dn: traps when the low word of Dn is below 0 or above the bound
// (both signed). The flag-computing variant sets N before the exception
// entry stacks SR; without a trap no flag changes.
struct chk {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        const int32_t bound = int16_t(I::src(p).read());
        const int32_t value = int16_t(I::dst(p).read());
        if (value >= 0 && value <= bound) {
            m68k::next<I>();
            return;
        }
        if constexpr (Flags)
            reg68k_live_sr = value < 0 ? reg68k_live_sr | SR_N : reg68k_live_sr & ~SR_N;
        reg68k_exception(VECTOR_CHK, next_pc<I>());
    }
};

// STOP #imm: SR = imm and the processor waits on the STOP, which runs again
// on every pass until an interrupt steps past it. An immediate without S
// is refused like a user-state STOP.
struct stop {
    template <class I, bool> static void run(const ipc* p)
    {
        if (cpu68k_regs.stopped)
            return;
        const uint32_t imm = I::src(p).read();
        if (!m68k::supervisor() || !(imm & SR_S)) {
            reg68k_exception(VECTOR_PRIVILEGE, next_pc<I>());
            return;
        }
        reg68k_live_sr = imm;
        cpu68k_regs.stopped = 1;
    }
};

// MOVE An,USP and MOVE USP,An test S themselves.
template <bool ToUsp> struct move_usp {
    template <class I, bool> static void run(const ipc* p)
    {
        if (!m68k::supervisor()) {
            reg68k_exception(VECTOR_PRIVILEGE, next_pc<I>());
            return;
        }
        uint32_t& an = I::src(p).reg();
        if constexpr (ToUsp)
            cpu68k_regs.other_sp = an;
        else
            an = cpu68k_regs.other_sp;
        m68k::next<I>();
    }
};

using m68k::defs;
using R = cpu68k_range;

} // namespace

extern const m68k::family m68k_family_line4;
const m68k::family m68k_family_line4 = m68k::family_of<
    defs<unary, R::negx, R::not_>,
    defs<move_from_sr, R::move_from_sr>,
    defs<move_to_ccr, R::move_to_ccr>,
    defs<move_to_sr, R::move_to_sr>,
    defs<nbcd, R::nbcd>,
    defs<swap, R::swap>,
    defs<pea, R::pea>,
    defs<ext, R::ext_w>,
    defs<movem_to_mem, R::movem_w_to_mem>,
    defs<ext, R::ext_l>,
    defs<movem_to_mem, R::movem_l_to_mem>,
    defs<tst, R::tst>,
    defs<tas, R::tas>,
    defs<illegal, R::illegal>,
    defs<movem_to_reg, R::movem_to_reg>,
    defs<trap, R::trap>,
    defs<link, R::link>,
    defs<unlk, R::unlk>,
    defs<move_usp<true>, R::move_to_usp>,
    defs<move_usp<false>, R::move_from_usp>,
    defs<reset, R::reset>,
    defs<nop, R::nop>,
    defs<stop, R::stop>,
    defs<rte, R::rte>,
    defs<rts, R::rts>,
    defs<trapv, R::trapv>,
    defs<rtr, R::rtr>,
    defs<jsr, R::jsr>,
    defs<jmp, R::jmp>,
    defs<chk, R::chk>,
    defs<lea, R::lea>
    >("line 4");
