// The 68000 handler template: operand access, memory routing, flag rules and
// the way a family file hands its handlers to the core.
//
// Usage guide
// -----------
// A handler family is one struct with one template body, instantiated once
// per definition and variant:
//
//     struct moveq {
//         template <class I, bool Flags> static void run(const ipc* p)
//         {
//             uint32_t v = I::src(p).read(); // the data, sign-extended by the decoder
//             I::dst(p).write(v);             // Dn, all 32 bits
//             if constexpr (Flags) m68k::flags_logic<I::size>(v);
//             m68k::next<I>();               // PC += 2 x length
//         }
//     };
//
// `I` is `m68k::insn<n>`: every constant of definition n (size, operand types,
// field positions, implied value, condition, length) taken from the
// compile-time table `cpu68k_definitions` (core/cpu68k_table.h). Nothing is
// decoded at run time but the register fields of the opcode.
//
// Operands. `I::src(p)` and `I::dst(p)` form an operand of the definition's
// type at the definition's size, in the order the template demands: call
// `src` (and read it) before `dst`. Forming an (An)+ or -(An) operand steps
// the register at once (byte steps through A7 are 2). The object then offers
//   read()      the value at the operand size, zero-extended
//   write(v)    registers: Dn merged at the size, An all 32 bits;
//               memory: work RAM (bits 21-23 of the address set) written in
//               place, anything else through the store page handlers
//   address()   the effective address (32 bits; LEA, PEA, JMP, JSR, MOVEM)
//   reg()       the register of a register operand (reference into the file)
// A read-modify-write reads and writes through the one object, so the
// address is formed and the register stepped once. Use
// `m68k::operand<type, size, position>::form(p->opcode, field)` where an
// instruction needs another size than its definition (the bit operations,
// MOVEM, MOVEP).
//
// Flags. Flag-computing variants call the shared rules: `flags_logic`,
// `flags_add`, `flags_sub`, `flags_cmp`, `flags_addx`, `flags_subx`;
// `condition<cc>()` tests one of the 16 conditions. Plain variants do no
// flag work. Definitions that write no flag get one function in both slots
// automatically (the `Flags = true` instance is never made).
//
// Control. `m68k::next<I>()` advances the PC; `m68k::push_long`,
// `m68k::pop_long` and friends use A7; `m68k::write_sr` loads SR and swaps
// the stack pointers when S changes; `reg68k_exception(vector, return_pc)`
// raises an exception (do nothing more after it).
//
// Registering a family. A family file (m68k/lineN.cpp or m68k/<group>.cpp)
// defines one `const m68k::family` that lists which template serves which
// definitions:
//
//     const m68k::family m68k_family_line7 =
//         m68k::family_of<m68k::defs<moveq, cpu68k_range::moveq>>("line 7");
//
// `m68k::defs<Op, from, to = from>` instantiates Op for every definition of
// the named ranges `from` to `to` (`cpu68k_range`, named where
// core/cpu68k_table.h builds the rows); `family_of` accepts any number of
// them. Then declare it and list it in m68k/families.cpp under your group's
// heading. cpu68k_init installs every listed family into
// `cpu68k_handler_table` and fails, naming the handler, on a definition
// claimed twice or by no family. Worked examples: m68k/line6.cpp, and m68k/line7.cpp, which
// serves MOVEQ with the move body shared by every MOVE (m68k/shared_ops.h).
//
// Names. Each slot's function goes by its handler name
// (cpu68k_op_<mnemonic>[_<condition>][_<size>][_<source>][_<destination>]
// [_flags]), derived from its definition: cpu68k_handler_name(slot) gives it
// and cpu68k_find_handler(name) the function; m68k/handler_names.h holds a
// reference to each slot under its name (cpu68k_op_bra_w_imm_word(&rec)),
// written by the zevo_handler_names build target (tools/handler_names.cpp).
//
// Checking a family. The reference runner (tests/m68k/reference_test.cpp)
// runs the single-step cases of every family that has handlers and fails on
// any difference outside its table of deliberate deviations; its output
// lists cases, passes, exclusions and the first diffs per family.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"
#include "core/mem68k.h"

