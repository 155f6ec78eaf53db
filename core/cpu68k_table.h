// The 1614 instruction definitions of the 68000 core, generated at compile
// time from the encoding, addressing-mode and clock rules of each group, in
// table order (definition n owns handler slots 2n and 2n+1).
//
// Every row is a compile-time constant, so a handler template can take its
// size, operand types, field positions, length and condition straight from
// `cpu68k_definitions[n]`.
#pragma once

#include <array>

#include "core/cpu68k.h"

namespace cpu68k_table_detail {

// The twelve addressing modes in table order.
enum mode : int { m_dn, m_an, m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci, m_imm };

constexpr uint16_t mode_bits[12] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
constexpr int ea_cost_bw[12] = {0, 0, 4, 6, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr int ea_cost_l[12] = {0, 0, 8, 10, 10, 12, 14, 12, 16, 12, 14, 8};

constexpr bool has_reg(int m) { return m <= m_index; }
constexpr uint32_t imm_type(uint32_t size)
{
    return size == SIZE_BYTE ? imm_byte : size == SIZE_WORD ? imm_word : imm_long;
}
constexpr uint32_t type_of(int m, uint32_t size)
{
    return m == m_imm ? imm_type(size) : uint32_t(m);
}
// Effective-address cost at the operation size.
constexpr int ea(int m, uint32_t size) { return size == SIZE_LONG ? ea_cost_l[m] : ea_cost_bw[m]; }
// Mask bits of an effective-address field in bits 0-5.
constexpr uint16_t ea_mask(int m) { return has_reg(m) ? 0x38 : 0x3F; }

constexpr uint32_t words_of(uint32_t type)
{
    switch (type) {
    case imm_byte: case imm_word: case addr_disp: case addr_index: case abs_word: case pc_disp: case pc_index:
        return 1;
    case abs_long: case imm_long:
        return 2;
    default:
        return 0;
    }
}

// Mode sets.
constexpr int all_modes[] = {m_dn, m_an, m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci, m_imm};
constexpr int data_modes[] = {m_dn, m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci, m_imm};
constexpr int data_alterable[] = {m_dn, m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl};
constexpr int memory_alterable[] = {m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl};
constexpr int control_modes[] = {m_ind, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci};
constexpr int memory_readable[] = {m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci};
constexpr int movem_to_mem_modes[] = {m_ind, m_pre, m_disp, m_index, m_absw, m_absl};
constexpr int movem_to_reg_modes[] = {m_ind, m_post, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci};
constexpr uint32_t sizes[] = {SIZE_BYTE, SIZE_WORD, SIZE_LONG};
// Conditions of Bcc, Scc and DBcc in table order: T, then HI to LE.
constexpr uint32_t conditions[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr uint8_t NONE = 0, XNZVC = CC_ALL, NZVC = CC_N | CC_Z | CC_V | CC_C, XZ = CC_X | CC_Z;
constexpr uint8_t XZC = CC_X | CC_Z | CC_C;

// Size bits 6-7 of the common encodings.
constexpr uint16_t size_bits(uint32_t size) { return uint16_t((size - 1) << 6); }

struct row {
    uint16_t mask, bits;
    uint32_t mnemonic, size, stype, dtype, positions, clocks;
    uint8_t read = NONE, written = NONE;
    uint32_t marks = 0, implied = 0, condition = 0;
};

class builder {
public:
    std::array<iib, CPU68K_DEFINITIONS> table{};
    int count = 0;

    constexpr void add(const row& r)
    {
        iib& d = table[count];
        d.mask = r.mask;
        d.bits = r.bits;
        d.mnemonic = r.mnemonic;
        d.flags = iib_flags_word(r.read, r.written, r.marks);
        d.size = r.size;
        d.stype = r.stype;
        d.dtype = r.dtype;
        d.field_positions = r.positions;
        d.implied_value = r.implied;
        d.condition = r.condition;
        d.handler_number = uint32_t(count);
        d.length = 1 + words_of(r.stype) + words_of(r.dtype);
        d.clocks = r.clocks;
        ++count;
    }

    // An operation with a source effective address in bits 0-5 and a data or
    // address register destination in bits 9-11.
    constexpr void ea_to_reg(uint16_t base, uint32_t mn, uint32_t size, int m, uint32_t dtype, uint32_t clocks,
                             uint8_t written)
    {
        add({uint16_t(0xF1C0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, type_of(m, size), dtype, 0x90,
             clocks, NONE, written});
    }
    // A data register source in bits 9-11 and an effective-address destination.
    constexpr void reg_to_ea(uint16_t base, uint32_t mn, uint32_t size, int m, uint32_t clocks, uint8_t written)
    {
        add({uint16_t(0xF1C0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, data_reg, type_of(m, size),
             0x09, clocks, NONE, written});
    }
    // A one-word opcode with only an effective address free: single-operand
    // instructions (the operand is the source) and the immediates of line 0.
    constexpr void single(uint16_t base, uint32_t mn, uint32_t size, uint32_t stype, int m, bool ea_is_source,
                          uint32_t clocks, uint8_t read, uint8_t written, uint32_t marks = 0)
    {
        uint32_t t = type_of(m, size);
        add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, ea_is_source ? t : stype,
             ea_is_source ? uint32_t(no_operand) : t, 0x00, clocks, read, written, marks});
    }
};

// Line 0 immediates: ORI, ANDI, SUBI, ADDI, EORI, CMPI.
constexpr void immediates(builder& b, uint16_t base, uint32_t mn, uint8_t written, bool compare)
{
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            uint32_t c;
            if (m == m_dn)
                c = compare ? (s == SIZE_LONG ? 14 : 8) : (s == SIZE_LONG ? 16 : 8);
            else
                c = (compare ? (s == SIZE_LONG ? 20 : 16) : (s == SIZE_LONG ? 12 : 20)) + ea(m, s);
            b.single(uint16_t(base | size_bits(s)), mn, s, imm_type(s), m, false, c, NONE, written);
        }
}

constexpr void to_sr(builder& b, uint16_t bits, uint32_t mn)
{
    b.add({0xFFFF, bits, mn, SIZE_BYTE, imm_byte, no_operand, 0x00, 20, XNZVC, NONE});
    b.add({0xFFFF, uint16_t(bits | 0x40), mn, SIZE_WORD, imm_word, no_operand, 0x00, 20, XNZVC, NONE,
           IIB_PRIVILEGED});
}

// MOVE source and destination costs.
constexpr int move_src_cost(int m) { return m == m_post ? 4 : ea_cost_bw[m]; }
constexpr int move_dst_cost(int m)
{
    constexpr int c[12] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
    return c[m];
}
// MOVE destination field: register in bits 9-11, mode in bits 6-8.
constexpr uint16_t move_dst_bits(int m)
{
    uint16_t b = mode_bits[m];
    return uint16_t(((b & 0x38) << 3) | (has_reg(m) ? 0 : (b & 7) << 9));
}

constexpr void moves(builder& b, uint16_t line, uint32_t size)
{
    for (int s : all_modes)
        for (int d : data_alterable)
            b.add({uint16_t(0xF000 | (has_reg(d) ? 0x01C0 : 0x0FC0) | ea_mask(s)),
                   uint16_t(line | move_dst_bits(d) | mode_bits[s]), 21, size, type_of(s, size), uint32_t(d), 0x90,
                   uint32_t(4 + move_src_cost(s) + move_dst_cost(d)), NONE, NZVC});
}

constexpr void moveas(builder& b, uint16_t line, uint32_t mn, uint32_t size)
{
    for (int s : all_modes)
        b.add({uint16_t(0xF1C0 | ea_mask(s)), uint16_t(line | 0x0040 | mode_bits[s]), mn, size, type_of(s, size),
               addr_reg, 0x90, uint32_t(4 + move_src_cost(s)), NONE, NONE});
}

// NEGX, CLR, NEG, NOT.
constexpr void negations(builder& b, uint16_t base, uint32_t mn, uint8_t read, uint8_t written)
{
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            uint32_t c = m == m_dn ? (s == SIZE_LONG ? 6 : 4) : (s == SIZE_LONG ? 12 : 8) + ea(m, s);
            b.single(uint16_t(base | size_bits(s)), mn, s, 0, m, true, c, read, written);
        }
}

constexpr void control_group(builder& b, uint16_t base, uint16_t reg_mask, uint32_t mn, uint32_t dtype,
                             uint32_t positions, const int (&clocks)[7], uint32_t marks)
{
    int i = 0;
    for (int m : control_modes) {
        b.add({uint16_t(reg_mask | 0xC0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, SIZE_LONG, uint32_t(m),
               dtype, positions, uint32_t(clocks[i++]), NONE, NONE, marks});
    }
}

// ADDQ or SUBQ with the quick field (nonzero) or the implied 8.
constexpr void quick(builder& b, uint16_t base, uint32_t mn, uint32_t mn_a, bool implied8, bool subq)
{
    const uint16_t qmask = implied8 ? 0x0E00 : 0;
    const uint32_t stype = implied8 ? imm_implied : quick3;
    const uint32_t pos = implied8 ? 0x00 : 0x09;
    const uint32_t marks = implied8 ? 0 : IIB_NONZERO_FIELD;
    const uint32_t implied = implied8 ? 8 : 0;
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            uint32_t c = m == m_dn ? (s == SIZE_LONG ? 8 : 4) : (s == SIZE_LONG ? 12 : 20) + ea(m, s);
            b.add({uint16_t(0xF1C0 | qmask | ea_mask(m)), uint16_t(base | size_bits(s) | mode_bits[m]), mn, s, stype,
                   uint32_t(m), pos, c, NONE, XNZVC, marks, implied});
        }
    // To an address register: SUBQ.W #q,An is listed with size long.
    b.add({uint16_t(0xF1F8 | qmask), uint16_t(base | 0x48), mn_a, subq ? SIZE_LONG : SIZE_WORD, stype, addr_reg, pos,
           8, NONE, NONE, marks, implied});
    b.add({uint16_t(0xF1F8 | qmask), uint16_t(base | 0x88), mn_a, SIZE_LONG, stype, addr_reg, pos, 8, NONE, NONE,
           marks, implied});
}

// OR, AND (no address-register source), SUB, ADD (with one) and CMP.
constexpr void ea_to_dn(builder& b, uint16_t line, uint32_t mn, bool with_an, bool plus2, uint8_t written)
{
    for (uint32_t s : sizes)
        for (int m : all_modes) {
            if (m == m_an && !with_an)
                continue;
            uint32_t c = s == SIZE_LONG ? 6 + ea(m, s) + (plus2 && (m <= m_an || m == m_imm) ? 2 : 0) : 4 + ea(m, s);
            b.ea_to_reg(uint16_t(line | size_bits(s)), mn, s, m, data_reg, c, written);
        }
}

constexpr void dn_to_mem(builder& b, uint16_t line, uint32_t mn, uint8_t written)
{
    for (uint32_t s : sizes)
        for (int m : memory_alterable)
            b.reg_to_ea(uint16_t(line | 0x0100 | size_bits(s)), mn, s, m, (s == SIZE_LONG ? 12 : 8) + ea(m, s),
                        written);
}

// MULU, MULS, DIVU, DIVS, CHK: word source in bits 0-5, Dn in bits 9-11.
constexpr void word_ea_to_dn(builder& b, uint16_t bits, uint32_t mn, uint32_t base_clocks, uint8_t written)
{
    for (int m : data_modes)
        b.ea_to_reg(bits, mn, SIZE_WORD, m, data_reg, base_clocks + ea(m, SIZE_WORD), written);
}

// SUBA, ADDA, CMPA.
constexpr void ea_to_an(builder& b, uint16_t bits, uint32_t mn, uint32_t size, uint8_t written, bool compare)
{
    for (int m : all_modes) {
        uint32_t c;
        if (compare)
            c = 6 + ea(m, size);
        else if (size == SIZE_WORD)
            c = 8 + ea(m, size);
        else
            c = 6 + ea(m, size) + (m <= m_an || m == m_imm ? 2 : 0);
        b.ea_to_reg(bits, mn, size, m, addr_reg, c, written);
    }
}

// ADDX, SUBX, ABCD, SBCD: register and -(An) forms.
constexpr void extended(builder& b, uint16_t bits, uint32_t mn, uint32_t size, bool memory, uint32_t clocks,
                        uint8_t read, uint8_t written)
{
    uint32_t t = memory ? addr_predec : data_reg;
    b.add({0xF1F8, uint16_t(bits | (memory ? 8 : 0)), mn, size, t, t, 0x90, clocks, read, written});
}

constexpr void bit_ops_static(builder& b)
{
    for (uint32_t op = 0; op < 4; ++op)
        for (int m : memory_readable) {
            if (op != 0 && m >= m_pcd)
                continue;
            b.add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(0x0800 | op << 6 | mode_bits[m]), 17 + op, SIZE_BYTE,
                   imm_byte, uint32_t(m), 0x00, op == 0 ? 12u : 16u, NONE, CC_Z});
        }
    for (uint32_t op = 0; op < 4; ++op)
        b.add({0xFFF8, uint16_t(0x0800 | op << 6), 17 + op, SIZE_LONG, imm_byte, data_reg, 0x00, op == 0 ? 10u : 14u,
               NONE, CC_Z});
}

