// The ED table: I/O through C, 16-bit ADC/SBC, loads through (nn), NEG,
// RETN/RETI, IM, the I and R transfers, RRD/RLD and the block instructions.
// The undefined slots do nothing.
#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

namespace {
using namespace z80_detail;

// ADC HL,rr: bit 16 of the 32-bit sum is the carry out, S is bit 15 and Z tests the low 16 bits. H
// is the carry into bit 12, and P/V is set when both operands share a sign the result lacks.
// HL=7FFF, rr=1 with no carry gives HL=8000 and F=0x94 (S, H, P/V).
Z80_INLINE void adc16(uint32_t rr)
{
    const uint32_t hl = S.hl;
    const uint32_t r = hl + rr + (F() & 1u);
    S.hl = r & 0xFFFF;
    F() = static_cast<uint8_t>(((r >> 8) & 0x80) | ((r & 0xFFFF) == 0 ? 0x40 : 0) | (((hl ^ rr ^ r) >> 8) & 0x10) |
                               (((hl ^ rr ^ 0x8000) & (hl ^ r) & 0x8000) >> 13) | ((r >> 16) & 1));
}

// SBC HL,rr: a negative difference wraps in 32 bits, so bit 16 holds the borrow. P/V needs
// operands of unlike sign and a result whose sign differs from HL's, and N is always set. HL=0,
// rr=1 with no carry gives HL=FFFF with S, H, N and C.
Z80_INLINE void sbc16(uint32_t rr)
{
    const uint32_t hl = S.hl;
    const uint32_t r = hl - rr - (F() & 1u);
    S.hl = r & 0xFFFF;
    F() = static_cast<uint8_t>(((r >> 8) & 0x80) | ((r & 0xFFFF) == 0 ? 0x40 : 0) | (((hl ^ rr ^ r) >> 8) & 0x10) |
                               (((hl ^ rr) & (hl ^ r) & 0x8000) >> 13) | 0x02 | ((r >> 16) & 1));
}

// One element of a block instruction: KIND 0 LD, 1 CP, 2 IN, 3 OUT; STEP +1
// for the I forms, -1 for the D forms.
template <unsigned KIND, int STEP> Z80_INLINE void block_element()
{
    if constexpr (KIND == 0) {
        const uint8_t v = read8(S.hl);
        write8(S.de, v);
        S.hl = (S.hl + STEP) & 0xFFFF;
        S.de = (S.de + STEP) & 0xFFFF;
        S.bc = (S.bc - 1) & 0xFFFF;
        // Clears H and N, keeps the other bits and sets P/V while BC is nonzero, so BC=1 going to
        // 0 leaves P/V clear.
        F() = (F() & 0xE9) | (S.bc ? 0x04 : 0);
    } else if constexpr (KIND == 1) {
        const uint32_t v = read8(S.hl);
        S.hl = (S.hl + STEP) & 0xFFFF;
        S.bc = (S.bc - 1) & 0xFFFF;
        // A subtraction whose result is dropped; carry is kept, and Z (a match) is what block_done
        // stops CPIR on.
        const uint32_t a = A(), d = a - v;
        F() = static_cast<uint8_t>((F() & 0x01) | z80_sz_flags[d & 0xFF] | ((a ^ v ^ d) & 0x10) | 0x02 |
                                   (S.bc ? 0x04 : 0));
    } else if constexpr (KIND == 2) {
        // B counts down before the port read here, but after the port write in the OUT form. The
        // port address is C alone, and F is rebuilt to show only N and Z for B reaching zero.
        --B();
        const uint8_t v = cpuz80_port_read(C());
        write8(S.hl, v);
        S.hl = (S.hl + STEP) & 0xFFFF;
        F() = B() == 0 ? 0x42 : 0x02;
    } else {
        const uint8_t v = read8(S.hl);
        cpuz80_port_write(C(), v);
        --B();
        S.hl = (S.hl + STEP) & 0xFFFF;
        F() = B() == 0 ? 0x42 : 0x02;
    }
}

template <unsigned KIND> Z80_INLINE bool block_done()
{
    if constexpr (KIND == 0)
        return S.bc == 0;
    else if constexpr (KIND == 1)
        return S.bc == 0 || (F() & 0x40);
    else
        return B() == 0;
}

// The repeating forms loop here for as long as the budget lasts; PC stays on
// the ED byte while the instruction is unfinished.
template <unsigned KIND, int STEP> Z80_INLINE void block_repeat()
{
    // The table cost already charged pays for the first element, and 5 more are charged
    // provisionally and refunded if that element ends the instruction. Each later pass costs 21
    // and adds 2 to R for the refetched ED and opcode, so LDIR with BC=3 ends having charged 42
    // beyond the table cost.
    int32_t left = z80_cycles_left - 5;
    S.pc = (S.pc - 2) & 0xFFFF;
    for (;;) {
        z80_cycles_left = left;
        block_element<KIND, STEP>();
        if (block_done<KIND>()) {
            S.pc = (S.pc + 2) & 0xFFFF;
            z80_cycles_left += 5;
            return;
        }
        if (z80_cycles_left <= 0)
            return;
        left = z80_cycles_left - 21;
        S.r = static_cast<uint8_t>(S.r + 2);
        if (left <= 0) {
            z80_cycles_left = left;
            return;
        }
    }
}

template <unsigned OP> Z80_INLINE void ed_op()
{
    // Fields of the opcode: 0x4A gives y=1, z=2, p=0, q=1, which is ADC HL,BC.
    constexpr unsigned y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    // 0x77, 0x7F and slots outside both ranges match no branch and do nothing.
    if constexpr (OP >= 0x40 && OP < 0x80 && OP != 0x77 && OP != 0x7F) {
        if constexpr (z == 0) {
            const uint8_t v = cpuz80_port_read(C());
            // With y=6 the value read only sets the flags.
            if constexpr (y != 6)
                reg8<y>() = v;
            F() = z80_szp_flags[v] | (F() & 0x01);
        } else if constexpr (z == 1) {
            if constexpr (y == 6)
                cpuz80_port_write(C(), 0);
            else
                cpuz80_port_write(C(), reg8<y>());
        } else if constexpr (z == 2 && q == 0) {
            sbc16(pair<p>());
        } else if constexpr (z == 2) {
            adc16(pair<p>());
        } else if constexpr (z == 3 && q == 0) {
            const uint32_t nn = fetch_word();
            z80_effective_address = nn;
            write16(nn, pair<p>());
        } else if constexpr (z == 3) {
            const uint32_t nn = fetch_word();
            z80_effective_address = nn;
            pair<p>() = read16(nn);
        } else if constexpr (z == 4) {
            // NEG as 0 minus A: P/V is set only for 0x80, which negates to itself, and C for any
            // nonzero A. A=01 gives FF with S, H, N and C.
            const uint32_t a = A(), r = 0u - a;
            A() = static_cast<uint8_t>(r);
            F() = static_cast<uint8_t>(z80_sz_flags[A()] | (a == 0x80 ? 0x04 : 0) | ((a ^ r) & 0x10) | 0x02 |
                                       (a != 0 ? 1 : 0));
        } else if constexpr (z == 5 && q == 0) { // RETN
            S.pc = pop();
            z80_cycles_left -= 6;
            // When copying IFF2 would turn interrupts back on, a pending one is accepted at once;
            // otherwise IFF1 simply takes IFF2.
            if (S.iff1 == 0 && S.iff2 == 1) {
                S.iff1 = 1;
                if (interrupt_pending())
                    z80_accept_interrupt();
            } else {
                S.iff1 = S.iff2;
            }
        } else if constexpr (z == 5) { // RETI
            // The device index is read before the pop. An index outside the four slots, or a slot
            // without reti, calls nothing.
            const int8_t serviced = S.service_device;
            S.pc = pop();
            z80_cycles_left -= 6;
            if (const z80_irq_device_desc* d = device_hooks(serviced); d && d->reti)
                d->reti(d->param);
        } else if constexpr (z == 6) {
            // y&3 values 0 and 1 select IM 0, 2 selects IM 1 and 3 selects IM 2, so 0x5E sets IM
            // 2.
            S.im = (y & 3) == 0 || (y & 3) == 1 ? 0 : (y & 3) - 1;
        } else if constexpr (OP == 0x47) {
            S.i = A();
        } else if constexpr (OP == 0x4F) {
            S.r = A();
            // Bit 7 is also kept in r7 because S.r is counted as a full byte; LD A,R below joins
            // r7 with the low 7 bits of S.r.
            S.r7 = A() & 0x80;
        } else if constexpr (OP == 0x57 || OP == 0x5F) {
            A() = OP == 0x57 ? S.i : static_cast<uint8_t>(S.r7 | (S.r & 0x7F));
            F() = static_cast<uint8_t>(z80_sz_flags[A()] | (S.iff2 << 2) | (F() & 0x01));
        } else if constexpr (OP == 0x67) {
            // RRD: A=12 and (HL)=34 give (HL)=23 and A=14.
            const uint8_t m = read8(S.hl);
            write8(S.hl, static_cast<uint8_t>((A() << 4) | (m >> 4)));
            A() = static_cast<uint8_t>((A() & 0xF0) | (m & 0x0F));
            F() = z80_szp_flags[A()] | (F() & 0x01);
        } else { // 0x6F RLD
            // With the same inputs, RLD gives (HL)=42 and A=13.
            const uint8_t m = read8(S.hl);
            write8(S.hl, static_cast<uint8_t>((m << 4) | (A() & 0x0F)));
            A() = static_cast<uint8_t>((A() & 0xF0) | (m >> 4));
            F() = z80_szp_flags[A()] | (F() & 0x01);
        }
    } else if constexpr (OP >= 0xA0 && OP < 0xC0 && z < 4) {
        // z is the block kind, bit 3 selects the decrementing form and bit 4 the repeating one:
        // 0xB8 is LDDR and 0xA1 is CPI.
        constexpr int step = (OP & 0x08) ? -1 : 1;
        if constexpr (OP & 0x10)
            block_repeat<z, step>();
        else
            block_element<z, step>();
    }
}
} // namespace

#define Z80_DEFINE(x) \
    void z80_ed_##x() { ed_op<0x##x>(); }
Z80_HEX_TABLE(Z80_DEFINE)
#undef Z80_DEFINE

#define Z80_ENTRY(x) z80_ed_##x,
extern const std::array<z80_handler, 256> z80_ed_table = {Z80_HEX_TABLE(Z80_ENTRY)};
#undef Z80_ENTRY