namespace m68k {

// ---------------------------------------------------------------------------
// Sizes.

template <uint32_t Size> constexpr uint32_t size_mask = Size == SIZE_BYTE ? 0xFFu : Size == SIZE_WORD ? 0xFFFFu : 0xFFFFFFFFu;
template <uint32_t Size> constexpr uint32_t size_msb = Size == SIZE_BYTE ? 0x80u : Size == SIZE_WORD ? 0x8000u : 0x80000000u;
template <uint32_t Size> constexpr uint32_t size_bytes = Size == SIZE_BYTE ? 1 : Size == SIZE_WORD ? 2 : 4;

// Sign-extends the low bits of v at the size to 32 bits.
template <uint32_t Size> constexpr uint32_t sext(uint32_t v)
{
    if constexpr (Size == SIZE_BYTE)
        return uint32_t(int32_t(int8_t(v)));
    else if constexpr (Size == SIZE_WORD)
        return uint32_t(int32_t(int16_t(v)));
    else
        return v;
}

// ---------------------------------------------------------------------------
// Memory. Reads go through the page handlers; writes to 0xE00000-0xFFFFFF
// (bits 21-23 set, whatever bits 24-31 hold) land in work RAM in place.

template <uint32_t Size> inline uint32_t read(uint32_t address)
{
    const uint32_t a = address & 0xFFFFFF;
    if constexpr (Size == SIZE_BYTE)
        return mem68k_page_table.fetch_byte[a >> 12](a);
    else if constexpr (Size == SIZE_WORD)
        return mem68k_page_table.fetch_word[a >> 12](a);
    else
        return mem68k_page_table.fetch_long[a >> 12](a);
}

inline bool is_work_ram(uint32_t address) { return (address & 0xE00000) == 0xE00000; }

// A long at offset 0xFFFE runs on into the spare bytes after the 64 KB.
template <uint32_t Size> inline void write(uint32_t address, uint32_t value)
{
    if (is_work_ram(address)) {
        uint8_t* m = cpu68k_work_ram + (address & 0xFFFF);
        if constexpr (Size == SIZE_BYTE) {
            m[0] = uint8_t(value);
        } else if constexpr (Size == SIZE_WORD) {
            m[0] = uint8_t(value >> 8);
            m[1] = uint8_t(value);
        } else {
            m[0] = uint8_t(value >> 24);
            m[1] = uint8_t(value >> 16);
            m[2] = uint8_t(value >> 8);
            m[3] = uint8_t(value);
        }
        return;
    }
    const uint32_t a = address & 0xFFFFFF;
    if constexpr (Size == SIZE_BYTE)
        mem68k_page_table.store_byte[a >> 12](a, value & 0xFF);
    else if constexpr (Size == SIZE_WORD)
        mem68k_page_table.store_word[a >> 12](a, value & 0xFFFF);
    else
        mem68k_page_table.store_long[a >> 12](a, value);
}

// ---------------------------------------------------------------------------
// Registers.

inline uint32_t& reg(unsigned n) { return reg68k_live_regs[n]; }
inline uint32_t& dreg(unsigned n) { return reg68k_live_regs[n]; }
inline uint32_t& areg(unsigned n) { return reg68k_live_regs[8 + n]; }

// Replaces the low bits of a data register at the size.
template <uint32_t Size> inline void merge(uint32_t& r, uint32_t v)
{
    r = (r & ~size_mask<Size>) | (v & size_mask<Size>);
}

// The index of a packed (d8,An,Xi) or (d8,PC,Xi) operand: bits 28-31 name
// the register (bank and number), bit 27 its size.
inline uint32_t index_value(uint32_t packed)
{
    const uint32_t x = reg68k_live_regs[packed >> 28];
    return (packed & 0x08000000) ? x : sext<SIZE_WORD>(x);
}
inline uint32_t index_base(uint32_t packed) { return uint32_t(int32_t(packed << 8) >> 8); }

// (An)+ and -(An) step: bytes through A7 move it by 2.
template <uint32_t Size> constexpr uint32_t step(unsigned an)
{
    if constexpr (Size == SIZE_BYTE)
        return an == 7 ? 2 : 1;
    else
        return size_bytes<Size>;
}

// ---------------------------------------------------------------------------
// Operands.

template <uint32_t Type> constexpr bool is_register = Type == data_reg || Type == addr_reg;
template <uint32_t Type> constexpr bool is_memory = Type >= addr_indirect && Type <= pc_index;
template <uint32_t Type> constexpr bool is_value = Type >= imm_byte && Type <= field8_signed;

// One formed operand. `v` holds the register number, the effective address
// or the immediate value, by type.
template <uint32_t Type, uint32_t Size, uint32_t Pos, uint32_t Implied = 0> struct operand {
    uint32_t v;

    static operand form(uint16_t opcode, uint32_t field)
    {
        const unsigned r = (opcode >> Pos) & 7;
        if constexpr (Type == data_reg)
            return {r};
        else if constexpr (Type == addr_reg)
            return {8 + r};
        else if constexpr (Type == addr_indirect)
            return {areg(r)};
        else if constexpr (Type == addr_postinc) {
            uint32_t& a = areg(r);
            const uint32_t ea = a;
            a = ea + step<Size>(r);
            return {ea};
        } else if constexpr (Type == addr_predec) {
            uint32_t& a = areg(r);
            a -= step<Size>(r);
            return {a};
        } else if constexpr (Type == addr_disp)
            return {areg(r) + sext<SIZE_WORD>(field)};
        else if constexpr (Type == addr_index)
            return {areg(r) + index_value(field) + index_base(field)};
        else if constexpr (Type == abs_word || Type == abs_long || Type == pc_disp)
            return {field};
        else if constexpr (Type == pc_index)
            return {index_value(field) + index_base(field)};
        else if constexpr (Type == imm_byte)
            return {field & 0xFF};
        else if constexpr (Type == imm_word)
            return {field & 0xFFFF};
        else if constexpr (Type == imm_implied)
            return {Implied};
        else
            return {field};
    }

    uint32_t read() const
    {
        if constexpr (is_register<Type>)
            return reg68k_live_regs[v] & size_mask<Size>;
        else if constexpr (is_memory<Type>)
            return m68k::read<Size>(v);
        else
            return v;
    }

    void write(uint32_t value) const
    {
        static_assert(!is_value<Type> && Type != pc_disp && Type != pc_index, "operand is not writable");
        if constexpr (Type == data_reg)
            merge<Size>(reg68k_live_regs[v], value);
        else if constexpr (Type == addr_reg)
            reg68k_live_regs[v] = value;
        else
            m68k::write<Size>(v, value);
    }

    uint32_t address() const
    {
        static_assert(is_memory<Type>, "operand has no address");
        return v;
    }

    uint32_t& reg() const
    {
        static_assert(is_register<Type>, "operand is not a register");
        return reg68k_live_regs[v];
    }
};

// ---------------------------------------------------------------------------
// Definition constants.

template <int N> struct insn {
    static constexpr const iib& def = cpu68k_definitions[N];
    static constexpr int number = N;
    static constexpr uint32_t size = def.size;
    static constexpr uint32_t stype = def.stype;
    static constexpr uint32_t dtype = def.dtype;
    static constexpr uint32_t src_pos = def.src_pos();
    static constexpr uint32_t dst_pos = def.dst_pos();
    static constexpr uint32_t implied = def.implied_value;
    static constexpr uint32_t condition = def.condition;
    static constexpr uint32_t length = def.length;
    static constexpr uint8_t flags_written = def.flags_written();
    // The operand size used for access: a definition without one works on longs.
    static constexpr uint32_t access_size = size == SIZE_NONE ? SIZE_LONG : size;

    using src_operand = operand<stype, access_size, src_pos, implied>;
    using dst_operand = operand<dtype, access_size, dst_pos, implied>;
    static src_operand src(const ipc* p) { return src_operand::form(p->opcode, p->src); }
    static dst_operand dst(const ipc* p) { return dst_operand::form(p->opcode, p->dst); }
};

template <class I> inline void next() { reg68k_live_pc += 2 * I::length; }

// ---------------------------------------------------------------------------
// Condition codes.

inline void set_nzvc(uint32_t nzvc) { reg68k_live_sr = (reg68k_live_sr & ~0x0Fu) | nzvc; }
inline void set_xnzvc(uint32_t xnzvc) { reg68k_live_sr = (reg68k_live_sr & ~0x1Fu) | xnzvc; }

// N from the top bit, Z from a zero result, V and C cleared, X kept.
template <uint32_t Size> inline void flags_logic(uint32_t r)
{
    r &= size_mask<Size>;
    set_nzvc((r & size_msb<Size> ? SR_N : 0) | (r == 0 ? SR_Z : 0));
}

// d + s = r; X = C.
template <uint32_t Size> inline void flags_add(uint32_t s, uint32_t d, uint32_t r)
{
    constexpr uint32_t msb = size_msb<Size>;
    const uint32_t c = ((s & d) | (~r & (s | d))) & msb;
    const uint32_t v = (~(s ^ d) & (s ^ r)) & msb;
    set_xnzvc((c ? SR_X | SR_C : 0) | (v ? SR_V : 0) | (r & msb ? SR_N : 0) | ((r & size_mask<Size>) == 0 ? SR_Z : 0));
}

// d - s = r; X = C.
template <uint32_t Size> inline void flags_sub(uint32_t s, uint32_t d, uint32_t r)
{
    constexpr uint32_t msb = size_msb<Size>;
    const uint32_t c = ((s & ~d) | (r & (s | ~d))) & msb;
    const uint32_t v = ((s ^ d) & (r ^ d)) & msb;
    set_xnzvc((c ? SR_X | SR_C : 0) | (v ? SR_V : 0) | (r & msb ? SR_N : 0) | ((r & size_mask<Size>) == 0 ? SR_Z : 0));
}

// d - s = r, X kept.
template <uint32_t Size> inline void flags_cmp(uint32_t s, uint32_t d, uint32_t r)
{
    constexpr uint32_t msb = size_msb<Size>;
    const uint32_t c = ((s & ~d) | (r & (s | ~d))) & msb;
    const uint32_t v = ((s ^ d) & (r ^ d)) & msb;
    set_nzvc((c ? SR_C : 0) | (v ? SR_V : 0) | (r & msb ? SR_N : 0) | ((r & size_mask<Size>) == 0 ? SR_Z : 0));
}

// ADDX and SUBX: as ADD and SUB, but Z is only ever cleared.
template <uint32_t Size> inline void flags_addx(uint32_t s, uint32_t d, uint32_t r)
{
    const uint32_t z = reg68k_live_sr & SR_Z;
    flags_add<Size>(s, d, r);
    if ((r & size_mask<Size>) == 0)
        reg68k_live_sr = (reg68k_live_sr & ~SR_Z) | z;
}
template <uint32_t Size> inline void flags_subx(uint32_t s, uint32_t d, uint32_t r)
{
    const uint32_t z = reg68k_live_sr & SR_Z;
    flags_sub<Size>(s, d, r);
    if ((r & size_mask<Size>) == 0)
        reg68k_live_sr = (reg68k_live_sr & ~SR_Z) | z;
}

// The 16 conditions on the working SR.
template <uint32_t Cc> inline bool condition()
{
    const uint32_t sr = reg68k_live_sr;
    const bool c = sr & SR_C, v = sr & SR_V, z = sr & SR_Z, n = sr & SR_N;
    if constexpr (Cc == 0) return true;
    else if constexpr (Cc == 1) return false;
    else if constexpr (Cc == 2) return !c && !z;
    else if constexpr (Cc == 3) return c || z;
    else if constexpr (Cc == 4) return !c;
    else if constexpr (Cc == 5) return c;
    else if constexpr (Cc == 6) return !z;
    else if constexpr (Cc == 7) return z;
    else if constexpr (Cc == 8) return !v;
    else if constexpr (Cc == 9) return v;
    else if constexpr (Cc == 10) return !n;
    else if constexpr (Cc == 11) return n;
    else if constexpr (Cc == 12) return n == v;
    else if constexpr (Cc == 13) return n != v;
    else if constexpr (Cc == 14) return !z && n == v;
    else return z || n != v;
}

// ---------------------------------------------------------------------------
// Status register and stacks.

inline bool supervisor() { return reg68k_live_sr & SR_S; }

// Loads the low 16 bits of SR; a change of S swaps A7 with the inactive
// stack pointer.
inline void write_sr(uint32_t value)
{
    if ((value ^ reg68k_live_sr) & SR_S) {
        const uint32_t a7 = reg68k_live_regs[15];
        reg68k_live_regs[15] = cpu68k_regs.other_sp;
        cpu68k_regs.other_sp = a7;
    }
    reg68k_live_sr = value & 0xFFFF;
}

// Pushes lower A7 and store it before the write; pops read before A7 moves.
inline void push_long(uint32_t v)
{
    reg68k_live_regs[15] -= 4;
    write<SIZE_LONG>(reg68k_live_regs[15], v);
}
inline void push_word(uint32_t v)
{
    reg68k_live_regs[15] -= 2;
    write<SIZE_WORD>(reg68k_live_regs[15], v);
}
inline uint32_t pop_long()
{
    const uint32_t v = read<SIZE_LONG>(reg68k_live_regs[15]);
    reg68k_live_regs[15] += 4;
    return v;
}
inline uint32_t pop_word()
{
    const uint32_t v = read<SIZE_WORD>(reg68k_live_regs[15]);
    reg68k_live_regs[15] += 2;
    return v;
}

// ---------------------------------------------------------------------------
// Handler instances and family registration.

template <class Op, int N, bool Flags> void handler(const ipc* p) { Op::template run<insn<N>, Flags>(p); }

struct slot {
    uint16_t definition;
    cpu68k_handler plain;
    cpu68k_handler flags;
};

namespace detail {

// Definitions First..Last served by Op.
template <class Op, int First, int Last> struct definition_slots {
    static_assert(First >= 0 && First <= Last && Last < CPU68K_DEFINITIONS);
    static constexpr std::size_t count = Last - First + 1;

    template <int N> static constexpr slot one()
    {
        if constexpr (cpu68k_definitions[N].flags_written() == 0)
            return {N, &handler<Op, N, false>, &handler<Op, N, false>};
        else
            return {N, &handler<Op, N, false>, &handler<Op, N, true>};
    }
    template <std::size_t... I> static constexpr std::array<slot, count> make(std::index_sequence<I...>)
    {
        return {one<First + int(I)>()...};
    }
    static constexpr std::array<slot, count> slots = make(std::make_index_sequence<count>());
};

} // namespace detail

// The definitions of the named ranges From to To (core/cpu68k_table.h),
// both included, served by Op.
template <class Op, cpu68k_range From, cpu68k_range To = From>
struct defs : detail::definition_slots<Op, cpu68k_range_of(From).first, cpu68k_range_of(To).last> {
    static_assert(From <= To);
};

struct family {
    const char* name;
    std::span<const slot> slots;
};

template <class... Ranges> struct family_table {
    static constexpr std::size_t count = (Ranges::count + ...);
    static constexpr std::array<slot, count> slots = [] {
        std::array<slot, count> all{};
        std::size_t i = 0;
        ((std::copy(Ranges::slots.begin(), Ranges::slots.end(), all.begin() + i), i += Ranges::count), ...);
        return all;
    }();
};

template <class... Ranges> constexpr family family_of(const char* name)
{
    return {name, std::span<const slot>(family_table<Ranges...>::slots)};
}

} // namespace m68k

// Every family the core installs (m68k/families.cpp).
extern const std::span<const m68k::family* const> m68k_families;

// Fills cpu68k_handler_table from the families; 1 when two families claim
// one definition or a definition has none.
int m68k_install_families(std::span<const m68k::family* const> families);