constexpr void bit_ops_dynamic(builder& b)
{
    for (uint32_t op = 0; op < 4; ++op)
        for (int m : memory_readable) {
            if (op != 0 && m >= m_pcd)
                continue;
            b.add({uint16_t(0xF1C0 | ea_mask(m)), uint16_t(0x0100 | op << 6 | mode_bits[m]), 17 + op, SIZE_BYTE,
                   data_reg, uint32_t(m), 0x09, op == 0 ? 4u : 8u, NONE, CC_Z});
        }
    for (uint32_t op = 0; op < 4; ++op)
        b.add({0xF1F8, uint16_t(0x0100 | op << 6), 17 + op, SIZE_LONG, data_reg, data_reg, 0x09, op == 0 ? 6u : 10u,
               NONE, CC_Z});
}

// Line E: four kinds in one direction, on registers and in memory.
constexpr void register_shifts(builder& b, uint16_t dir, uint32_t first_mn)
{
    for (int form = 0; form < 3; ++form)          // #q, #8, Dn
        for (uint32_t kind = 0; kind < 4; ++kind) // AS, LS, ROX, RO
            for (uint32_t s : sizes) {
                uint16_t bits = uint16_t(0xE000 | dir | size_bits(s) | kind << 3 | (form == 2 ? 0x20 : 0));
                uint8_t read = kind == 2 ? CC_X : NONE;
                uint8_t written = kind == 3 ? NZVC : XNZVC;
                uint32_t clocks = form == 2 && s == SIZE_LONG ? 10 : 8;
                if (form == 0)
                    b.add({0xF1F8, bits, first_mn + kind, s, quick3, data_reg, 0x09, clocks, read, written,
                           IIB_NONZERO_FIELD});
                else if (form == 1)
                    b.add({0xFFF8, bits, first_mn + kind, s, imm_implied, data_reg, 0x00, clocks, read, written, 0,
                           8});
                else
                    b.add({0xF1F8, bits, first_mn + kind, s, data_reg, data_reg, 0x09, clocks, read, written});
            }
}

