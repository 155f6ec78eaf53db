// The Z80 core's shared operations: memory and register access, the flag
// rules, and the body of every unprefixed instruction.  The run loop and the
// main table both execute main_op<opcode>, so each instruction is written
// once.  Internal to z80/.
#pragma once

#include "z80/cpuz80.h"
#include "z80/z80.h"

#define Z80_INLINE [[gnu::always_inline]] inline

namespace z80_detail {

struct memory_map {
    z80_fetch_fn const* fetch;
    z80_store_fn const* store;
    uint8_t* const* direct; // never null: a table of nulls when no page is direct
};
extern memory_map memory;

// Host-side functions behind the stored code references of the context.
struct callbacks {
    z80_ack_fn ack;
    z80_irq_device_desc devices[4];
};
extern callbacks hooks;

// The functions of device slot index, or null outside the four slots (a
// restored context may name any index).
Z80_INLINE const z80_irq_device_desc* device_hooks(int32_t index)
{
    return index >= 0 && index < 4 ? &hooks.devices[index] : nullptr;
}

inline z80_state_t& S = z80_state;

// Fills the five flag tables (always with the same contents).
void build_flag_tables();

Z80_INLINE uint8_t read8(uint32_t a)
{
    a &= 0xFFFF;
    if (const uint8_t* page = memory.direct[a >> 8])
        return page[a & 0xFF];
    return memory.fetch[a >> 8](static_cast<uint16_t>(a));
}
Z80_INLINE void write8(uint32_t a, uint8_t v)
{
    a &= 0xFFFF;
    if (uint8_t* page = memory.direct[a >> 8])
        page[a & 0xFF] = v;
    else
        memory.store[a >> 8](static_cast<uint16_t>(a), v);
}
Z80_INLINE uint32_t read16(uint32_t a)
{
    uint32_t lo = read8(a);
    return lo | static_cast<uint32_t>(read8(a + 1)) << 8;
}
Z80_INLINE void write16(uint32_t a, uint32_t v)
{
    write8(a, static_cast<uint8_t>(v));
    write8(a + 1, static_cast<uint8_t>(v >> 8));
}
Z80_INLINE uint8_t fetch_byte()
{
    uint8_t v = read8(S.pc);
    S.pc = (S.pc + 1) & 0xFFFF;
    return v;
}
Z80_INLINE uint32_t fetch_word()
{
    uint32_t v = read16(S.pc);
    S.pc = (S.pc + 2) & 0xFFFF;
    return v;
}
Z80_INLINE void push(uint32_t v)
{
    S.sp = (S.sp - 2) & 0xFFFF;
    write16(S.sp, v);
}
Z80_INLINE uint32_t pop()
{
    uint32_t v = read16(S.sp);
    S.sp = (S.sp + 2) & 0xFFFF;
    return v;
}

// The same accesses for the instruction bodies, whose PC may be the run
// loop's local `pc` rather than the context's.  A page handler can see and
// change PC: a store can reach the Z80's own reset line, and a read or a
// store can start a DMA whose stall raises the Z80's interrupt.  So PC goes
// into the context before a handler is called and is taken back after it;
// plain memory pages cost nothing more.  The context's own forms above stay
// apart: built on these, they cost the prefixed tables a store and a load
// around every handler call (zexdoc about 9% slower).
Z80_INLINE uint8_t read8(uint32_t a, uint32_t& pc)
{
    a &= 0xFFFF;
    if (const uint8_t* page = memory.direct[a >> 8])
        return page[a & 0xFF];
    S.pc = pc;
    const uint8_t v = memory.fetch[a >> 8](static_cast<uint16_t>(a));
    pc = S.pc;
    return v;
}
Z80_INLINE void write8(uint32_t a, uint8_t v, uint32_t& pc)
{
    a &= 0xFFFF;
    if (uint8_t* page = memory.direct[a >> 8]) {
        page[a & 0xFF] = v;
        return;
    }
    S.pc = pc;
    memory.store[a >> 8](static_cast<uint16_t>(a), v);
    pc = S.pc;
}
Z80_INLINE uint32_t read16(uint32_t a, uint32_t& pc)
{
    uint32_t lo = read8(a, pc);
    return lo | static_cast<uint32_t>(read8(a + 1, pc)) << 8;
}
Z80_INLINE void write16(uint32_t a, uint32_t v, uint32_t& pc)
{
    write8(a, static_cast<uint8_t>(v), pc);
    write8(a + 1, static_cast<uint8_t>(v >> 8), pc);
}
Z80_INLINE uint8_t fetch_byte(uint32_t& pc)
{
    uint8_t v = read8(pc, pc);
    pc = (pc + 1) & 0xFFFF;
    return v;
}
Z80_INLINE uint32_t fetch_word(uint32_t& pc)
{
    uint32_t v = read16(pc, pc);
    pc = (pc + 2) & 0xFFFF;
    return v;
}
Z80_INLINE void push(uint32_t v, uint32_t& pc)
{
    S.sp = (S.sp - 2) & 0xFFFF;
    write16(S.sp, v, pc);
}
Z80_INLINE uint32_t pop(uint32_t& pc)
{
    uint32_t v = read16(S.sp, pc);
    S.sp = (S.sp + 2) & 0xFFFF;
    return v;
}

// The 8-bit registers are the bytes of the 32-bit words, read and written in
// place.
Z80_INLINE uint8_t& lo(uint32_t& w) { return reinterpret_cast<uint8_t*>(&w)[0]; }
Z80_INLINE uint8_t& hi(uint32_t& w) { return reinterpret_cast<uint8_t*>(&w)[1]; }
Z80_INLINE uint8_t& A() { return hi(S.af); }
Z80_INLINE uint8_t& F() { return lo(S.af); }
Z80_INLINE uint8_t& B() { return hi(S.bc); }
Z80_INLINE uint8_t& C() { return lo(S.bc); }

// Register r of the standard encoding (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A).
template <unsigned R> Z80_INLINE uint8_t& reg8()
{
    static_assert(R != 6 && R < 8);
    if constexpr (R == 0) return hi(S.bc);
    else if constexpr (R == 1) return lo(S.bc);
    else if constexpr (R == 2) return hi(S.de);
    else if constexpr (R == 3) return lo(S.de);
    else if constexpr (R == 4) return hi(S.hl);
    else if constexpr (R == 5) return lo(S.hl);
    else return hi(S.af);
}

// Register pair rr (0 BC, 1 DE, 2 HL, 3 SP); HL may stand for an index register.
template <unsigned P, uint32_t z80_state_t::*HL = &z80_state_t::hl> Z80_INLINE uint32_t& pair()
{
    if constexpr (P == 0) return S.bc;
    else if constexpr (P == 1) return S.de;
    else if constexpr (P == 2) return S.*HL;
    else return S.sp;
}

template <unsigned CC> Z80_INLINE bool condition()
{
    const uint8_t f = F();
    if constexpr (CC == 0) return !(f & 0x40);
    else if constexpr (CC == 1) return f & 0x40;
    else if constexpr (CC == 2) return !(f & 0x01);
    else if constexpr (CC == 3) return f & 0x01;
    else if constexpr (CC == 4) return !(f & 0x04);
    else if constexpr (CC == 5) return f & 0x04;
    else if constexpr (CC == 6) return !(f & 0x80);
    else return f & 0x80;
}

// 8-bit arithmetic and logic: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP.
template <unsigned OP> Z80_INLINE void alu(uint32_t v)
{
    const uint32_t a = A();
    if constexpr (OP == 0 || OP == 1) {
        const uint32_t res = a + v + (OP == 1 ? (F() & 1u) : 0u);
        A() = static_cast<uint8_t>(res);
        F() = static_cast<uint8_t>(z80_sz_flags[res & 0xFF] | (((v ^ a ^ 0x80) & (v ^ res) & 0x80) >> 5) |
                                   ((a ^ res ^ v) & 0x10) | ((res >> 8) & 1));
    } else if constexpr (OP == 2 || OP == 3 || OP == 7) {
        const uint32_t res = a - v - (OP == 3 ? (F() & 1u) : 0u);
        if constexpr (OP != 7)
            A() = static_cast<uint8_t>(res);
        F() = static_cast<uint8_t>(z80_sz_flags[res & 0xFF] | (((v ^ a) & (a ^ res) & 0x80) >> 5) |
                                   ((a ^ res ^ v) & 0x10) | 0x02 | ((res >> 8) & 1));
    } else if constexpr (OP == 4) {
        A() = static_cast<uint8_t>(a & v);
        F() = z80_szp_flags[A()] | 0x10;
    } else if constexpr (OP == 5) {
        A() = static_cast<uint8_t>(a ^ v);
        F() = z80_szp_flags[A()];
    } else {
        A() = static_cast<uint8_t>(a | v);
        F() = z80_szp_flags[A()];
    }
}

Z80_INLINE uint8_t inc8(uint8_t v)
{
    v = static_cast<uint8_t>(v + 1);
    F() = z80_inc_flags[v] | (F() & 0x01);
    return v;
}
Z80_INLINE uint8_t dec8(uint8_t v)
{
    v = static_cast<uint8_t>(v - 1);
    F() = z80_dec_flags[v] | (F() & 0x01);
    return v;
}

// ADD HL,rr (and ADD IX,rr): S, Z and P/V kept, H from bit 11, C from bit 15.
Z80_INLINE void add16(uint32_t& dst, uint32_t rr)
{
    const uint32_t d = dst;
    const uint32_t res = d + rr;
    dst = res & 0xFFFF;
    F() = static_cast<uint8_t>((F() & 0xC4) | (((d ^ res ^ rr) >> 8) & 0x10) | ((res >> 16) & 1));
}

// The eight CB shifts (0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL);
// F is replaced by the parity flags of the result and the carry out.
template <unsigned Y> Z80_INLINE uint8_t shift(uint32_t v)
{
    uint32_t res, carry;
    const uint32_t c = F() & 1u;
    if constexpr (Y == 0) { res = (v << 1) | (v >> 7); carry = v >> 7; }
    else if constexpr (Y == 1) { res = (v >> 1) | (v << 7); carry = v & 1; }
    else if constexpr (Y == 2) { res = (v << 1) | c; carry = v >> 7; }
    else if constexpr (Y == 3) { res = (v >> 1) | (c << 7); carry = v & 1; }
    else if constexpr (Y == 4) { res = v << 1; carry = v >> 7; }
    else if constexpr (Y == 5) { res = (v >> 1) | (v & 0x80); carry = v & 1; }
    else if constexpr (Y == 6) { res = (v << 1) | 1; carry = v >> 7; }
    else { res = v >> 1; carry = v & 1; }
    res &= 0xFF;
    F() = static_cast<uint8_t>(z80_szp_flags[res] | carry);
    return static_cast<uint8_t>(res);
}

template <unsigned Y> Z80_INLINE void bit_test(uint32_t v)
{
    F() = static_cast<uint8_t>(z80_sz_bit_flags[v & (1u << Y)] | 0x10 | (F() & 0x01));
}

// Interrupts are pending when the IRQ line is up or a device requests one.
Z80_INLINE bool interrupt_pending() { return S.irq_line != 0 || S.request_device >= 0; }

// Second byte of a prefixed instruction: R counts it, its table charges it.
template <const std::array<z80_handler, 256>& TABLE, const std::array<uint8_t, 256>& CYCLES>
Z80_INLINE void prefix_dispatch()
{
    ++S.r;
    const uint8_t op = fetch_byte();
    z80_cycles_left -= CYCLES[op];
    TABLE[op]();
}

// Busy-loop shortcut after DEC BC/DE/HL at address o: a counted delay loop
// "DEC rr / LD A,hi / OR lo / JR NZ or JP NZ back" runs its remaining passes
// in one step, charging their cycles and R.
template <unsigned P> Z80_INLINE void skip_delay_loop(uint32_t& rr, uint32_t o, int32_t& left, uint32_t& pc)
{
    if (rr <= 1 || o + 1 >= 0xFFFC)
        return;
    constexpr uint8_t ld_hi = 0x78 + 2 * P, ld_lo = 0x79 + 2 * P; // LD A,B / LD A,C ...
    constexpr uint8_t or_hi = 0xB0 + 2 * P, or_lo = 0xB1 + 2 * P; // OR B / OR C ...
    const uint8_t b1 = read8(o + 1, pc), b2 = read8(o + 2, pc);
    if (!((b1 == ld_hi && b2 == or_lo) || (b1 == ld_lo && b2 == or_hi)))
        return;
    const uint8_t b3 = read8(o + 3, pc), b4 = read8(o + 4, pc);
    int32_t pass;
    if (b3 == 0x20 && b4 == 0xFB) {
        pass = 26;
    } else if (b3 == 0xC2) {
        if (read16(o + 4, pc) != o)
            return;
        pass = 24;
    } else {
        return;
    }
    while (rr != 0 && left > pass) {
        left -= pass;
        S.r = static_cast<uint8_t>(S.r + 4);
        rr = (rr - 1) & 0xFFFF;
    }
}

// Busy-loop shortcut of JR and JP (not after EI): a jump to itself, to a NOP
// or EI just before it, or to an LD SP,nn three bytes before it.  target is
// the unwrapped destination, own the jump's cost, o its address.
template <int32_t OWN> Z80_INLINE void skip_idle_jump(int32_t target, int32_t o, int32_t& left, uint32_t& pc)
{
    if (z80_after_ei)
        return;
    if (target == o) {
        if (left > 0) {
            const int32_t k = left / OWN;
            S.r = static_cast<uint8_t>(S.r + k);
            left -= OWN * k;
        }
        return;
    }
    const uint8_t at = read8(static_cast<uint32_t>(target), pc);
    int32_t c, pass;
    if (target == o - 1 && (at == 0x00 || at == 0xFB)) {
        c = left - 4;
        pass = OWN + 4;
    } else if (target == o - 3 && at == 0x31) {
        c = left - OWN;
        pass = OWN + 10;
    } else {
        return;
    }
    if (c > 0) {
        const int32_t k = c / pass;
        S.r = static_cast<uint8_t>(S.r + 2 * k);
        left -= pass * k;
    }
}

// Runs `step`, a handler that works on the context, with the body's cycle
// counter and PC put there first and taken back after.
template <typename Step> Z80_INLINE void in_context(int32_t& left, uint32_t& pc, Step step)
{
    z80_cycles_left = left;
    S.pc = pc;
    step();
    left = z80_cycles_left;
    pc = S.pc;
}

// The unprefixed instruction OP.  On entry PC (`pc`: the context's own or the
// run loop's local) is past the opcode, R counts it and its table cost is
// charged to left.
template <unsigned OP> Z80_INLINE void main_op(int32_t& left, uint32_t& pc)
{
    constexpr unsigned x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (OP == 0x76) {
            in_context(left, pc, z80_op_halt);
        } else if constexpr (z == 6) {
            reg8<y>() = read8(S.hl, pc);
        } else if constexpr (y == 6) {
            write8(S.hl, reg8<z>(), pc);
        } else if constexpr (y != z) {
            reg8<y>() = reg8<z>();
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            alu<y>(read8(S.hl, pc));
        else
            alu<y>(reg8<z>());
    } else if constexpr (x == 0) {
        if constexpr (OP == 0x00) {
        } else if constexpr (OP == 0x08) {
            const uint32_t t = S.af;
            S.af = S.af2;
            S.af2 = t;
        } else if constexpr (OP == 0x10) {
            if (--B()) {
                const int8_t e = static_cast<int8_t>(fetch_byte(pc));
                pc = (pc + e) & 0xFFFF;
                left -= 5;
            } else {
                pc = (pc + 1) & 0xFFFF;
            }
        } else if constexpr (OP == 0x18) {
            const int32_t o = static_cast<int32_t>((pc - 1) & 0xFFFF);
            const int8_t e = static_cast<int8_t>(fetch_byte(pc));
            const int32_t target = static_cast<int32_t>(pc) + e;
            pc = static_cast<uint32_t>(target) & 0xFFFF;
            skip_idle_jump<12>(target, o, left, pc);
        } else if constexpr (z == 0) { // JR cc,e
            if (condition<y - 4>()) {
                const int8_t e = static_cast<int8_t>(fetch_byte(pc));
                pc = (pc + e) & 0xFFFF;
                left -= 5;
            } else {
                pc = (pc + 1) & 0xFFFF;
            }
        } else if constexpr (z == 1 && q == 0) {
            pair<p>() = fetch_word(pc);
        } else if constexpr (z == 1) {
            add16(S.hl, pair<p>());
        } else if constexpr (OP == 0x02 || OP == 0x12) {
            write8(pair<p>(), A(), pc);
        } else if constexpr (OP == 0x0A || OP == 0x1A) {
            A() = read8(pair<p>(), pc);
        } else if constexpr (OP == 0x22) {
            const uint32_t nn = fetch_word(pc);
            z80_effective_address = nn;
            write16(nn, S.hl, pc);
        } else if constexpr (OP == 0x2A) {
            const uint32_t nn = fetch_word(pc);
            z80_effective_address = nn;
            S.hl = read16(nn, pc);
        } else if constexpr (OP == 0x32) {
            const uint32_t nn = fetch_word(pc);
            z80_effective_address = nn;
            write8(nn, A(), pc);
        } else if constexpr (OP == 0x3A) {
            const uint32_t nn = fetch_word(pc);
            z80_effective_address = nn;
            A() = read8(nn, pc);
        } else if constexpr (z == 3 && q == 0) {
            pair<p>() = (pair<p>() + 1) & 0xFFFF;
        } else if constexpr (z == 3) {
            uint32_t& rr = pair<p>();
            rr = (rr - 1) & 0xFFFF;
            if constexpr (p != 3)
                skip_delay_loop<p>(rr, (pc - 1) & 0xFFFF, left, pc);
        } else if constexpr (z == 4 && y == 6) {
            write8(S.hl, inc8(read8(S.hl, pc)), pc);
        } else if constexpr (z == 4) {
            reg8<y>() = inc8(reg8<y>());
        } else if constexpr (z == 5 && y == 6) {
            write8(S.hl, dec8(read8(S.hl, pc)), pc);
        } else if constexpr (z == 5) {
            reg8<y>() = dec8(reg8<y>());
        } else if constexpr (z == 6 && y == 6) {
            const uint8_t n = fetch_byte(pc);
            write8(S.hl, n, pc);
        } else if constexpr (z == 6) {
            reg8<y>() = fetch_byte(pc);
        } else if constexpr (OP == 0x07) {
            const uint8_t c = A() >> 7;
            A() = static_cast<uint8_t>((A() << 1) | c);
            F() = (F() & 0xEC) | c;
        } else if constexpr (OP == 0x0F) {
            const uint8_t c = A() & 1;
            A() = static_cast<uint8_t>((A() >> 1) | (c << 7));
            F() = (F() & 0xEC) | c;
        } else if constexpr (OP == 0x17) {
            const uint8_t old = A();
            A() = static_cast<uint8_t>((old << 1) | (F() & 1));
            F() = (F() & 0xEC) | (old >> 7);
        } else if constexpr (OP == 0x1F) {
            const uint8_t old = A();
            A() = static_cast<uint8_t>((old >> 1) | ((F() & 1) << 7));
            F() = (F() & 0xEC) | (old & 1);
        } else if constexpr (OP == 0x27) {
            S.af = z80_daa_lookup[A() | (F() & 1) << 8 | (F() & 0x10) << 5 | (F() & 0x02) << 9];
        } else if constexpr (OP == 0x2F) {
            A() ^= 0xFF;
            F() = (F() & 0xC5) | 0x12 | (A() & 0x28);
        } else if constexpr (OP == 0x37) {
            F() = (F() & 0xC4) | 0x01 | (A() & 0x28);
        } else { // 0x3F CCF
            F() = static_cast<uint8_t>(((F() & 0xC5) | (F() & 0x01) << 4 | (A() & 0x28)) ^ 0x01);
        }
    } else { // x == 3
        if constexpr (z == 0) { // RET cc
            if (condition<y>()) {
                pc = pop(pc);
                left -= 6;
            }
        } else if constexpr (z == 1 && q == 0) {
            if constexpr (p == 3)
                S.af = pop(pc);
            else
                pair<p>() = pop(pc);
        } else if constexpr (OP == 0xC9) {
            pc = pop(pc);
            left -= 6;
        } else if constexpr (OP == 0xD9) {
            uint32_t t = S.bc; S.bc = S.bc2; S.bc2 = t;
            t = S.de; S.de = S.de2; S.de2 = t;
            t = S.hl; S.hl = S.hl2; S.hl2 = t;
        } else if constexpr (OP == 0xE9) {
            pc = S.hl;
        } else if constexpr (OP == 0xF9) {
            S.sp = S.hl;
        } else if constexpr (z == 2) { // JP cc,nn
            if (condition<y>())
                pc = fetch_word(pc);
            else
                pc = (pc + 2) & 0xFFFF;
        } else if constexpr (OP == 0xC3) {
            const int32_t o = static_cast<int32_t>((pc - 1) & 0xFFFF);
            const uint32_t nn = fetch_word(pc);
            pc = nn;
            skip_idle_jump<10>(static_cast<int32_t>(nn), o, left, pc);
        } else if constexpr (OP == 0xCB) {
            in_context(left, pc, prefix_dispatch<z80_cb_table, z80_cb_cycles>);
        } else if constexpr (OP == 0xD3) {
            S.pc = pc;
            z80_op_out_n_a();
            pc = S.pc;
        } else if constexpr (OP == 0xDB) {
            const uint8_t n = fetch_byte(pc);
            S.pc = pc;
            A() = cpuz80_port_read(n);
            pc = S.pc;
        } else if constexpr (OP == 0xE3) {
            const uint32_t v = read16(S.sp, pc);
            write16(S.sp, S.hl, pc);
            S.hl = v;
        } else if constexpr (OP == 0xEB) {
            const uint32_t t = S.de;
            S.de = S.hl;
            S.hl = t;
        } else if constexpr (OP == 0xF3) {
            S.iff1 = S.iff2 = 0;
        } else if constexpr (OP == 0xFB) {
            in_context(left, pc, z80_op_ei);
        } else if constexpr (z == 4) { // CALL cc,nn
            if (condition<y>()) {
                const uint32_t nn = fetch_word(pc);
                z80_effective_address = nn;
                push(pc, pc);
                pc = nn;
                left -= 7;
            } else {
                pc = (pc + 2) & 0xFFFF;
            }
        } else if constexpr (z == 5 && q == 0) {
            if constexpr (p == 3)
                push(S.af, pc);
            else
                push(pair<p>(), pc);
        } else if constexpr (OP == 0xCD) {
            const uint32_t nn = fetch_word(pc);
            z80_effective_address = nn;
            push(pc, pc);
            pc = nn;
            left -= 7;
        } else if constexpr (OP == 0xDD || OP == 0xED || OP == 0xFD) {
            if constexpr (OP == 0xDD)
                in_context(left, pc, prefix_dispatch<z80_dd_table, z80_xy_cycles>);
            else if constexpr (OP == 0xED)
                in_context(left, pc, prefix_dispatch<z80_ed_table, z80_ed_cycles>);
            else
                in_context(left, pc, prefix_dispatch<z80_fd_table, z80_xy_cycles>);
        } else if constexpr (z == 6) {
            alu<y>(fetch_byte(pc));
        } else { // RST
            push(pc, pc);
            pc = y * 8;
        }
    }
}

} // namespace z80_detail