constexpr void memory_shifts(builder& b, uint16_t dir, uint32_t first_mn)
{
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (int m : memory_alterable)
            b.add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(0xE0C0 | dir | kind << 9 | mode_bits[m]), first_mn + kind,
                   SIZE_WORD, imm_implied, uint32_t(m), 0x00, 8, kind == 2 ? CC_X : NONE, kind == 3 ? NZVC : XNZVC,
                   0, 1});
}

constexpr std::array<iib, CPU68K_DEFINITIONS> build()
{
    builder b;
    constexpr uint32_t ENDS = IIB_ENDS_BLOCK, PRIV = IIB_PRIVILEGED;

    // Line 0.
    immediates(b, 0x0000, 1, NZVC, false);              // ORI 0-23
    to_sr(b, 0x003C, 2);                                // ORI to CCR/SR 24-25
    immediates(b, 0x0200, 3, NZVC, false);              // ANDI 26-49
    to_sr(b, 0x023C, 4);                                // 50-51
    immediates(b, 0x0400, 7, XNZVC, false);             // SUBI 52-75
    immediates(b, 0x0600, 10, XNZVC, false);            // ADDI 76-99
    bit_ops_static(b);                                  // 100-133
    to_sr(b, 0x0A3C, 6);                                // EORI to CCR/SR 134-135
    immediates(b, 0x0A00, 5, NZVC, false);              // EORI 136-159
    immediates(b, 0x0C00, 15, NZVC, true);              // CMPI 160-183
    b.add({0xF1F8, 0x0108, 23, SIZE_WORD, addr_disp, data_reg, 0x90, 16});   // MOVEP 184-187
    b.add({0xF1F8, 0x0148, 23, SIZE_LONG, addr_disp, data_reg, 0x90, 24});
    b.add({0xF1F8, 0x0188, 24, SIZE_WORD, data_reg, addr_disp, 0x09, 16});
    b.add({0xF1F8, 0x01C8, 24, SIZE_LONG, data_reg, addr_disp, 0x09, 24});
    bit_ops_dynamic(b);                                 // 188-221

    // Lines 1-3.
    moves(b, 0x1000, SIZE_BYTE);                        // 222-317
    moves(b, 0x2000, SIZE_LONG);                        // 318-413
    moveas(b, 0x2000, 21, SIZE_LONG);                   // 414-425
    moves(b, 0x3000, SIZE_WORD);                        // 426-521
    moveas(b, 0x3000, 22, SIZE_WORD);                   // 522-533

    // Line 4.
    negations(b, 0x4000, 32, XZ, XNZVC);                // NEGX 534-557
    negations(b, 0x4200, 33, NZVC, NZVC);               // CLR 558-581 (lists the flags it writes as read)
    negations(b, 0x4400, 31, NONE, XNZVC);              // NEG 582-605
    negations(b, 0x4600, 34, NONE, NZVC);               // NOT 606-629
    for (int m : data_alterable)                        // MOVE from SR 630-637
        b.single(0x40C0, 25, SIZE_WORD, 0, m, true, m == m_dn ? 6 : 8 + ea(m, SIZE_WORD), XNZVC, NONE);
    for (int m : data_modes)                            // MOVE to CCR 638-648
        b.single(0x44C0, 26, SIZE_BYTE, 0, m, true, 12 + ea(m, SIZE_BYTE), NONE, XNZVC);
    for (int m : data_modes)                            // MOVE to SR 649-659
        b.single(0x46C0, 26, SIZE_WORD, 0, m, true, 12 + ea(m, SIZE_WORD), NONE, XNZVC, PRIV);
    for (int m : data_alterable)                        // NBCD 660-667
        b.single(0x4800, 37, SIZE_BYTE, 0, m, true, m == m_dn ? 6 : 8 + ea(m, SIZE_BYTE), XZ, XZC);
    b.add({0xFFF8, 0x4840, 38, SIZE_LONG, data_reg, no_operand, 0x00, 4, NONE, NZVC});  // SWAP 668
    control_group(b, 0x4840, 0xFF00, 39, no_operand, 0x00, {12, 16, 20, 16, 20, 16, 20}, 0);  // PEA 669-675
    b.add({0xFFF8, 0x4880, 41, SIZE_WORD, data_reg, no_operand, 0x00, 4, NONE, NZVC});  // EXT.W 676
    for (int m : movem_to_mem_modes)                    // MOVEM.W to memory 677-682
        b.single(0x4880, 27, SIZE_WORD, imm_word, m, false, 16, NONE, NONE);
    b.add({0xFFF8, 0x48C0, 41, SIZE_LONG, data_reg, no_operand, 0x00, 4, NONE, NZVC});  // EXT.L 683
    for (int m : movem_to_mem_modes)                    // MOVEM.L to memory 684-689
        b.single(0x48C0, 27, SIZE_LONG, imm_word, m, false, 16, NONE, NONE);
    for (uint32_t s : sizes)                            // TST 690-713
        for (int m : data_alterable)
            b.single(uint16_t(0x4A00 | size_bits(s)), 43, s, 0, m, true, 4 + ea(m, s), NONE, NZVC);
    for (int m : data_alterable)                        // TAS 714-721
        b.single(0x4AC0, 44, SIZE_BYTE, 0, m, true, m == m_dn ? 4 : 10 + ea(m, SIZE_BYTE), NONE, NZVC);
    b.add({0xFFFF, 0x4AFC, 0, SIZE_NONE, no_operand, no_operand, 0x00, 0, NONE, NONE, ENDS});  // ILLEGAL 722
    for (uint32_t s : {SIZE_WORD, SIZE_LONG})           // MOVEM to registers 723-738 (bit 6: long)
        for (int m : movem_to_reg_modes)
            b.single(s == SIZE_LONG ? 0x4CC0 : 0x4C80, 28, s, imm_word, m, false, 20, NONE, NONE);
    b.add({0xFFF0, 0x4E40, 47, SIZE_NONE, field4, no_operand, 0x00, 4, XNZVC, NONE, ENDS});       // TRAP 739
    b.add({0xFFF8, 0x4E50, 51, SIZE_LONG, imm_word, addr_reg, 0x00, 16});                          // LINK 740
    b.add({0xFFF8, 0x4E58, 52, SIZE_LONG, addr_reg, no_operand, 0x00, 12});                        // UNLK 741
    b.add({0xFFF8, 0x4E60, 29, SIZE_LONG, addr_reg, no_operand, 0x00, 4});                         // MOVE An,USP 742
    b.add({0xFFF8, 0x4E68, 30, SIZE_LONG, addr_reg, no_operand, 0x00, 4});                         // MOVE USP,An 743
    b.add({0xFFFF, 0x4E70, 48, SIZE_NONE, no_operand, no_operand, 0x00, 132, NONE, NONE, PRIV | ENDS});  // RESET
    b.add({0xFFFF, 0x4E71, 49, SIZE_NONE, no_operand, no_operand, 0x00, 4});                       // NOP 745
    b.add({0xFFFF, 0x4E72, 50, SIZE_NONE, imm_word, no_operand, 0x00, 4, NONE, XNZVC, PRIV | ENDS});  // STOP 746
    b.add({0xFFFF, 0x4E73, 53, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, XNZVC, PRIV | ENDS});  // RTE
    b.add({0xFFFF, 0x4E75, 54, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, NONE, ENDS});     // RTS 748
    b.add({0xFFFF, 0x4E76, 46, SIZE_NONE, no_operand, no_operand, 0x00, 4, CC_V, NONE, ENDS});      // TRAPV 749
    b.add({0xFFFF, 0x4E77, 55, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, XNZVC, ENDS});    // RTR 750
    control_group(b, 0x4E80, 0xFF00, 56, no_operand, 0x00, {16, 18, 22, 18, 20, 18, 22}, ENDS);    // JSR 751-757
    control_group(b, 0x4EC0, 0xFF00, 57, no_operand, 0x00, {8, 10, 14, 10, 12, 10, 14}, ENDS);     // JMP 758-764
    word_ea_to_dn(b, 0x4180, 45, 10, CC_N);                                                         // CHK 765-775
    control_group(b, 0x41C0, 0xF100, 40, addr_reg, 0x90, {4, 8, 12, 8, 12, 8, 12}, 0);             // LEA 776-782

    // Line 5.
    quick(b, 0x5000, 10, 11, false, false);             // ADDQ #1-7 783-808
    quick(b, 0x5100, 7, 8, false, true);                // SUBQ #1-7 809-834
    quick(b, 0x5000, 10, 11, true, false);              // ADDQ #8 835-860
    quick(b, 0x5100, 7, 8, true, true);                 // SUBQ #8 861-886
    for (int m : data_alterable)                        // Scc 887-1006
        for (uint32_t cc : conditions)
            b.add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(0x50C0 | cc << 8 | mode_bits[m]), 58, SIZE_BYTE,
                   uint32_t(m), no_operand, 0x00, uint32_t(m == m_dn ? 4 : 8 + ea(m, SIZE_BYTE)), XNZVC, NONE, 0, 0,
                   cc});
    for (int m : data_alterable)                        // SF 1007-1014
        b.single(0x51C0, 59, SIZE_BYTE, 0, m, true, m == m_dn ? 4 : 8 + ea(m, SIZE_BYTE), XNZVC, NONE);
    for (uint32_t cc : conditions)                      // DBcc 1015-1029
        b.add({0xFFF8, uint16_t(0x50C8 | cc << 8), 60, SIZE_WORD, imm_word, data_reg, 0x00, 10, XNZVC, NONE, ENDS, 0,
               cc});
    b.add({0xFFF8, 0x51C8, 61, SIZE_WORD, imm_word, data_reg, 0x00, 10, XNZVC, NONE, ENDS});       // DBF 1030

    // Line 6.
    for (uint32_t cc : conditions)                      // Bcc.W 1031-1045
        b.add({0xFFFF, uint16_t(0x6000 | cc << 8), 62, SIZE_WORD, imm_word, no_operand, 0x00, 10, XNZVC, NONE, ENDS,
               0, cc});
    b.add({0xFFFF, 0x6100, 63, SIZE_WORD, imm_word, no_operand, 0x00, 18, XNZVC, NONE, ENDS});      // BSR.W 1046
    for (uint32_t cc : conditions)                      // Bcc.B 1047-1061
        b.add({0xFF00, uint16_t(0x6000 | cc << 8), 62, SIZE_BYTE, field8, no_operand, 0x00, 10, XNZVC, NONE,
               ENDS | IIB_NONZERO_FIELD, 0, cc});
    b.add({0xFF00, 0x6100, 63, SIZE_BYTE, field8, no_operand, 0x00, 18, XNZVC, NONE, ENDS | IIB_NONZERO_FIELD});

    // Line 7.
    b.add({0xF100, 0x7000, 21, SIZE_LONG, field8_signed, data_reg, 0x90, 8, NONE, NZVC});          // MOVEQ 1063

    // Line 8.
    ea_to_dn(b, 0x8000, 1, false, true, NZVC);          // OR <ea>,Dn 1064-1096
    dn_to_mem(b, 0x8000, 1, NZVC);                      // OR Dn,<ea> 1097-1117
    word_ea_to_dn(b, 0x80C0, 64, 132, NZVC);            // DIVU 1118-1128
    word_ea_to_dn(b, 0x81C0, 65, 150, NZVC);            // DIVS 1129-1139
    extended(b, 0x8100, 36, SIZE_BYTE, false, 6, XZ, XZC);   // SBCD 1140-1141
    extended(b, 0x8100, 36, SIZE_BYTE, true, 18, XZ, XZC);

    // Line 9.
    ea_to_dn(b, 0x9000, 7, true, true, XNZVC);          // SUB <ea>,Dn 1142-1177
    dn_to_mem(b, 0x9000, 7, XNZVC);                     // SUB Dn,<ea> 1178-1198
    ea_to_an(b, 0x90C0, 8, SIZE_WORD, NONE, false);     // SUBA.W 1199-1210
    ea_to_an(b, 0x91C0, 8, SIZE_LONG, NONE, false);     // SUBA.L 1211-1222
    for (bool memory : {false, true})                   // SUBX 1223-1228
        for (uint32_t s : sizes)
            extended(b, uint16_t(0x9100 | size_bits(s)), 9, s, memory,
                     memory ? (s == SIZE_LONG ? 30 : 18) : (s == SIZE_LONG ? 8 : 4), XZ, XNZVC);

    // Line B.
    ea_to_dn(b, 0xB000, 15, true, false, NZVC);         // CMP 1229-1264
    ea_to_an(b, 0xB0C0, 16, SIZE_WORD, NZVC, true);     // CMPA.W 1265-1276
    for (uint32_t s : sizes)                            // EOR 1277-1300
        for (int m : data_alterable)
            b.reg_to_ea(uint16_t(0xB100 | size_bits(s)), 5, s, m,
                        m == m_dn ? (s == SIZE_LONG ? 8 : 4) : (s == SIZE_LONG ? 12 : 8) + ea(m, s), NZVC);
    for (uint32_t s : sizes)                            // CMPM 1301-1303
        b.add({0xF1F8, uint16_t(0xB108 | size_bits(s)), 15, s, addr_postinc, addr_postinc, 0x90,
               s == SIZE_LONG ? 32u : 24u, NONE, NZVC});
    ea_to_an(b, 0xB1C0, 15, SIZE_LONG, NZVC, true);     // CMPA.L 1304-1315

    // Line C.
    ea_to_dn(b, 0xC000, 3, false, true, NZVC);          // AND <ea>,Dn 1316-1348
    dn_to_mem(b, 0xC000, 3, NZVC);                      // AND Dn,<ea> 1349-1369
    word_ea_to_dn(b, 0xC0C0, 13, 38, NZVC);             // MULU 1370-1380
    word_ea_to_dn(b, 0xC1C0, 14, 38, NZVC);             // MULS 1381-1391
    extended(b, 0xC100, 35, SIZE_BYTE, false, 6, XZ, XZC);   // ABCD 1392-1393
    extended(b, 0xC100, 35, SIZE_BYTE, true, 18, XZ, XZC);
    b.add({0xF1F8, 0xC140, 42, SIZE_LONG, data_reg, data_reg, 0x90, 6});    // EXG 1394-1396
    b.add({0xF1F8, 0xC148, 42, SIZE_LONG, addr_reg, addr_reg, 0x90, 6});
    b.add({0xF1F8, 0xC188, 42, SIZE_LONG, data_reg, addr_reg, 0x09, 6});

    // Line D.
    ea_to_dn(b, 0xD000, 10, true, true, XNZVC);         // ADD <ea>,Dn 1397-1432
    dn_to_mem(b, 0xD000, 10, XNZVC);                    // ADD Dn,<ea> 1433-1453
    ea_to_an(b, 0xD0C0, 11, SIZE_WORD, NONE, false);    // ADDA.W 1454-1465
    ea_to_an(b, 0xD1C0, 11, SIZE_LONG, NONE, false);    // ADDA.L 1466-1477
    for (bool memory : {false, true})                   // ADDX 1478-1483
        for (uint32_t s : sizes)
            extended(b, uint16_t(0xD100 | size_bits(s)), 12, s, memory,
                     memory ? (s == SIZE_LONG ? 30 : 18) : (s == SIZE_LONG ? 8 : 4), XZ, XNZVC);

    // Line E.
    register_shifts(b, 0x0000, 66);                     // right 1484-1519
    register_shifts(b, 0x0100, 70);                     // left 1520-1555
    memory_shifts(b, 0x0000, 66);                       // right 1556-1583
    memory_shifts(b, 0x0100, 70);                       // left 1584-1611

    // Lines A and F.
    b.add({0xF000, 0xA000, 74, SIZE_NONE, field12, no_operand, 0x00, 4, XNZVC, NONE, ENDS});       // 1612
    b.add({0xF000, 0xF000, 75, SIZE_NONE, field12, no_operand, 0x00, 4, XNZVC, NONE, ENDS});       // 1613

    if (b.count != CPU68K_DEFINITIONS)
        throw "definition count";
    return b.table;
}

} // namespace cpu68k_table_detail

inline constexpr std::array<iib, CPU68K_DEFINITIONS> cpu68k_definitions = cpu68k_table_detail::build();
