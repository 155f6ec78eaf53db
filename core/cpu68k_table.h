// The 1614 instruction definitions of the 68000 core, generated at compile
// time from the encoding, addressing-mode and clock rules of each group, in
// table order (definition n owns handler slots 2n and 2n+1).
//
// Every row is a compile-time constant, so a handler template can take its
// size, operand types, field positions, length and condition straight from
// `cpu68k_definitions[n]`. The builder names each run of rows it adds
// (`cpu68k_range`); the handler families bind their templates to those
// names, never to row numbers.
#pragma once

#include <array>

#include "core/cpu68k.h"

// The named runs of definitions, in table order: mostly one mnemonic in one
// form (`sub_to_dn` is SUB <ea>,Dn; `addq_a_8` is ADDQ #8,An).
enum class cpu68k_range : int {
    // Line 0.
    ori, ori_sr, andi, andi_sr, subi, addi, bit_imm, eori_sr, eori, cmpi, movep_to_reg, movep_to_mem, bit_reg,
    // Lines 1-3.
    move_b, move_l, movea_l, move_w, movea_w,
    // Line 4.
    negx, clr, neg, not_, move_from_sr, move_to_ccr, move_to_sr, nbcd, swap, pea, ext_w, movem_w_to_mem, ext_l,
    // movem_l_to_mem follows ext_l because EXT.L and MOVEM.L to memory share the base 0x48C0: mode
    // 000 belongs to EXT.L, and the MOVEM rows start at (An).
    movem_l_to_mem, tst, tas, illegal, movem_to_reg, trap, link, unlk, move_to_usp, move_from_usp, reset, nop, stop,
    rte, rts, trapv, rtr, jsr, jmp, chk, lea,
    // Line 5.
    addq, addq_a, subq, subq_a, addq_8, addq_a_8, subq_8, subq_a_8, scc, sf, dbcc, dbf,
    // Line 6.
    bcc_w, bsr_w, bcc_b, bsr_b,
    // Line 7.
    moveq,
    // Line 8.
    or_to_dn, or_to_mem, divu, divs, sbcd,
    // Line 9.
    sub_to_dn, sub_to_mem, suba_w, suba_l, subx,
    // Line B.
    cmp, cmpa_w, eor, cmpm, cmpa_l,
    // Line C.
    and_to_dn, and_to_mem, mulu, muls, abcd, exg,
    // Line D.
    add_to_dn, add_to_mem, adda_w, adda_l, addx,
    // Line E.
    shift_reg_right, shift_reg_left, shift_mem_right, shift_mem_left,
    // Lines A and F.
    line_a, line_f,
};
// One slot per named run, so `ranges` indexed by int(r) fits exactly; build checks that line_f was
// the last run opened.
constexpr int CPU68K_RANGES = int(cpu68k_range::line_f) + 1;

// The first and last definition of a named run.
struct cpu68k_range_bounds {
    // Index of the run's first row in cpu68k_definitions.
    int first;
    // Index of the run's last row, inclusive; close() makes sure it is not below first.
    int last;
};

namespace cpu68k_table_detail {

// The twelve addressing modes in table order.
enum mode : int { m_dn, m_an, m_ind, m_post, m_pre, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci, m_imm };

// Six-bit mode and register values for bits 0-5 of each mode. Modes 0-6 leave the register bits
// zero, while modes 7-11 are mode 111 with the register field picking the variant: (xxx).L is
// 0x39.
constexpr uint16_t mode_bits[12] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
// Extra clocks an effective address costs at byte or word size, indexed by mode; registers cost
// nothing and #imm costs 4.
constexpr int ea_cost_bw[12] = {0, 0, 4, 6, 6, 8, 10, 8, 12, 8, 10, 4};
// The same at long size, where every non-register mode costs 4 more than in ea_cost_bw: (d16,An)
// goes from 8 to 12, and registers stay at 0.
constexpr int ea_cost_l[12] = {0, 0, 8, 10, 10, 12, 14, 12, 16, 12, 14, 8};

// True for Dn through (d8,An,Xn), the modes whose low three bits hold a register number and so
// stay free in a mask.
constexpr bool has_reg(int m) { return m <= m_index; }
// Any size but byte or word, SIZE_NONE included, gives imm_long.
constexpr uint32_t imm_type(uint32_t size)
{
    return size == SIZE_BYTE ? imm_byte : size == SIZE_WORD ? imm_word : imm_long;
}
// Modes 0-10 share their numbers with operand types data_reg to pc_index, so the mode doubles as
// the type; only #imm needs the size, e.g. m_imm at SIZE_WORD is imm_word.
constexpr uint32_t type_of(int m, uint32_t size)
{
    return m == m_imm ? imm_type(size) : uint32_t(m);
}
// Effective-address cost at the operation size.
constexpr int ea(int m, uint32_t size) { return size == SIZE_LONG ? ea_cost_l[m] : ea_cost_bw[m]; }
// Mask bits of an effective-address field in bits 0-5.
constexpr uint16_t ea_mask(int m) { return has_reg(m) ? 0x38 : 0x3F; }

// Extension words an operand adds after the opcode word. A byte immediate still fills a whole
// word, long addresses and long immediates take two, and registers, plain indirect forms, quick
// and implied fields take none.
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
// MOVEM to memory takes -(An) but not (An)+, and the other direction takes (An)+ and the PC modes
// but not -(An); neither lists Dn or An.
constexpr int movem_to_mem_modes[] = {m_ind, m_pre, m_disp, m_index, m_absw, m_absl};
constexpr int movem_to_reg_modes[] = {m_ind, m_post, m_disp, m_index, m_absw, m_absl, m_pcd, m_pci};
// Sizes in the order rows are generated; size_bits turns them into 0x00, 0x40 and 0x80.
constexpr uint32_t sizes[] = {SIZE_BYTE, SIZE_WORD, SIZE_LONG};
// Conditions of Bcc, Scc and DBcc in table order: T, then HI to LE.
constexpr uint32_t conditions[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Flag sets for a row's read and written masks, in the CC_ bit layout that iib_flags_word packs.
constexpr uint8_t NONE = 0, XNZVC = CC_ALL, NZVC = CC_N | CC_Z | CC_V | CC_C, XZ = CC_X | CC_Z;
constexpr uint8_t XZC = CC_X | CC_Z | CC_C;

// Size bits 6-7 of the common encodings.
constexpr uint16_t size_bits(uint32_t size) { return uint16_t((size - 1) << 6); }

// Row arguments in the order builder::add copies them; the last five default to no flags, no
// marks, no implied value and condition 0, so short brace lists leave them out.
struct row {
    uint16_t mask, bits;
    uint32_t mnemonic, size, stype, dtype, positions, clocks;
    uint8_t read = NONE, written = NONE;
    uint32_t marks = 0, implied = 0, condition = 0;
};

// Fills the definition table one row at a time. Every failed check is a throw, and because build
// runs in a constant expression, a throw stops compilation rather than reaching run time.
class builder {
public:
    std::array<iib, CPU68K_DEFINITIONS> table{};
    std::array<cpu68k_range_bounds, CPU68K_RANGES> ranges{};
    // Rows added so far, which is also the handler number the next row gets.
    int count = 0;
    // -1 until the first start.
    int open = -1; // the range rows go to

    // Starts the named range at the next row. Ranges come in the order of
    // their names, each holds at least one row, and they cover the table.
    constexpr void start(cpu68k_range r)
    {
        // Closing first records the previous run's last row, so each run ends where the next
        // begins.
        close();
        // Each start must name the run right after the open one, so the first must be ori and none
        // can be skipped or repeated.
        if (int(r) != open + 1)
            throw "range out of order";
        open = int(r);
        ranges[open].first = count;
    }
    constexpr void close()
    {
        // Nothing to finish before the first run; build calls close once more at the end for
        // line_f.
        if (open >= 0) {
            ranges[open].last = count - 1;
            if (ranges[open].last < ranges[open].first)
                throw "empty range";
        }
    }

    // Copies a row into the next slot, packing the flag masks and marks with iib_flags_word and
    // deriving the length; a row added with no run open throws.
    constexpr void add(const row& r)
    {
        if (open < 0)
            throw "row outside a range";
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
        // Opcode word plus both operands' extension words: MOVE.L #imm,(d16,A1) is 1 + 2 + 1 = 4
        // words.
        d.length = 1 + words_of(r.stype) + words_of(r.dtype);
        d.clocks = r.clocks;
        ++count;
    }

    // An operation with a source effective address in bits 0-5 and a data or
    // address register destination in bits 9-11.
    constexpr void ea_to_reg(uint16_t base, uint32_t mn, uint32_t size, int m, uint32_t dtype, uint32_t clocks,
                             uint8_t written)
    {
        // Mask 0xF1C0 fixes the line and the opmode in bits 6-8 but frees the register in bits
        // 9-11; the EA mode is fixed and its register freed when it has one. Positions 0x90 read
        // the source at bit 0 and the destination at bit 9.
        add({uint16_t(0xF1C0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, type_of(m, size), dtype, 0x90,
             clocks, NONE, written});
    }
    // A data register source in bits 9-11 and an effective-address destination.
    constexpr void reg_to_ea(uint16_t base, uint32_t mn, uint32_t size, int m, uint32_t clocks, uint8_t written)
    {
        // Positions 0x09 reverse that: the data register source comes from bit 9 and the EA
        // destination from bit 0.
        add({uint16_t(0xF1C0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, data_reg, type_of(m, size),
             0x09, clocks, NONE, written});
    }
    // A one-word opcode with only an effective address free: single-operand
    // instructions (the operand is the source) and the immediates of line 0.
    constexpr void single(uint16_t base, uint32_t mn, uint32_t size, uint32_t stype, int m, bool ea_is_source,
                          uint32_t clocks, uint8_t read, uint8_t written, uint32_t marks = 0)
    {
        // With the EA as destination, the given stype (an immediate held in extension words)
        // becomes the source; positions are 0 for both.
        uint32_t t = type_of(m, size);
        add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(base | mode_bits[m]), mn, size, ea_is_source ? t : stype,
             ea_is_source ? uint32_t(no_operand) : t, 0x00, clocks, read, written, marks});
    }
};

// Line 0 immediates: ORI, ANDI, SUBI, ADDI, EORI, CMPI.
constexpr void immediates(builder& b, uint16_t base, uint32_t mn, uint8_t written, bool compare)
{
    // Three sizes times eight data-alterable modes gives 24 rows per instruction, bytes first.
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            uint32_t c;
            // Register forms take a flat cost by size; memory forms add the EA cost at the
            // operation size to a base chosen by compare and size.
            if (m == m_dn)
                c = compare ? (s == SIZE_LONG ? 14 : 8) : (s == SIZE_LONG ? 16 : 8);
            else
                c = (compare ? (s == SIZE_LONG ? 20 : 16) : (s == SIZE_LONG ? 12 : 20)) + ea(m, s);
            // The immediate's type follows the size, so ORI.L carries imm_long and its two
            // extension words.
            b.single(uint16_t(base | size_bits(s)), mn, s, imm_type(s), m, false, c, NONE, written);
        }
}

// Two fully fixed rows: the byte form at the given bits, and the word form with bit 6 set, which
// alone is privileged (ORI 0x003C and 0x007C). Both read every flag.
constexpr void to_sr(builder& b, uint16_t bits, uint32_t mn)
{
    b.add({0xFFFF, bits, mn, SIZE_BYTE, imm_byte, no_operand, 0x00, 20, XNZVC, NONE});
    b.add({0xFFFF, uint16_t(bits | 0x40), mn, SIZE_WORD, imm_word, no_operand, 0x00, 20, XNZVC, NONE,
           IIB_PRIVILEGED});
}

// MOVE source and destination costs.
constexpr int move_src_cost(int m) { return m == m_post ? 4 : ea_cost_bw[m]; }
// Indexed by mode; the PC and immediate entries are 0 because moves only takes data-alterable
// destinations.
constexpr int move_dst_cost(int m)
{
    constexpr int c[12] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
    return c[m];
}
// MOVE destination field: register in bits 9-11, mode in bits 6-8.
constexpr uint16_t move_dst_bits(int m)
{
    // The mode part moves from bits 3-5 up to bits 6-8, and for modes 7-11 the register part moves
    // to bits 9-11: (xxx).L 0x39 becomes 0x1C0 | 0x200 = 0x3C0.
    uint16_t b = mode_bits[m];
    return uint16_t(((b & 0x38) << 3) | (has_reg(m) ? 0 : (b & 7) << 9));
}

constexpr void moves(builder& b, uint16_t line, uint32_t size)
{
    // Every source mode against every data-alterable destination gives 96 rows per size. The mask
    // frees each register field only when its mode has one, and MOVE.B (d16,A0),(xxx).L costs 4 +
    // 8 + 12 = 24.
    for (int s : all_modes)
        for (int d : data_alterable)
            b.add({uint16_t(0xF000 | (has_reg(d) ? 0x01C0 : 0x0FC0) | ea_mask(s)),
                   uint16_t(line | move_dst_bits(d) | mode_bits[s]), MN_MOVE, size, type_of(s, size), uint32_t(d), 0x90,
                   uint32_t(4 + move_src_cost(s) + move_dst_cost(d)), NONE, NZVC});
}

constexpr void moveas(builder& b, uint16_t line, uint32_t mn, uint32_t size)
{
    // 0x0040 puts mode 001 in bits 6-8 with the An number free in bits 9-11; flags are untouched,
    // and the cost is 4 plus the source cost.
    for (int s : all_modes)
        b.add({uint16_t(0xF1C0 | ea_mask(s)), uint16_t(line | 0x0040 | mode_bits[s]), mn, size, type_of(s, size),
               addr_reg, 0x90, uint32_t(4 + move_src_cost(s)), NONE, NONE});
}

// NEGX, CLR, NEG, NOT.
constexpr void negations(builder& b, uint16_t base, uint32_t mn, uint8_t read, uint8_t written)
{
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            // Dn costs 4, or 6 at long; memory costs 8, or 12 at long, plus EA: NEG.W (A0) is 8 +
            // 4 = 12.
            uint32_t c = m == m_dn ? (s == SIZE_LONG ? 6 : 4) : (s == SIZE_LONG ? 12 : 8) + ea(m, s);
            // The stype argument 0 goes unused because the EA is the source.
            b.single(uint16_t(base | size_bits(s)), mn, s, 0, m, true, c, read, written);
        }
}

// One long-sized row per control mode, with the mode number as source type. reg_mask 0xFF00 fixes
// bits 8-15, while 0xF100 leaves bits 9-11 free for LEA's An. The clocks follow control_modes
// order.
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
constexpr void quick(builder& b, cpu68k_range to_ea, cpu68k_range to_an, uint16_t base, uint32_t mn, uint32_t mn_a,
                     bool implied8, bool subq)
{
    // For #8 the quick field in bits 9-11 is fixed at zero; otherwise it stays free and the rows
    // carry IIB_NONZERO_FIELD. 0x5040 (field 0, ADDQ.W to D0) fits both the #q mask 0xF1F8 and the
    // #8 mask 0xFFF8, and only that mark tells them apart.
    const uint16_t qmask = implied8 ? 0x0E00 : 0;
    const uint32_t stype = implied8 ? imm_implied : quick3;
    const uint32_t pos = implied8 ? 0x00 : 0x09;
    const uint32_t marks = implied8 ? 0 : IIB_NONZERO_FIELD;
    // The #8 rows hold their count in implied_value and read no field, hence positions 0.
    const uint32_t implied = implied8 ? 8 : 0;
    // Each call opens two runs, the Dn and memory one and the An one, so the calls must follow
    // range order.
    b.start(to_ea);
    for (uint32_t s : sizes)
        for (int m : data_alterable) {
            uint32_t c = m == m_dn ? (s == SIZE_LONG ? 8 : 4) : (s == SIZE_LONG ? 12 : 20) + ea(m, s);
            b.add({uint16_t(0xF1C0 | qmask | ea_mask(m)), uint16_t(base | size_bits(s) | mode_bits[m]), mn, s, stype,
                   uint32_t(m), pos, c, NONE, XNZVC, marks, implied});
        }
    // To an address register: SUBQ.W #q,An is listed with size long.
    b.start(to_an);
    // Mode 001 with word (0x48) and long (0x88) size; both cost 8 and write no flags, and ADDQ's
    // word row keeps SIZE_WORD.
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
            // OR and AND have no address-register source.
            if (m == m_an && !with_an)
                continue;
            // Long forms cost 6 plus EA, plus 2 when plus2 is set and the source is Dn, An or
            // #imm; byte and word forms cost 4 plus EA. ADD.L #imm,D0 is 6 + 8 + 2 = 16, and CMP.L
            // (A0),D0 is 6 + 8 = 14.
            uint32_t c = s == SIZE_LONG ? 6 + ea(m, s) + (plus2 && (m <= m_an || m == m_imm) ? 2 : 0) : 4 + ea(m, s);
            b.ea_to_reg(uint16_t(line | size_bits(s)), mn, s, m, data_reg, c, written);
        }
}

constexpr void dn_to_mem(builder& b, uint16_t line, uint32_t mn, uint8_t written)
{
    // Bit 8 (0x0100) selects the Dn-to-memory direction; ADD.W D0,(A1) costs 8 + 4 = 12.
    for (uint32_t s : sizes)
        for (int m : memory_alterable)
            b.reg_to_ea(uint16_t(line | 0x0100 | size_bits(s)), mn, s, m, (s == SIZE_LONG ? 12 : 8) + ea(m, s),
                        written);
}

// MULU, MULS, DIVU, DIVS, CHK: word source in bits 0-5, Dn in bits 9-11.
constexpr void word_ea_to_dn(builder& b, uint16_t bits, uint32_t mn, uint32_t base_clocks, uint8_t written)
{
    // Data modes only, always word size: MULU #imm,D0 is 38 + 4 = 42.
    for (int m : data_modes)
        b.ea_to_reg(bits, mn, SIZE_WORD, m, data_reg, base_clocks + ea(m, SIZE_WORD), written);
}

// SUBA, ADDA, CMPA.
constexpr void ea_to_an(builder& b, uint16_t bits, uint32_t mn, uint32_t size, uint8_t written, bool compare)
{
    // Compares cost 6 plus EA and word forms 8 plus EA; long forms cost 6 plus EA plus 2 for Dn,
    // An or #imm, so ADDA.L D0,A1 is 8 and ADDA.W (A0),A1 is 12.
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
    // Both operands share one type. Mask 0xF1F8 fixes bit 3, which picks -(Ay),-(Ax) over Dy,Dx,
    // and frees the register numbers at bits 0 and 9.
    uint32_t t = memory ? addr_predec : data_reg;
    b.add({0xF1F8, uint16_t(bits | (memory ? 8 : 0)), mn, size, t, t, 0x90, clocks, read, written});
}

// ADDX and SUBX: every size, registers first, then -(An).
constexpr void extended_sizes(builder& b, uint16_t bits, uint32_t mn)
{
    // Register rows for all three sizes come before the memory rows. Registers cost 4, or 8 at
    // long, and memory 18, or 30 at long.
    for (bool memory : {false, true})
        for (uint32_t s : sizes)
            extended(b, uint16_t(bits | size_bits(s)), mn, s, memory,
                     memory ? (s == SIZE_LONG ? 30 : 18) : (s == SIZE_LONG ? 8 : 4), XZ, XNZVC);
}

// BTST, BCHG, BCLR, BSET with the bit number in an immediate (static)
// or in Dn (dynamic): bytes in memory, longs in Dn; BTST alone reaches the
// PC-relative modes, and the changing forms take 4 clocks more.
constexpr void bit_ops(builder& b, bool dynamic)
{
    // Static forms fix bits 9-11 at 100 (0x0800) and take the bit number from an immediate byte;
    // dynamic forms free bits 9-11 for the Dn holding it, read as source through positions 0x09.
    const uint16_t fixed = dynamic ? 0xF1C0 : 0xFFC0, base = dynamic ? 0x0100 : 0x0800;
    const uint32_t stype = dynamic ? data_reg : imm_byte, positions = dynamic ? 0x09 : 0x00;
    const uint32_t memory_clocks = dynamic ? 4 : 12, register_clocks = dynamic ? 6 : 10;
    for (uint32_t op = 0; op < 4; ++op)
        for (int m : memory_readable) {
            // op in bits 6-7 gives BTST, BCHG, BCLR, BSET, matching the consecutive mnemonics
            // MN_BTST + op. The changing ops skip the PC modes, the only ones from m_pcd up in
            // memory_readable.
            if (op != 0 && m >= m_pcd)
                continue;
            b.add({uint16_t(fixed | ea_mask(m)), uint16_t(base | op << 6 | mode_bits[m]), MN_BTST + op, SIZE_BYTE, stype,
                   uint32_t(m), positions, memory_clocks + (op == 0 ? 0 : 4), NONE, CC_Z});
        }
    // Four Dn rows follow the memory ones, with mode 000 fixed by 0x38 and long size: static BCHG
    // on Dn costs 10 + 4 = 14.
    for (uint32_t op = 0; op < 4; ++op)
        b.add({uint16_t(fixed | 0x38), uint16_t(base | op << 6), MN_BTST + op, SIZE_LONG, stype, data_reg, positions,
               register_clocks + (op == 0 ? 0 : 4), NONE, CC_Z});
}

// Line E: four kinds in one direction, on registers and in memory.
constexpr void register_shifts(builder& b, uint16_t dir, uint32_t first_mn)
{
    // The count field in bits 9-11 must be nonzero for #q, is fixed at zero for #8, and names a Dn
    // when bit 5 (0x20) is set.
    for (int form = 0; form < 3; ++form)          // #q, #8, Dn
        for (uint32_t kind = 0; kind < 4; ++kind) // AS, LS, ROX, RO
            for (uint32_t s : sizes) {
                // Kind sits in bits 3-4 and direction in bit 8, so first_mn + kind relies on AS,
                // LS, ROX, RO being consecutive mnemonics for each direction.
                uint16_t bits = uint16_t(0xE000 | dir | size_bits(s) | kind << 3 | (form == 2 ? 0x20 : 0));
                uint8_t read = kind == 2 ? CC_X : NONE;
                // RO leaves X out of its written set; only ROX reads X.
                uint8_t written = kind == 3 ? NZVC : XNZVC;
                // Only the Dn-count long form costs 10.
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
    // Size bits 11 (0xC0) mark the memory form, and kind sits in bits 9-10. Each row is word-sized
    // with an implied count of 1 and a flat 8 clocks.
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (int m : memory_alterable)
            b.add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(0xE0C0 | dir | kind << 9 | mode_bits[m]), first_mn + kind,
                   SIZE_WORD, imm_implied, uint32_t(m), 0x00, 8, kind == 2 ? CC_X : NONE, kind == 3 ? NZVC : XNZVC,
                   0, 1});
}

// The table with its named ranges.
struct built {
    std::array<iib, CPU68K_DEFINITIONS> definitions;
    std::array<cpu68k_range_bounds, CPU68K_RANGES> ranges;
};

// Lays out every run in cpu68k_range order; its throws and the final count check run at compile
// time through cpu68k_table.
constexpr built build()
{
    builder b;
    using R = cpu68k_range;
    constexpr uint32_t ENDS = IIB_ENDS_BLOCK, PRIV = IIB_PRIVILEGED;

    // Line 0.
    b.start(R::ori);
    immediates(b, 0x0000, MN_OR, NZVC, false);
    b.start(R::ori_sr);                                 // to CCR, to SR
    to_sr(b, 0x003C, MN_ORI_SR);
    b.start(R::andi);
    immediates(b, 0x0200, MN_AND, NZVC, false);
    b.start(R::andi_sr);
    to_sr(b, 0x023C, MN_ANDI_SR);
    b.start(R::subi);
    immediates(b, 0x0400, MN_SUB, XNZVC, false);
    b.start(R::addi);
    immediates(b, 0x0600, MN_ADD, XNZVC, false);
    b.start(R::bit_imm);                                // BTST, BCHG, BCLR, BSET #n
    bit_ops(b, false);
    b.start(R::eori_sr);
    to_sr(b, 0x0A3C, MN_EORI_SR);
    b.start(R::eori);
    immediates(b, 0x0A00, MN_EOR, NZVC, false);
    b.start(R::cmpi);
    // Only CMPI takes the compare costs.
    immediates(b, 0x0C00, MN_CMP, NZVC, true);
    b.start(R::movep_to_reg);
    // (d16,Ay) source at bit 0 with one extension word, Dx destination at bit 9; word 16 clocks,
    // long 24.
    b.add({0xF1F8, 0x0108, MN_MOVEP_TO_REG, SIZE_WORD, addr_disp, data_reg, 0x90, 16});
    b.add({0xF1F8, 0x0148, MN_MOVEP_TO_REG, SIZE_LONG, addr_disp, data_reg, 0x90, 24});
    b.start(R::movep_to_mem);
    // Positions 0x09 read Dx at bit 9 as the source and Ay at bit 0 as the destination.
    b.add({0xF1F8, 0x0188, MN_MOVEP_TO_MEM, SIZE_WORD, data_reg, addr_disp, 0x09, 16});
    b.add({0xF1F8, 0x01C8, MN_MOVEP_TO_MEM, SIZE_LONG, data_reg, addr_disp, 0x09, 24});
    b.start(R::bit_reg);                                // BTST, BCHG, BCLR, BSET Dn
    bit_ops(b, true);

    // Lines 1-3.
    b.start(R::move_b);
    moves(b, 0x1000, SIZE_BYTE);
    b.start(R::move_l);
    moves(b, 0x2000, SIZE_LONG);
    b.start(R::movea_l);                                // MOVEA.L carries MOVE's mnemonic
    moveas(b, 0x2000, MN_MOVE, SIZE_LONG);
    b.start(R::move_w);
    moves(b, 0x3000, SIZE_WORD);
    b.start(R::movea_w);
    moveas(b, 0x3000, MN_MOVEA, SIZE_WORD);

    // Line 4.
    b.start(R::negx);
    // NEGX reads X and Z and writes all five flags.
    negations(b, 0x4000, MN_NEGX, XZ, XNZVC);
    b.start(R::clr);                                    // lists the flags it writes as read
    negations(b, 0x4200, MN_CLR, NZVC, NZVC);
    b.start(R::neg);
    negations(b, 0x4400, MN_NEG, NONE, XNZVC);
    b.start(R::not_);
    negations(b, 0x4600, MN_NOT, NONE, NZVC);
    b.start(R::move_from_sr);
    // Reads every flag and writes none; Dn costs 6, memory 8 plus EA.
    for (int m : data_alterable)
        b.single(0x40C0, MN_MOVE_FROM_SR, SIZE_WORD, 0, m, true, m == m_dn ? 6 : 8 + ea(m, SIZE_WORD), XNZVC, NONE);
    b.start(R::move_to_ccr);                            // MOVE to SR's mnemonic at size byte
    for (int m : data_modes)
        b.single(0x44C0, MN_MOVE_TO_SR, SIZE_BYTE, 0, m, true, 12 + ea(m, SIZE_BYTE), NONE, XNZVC);
    b.start(R::move_to_sr);
    for (int m : data_modes)
        b.single(0x46C0, MN_MOVE_TO_SR, SIZE_WORD, 0, m, true, 12 + ea(m, SIZE_WORD), NONE, XNZVC, PRIV);
    b.start(R::nbcd);
    // NBCD reads X and Z and writes X, Z and C.
    for (int m : data_alterable)
        b.single(0x4800, MN_NBCD, SIZE_BYTE, 0, m, true, m == m_dn ? 6 : 8 + ea(m, SIZE_BYTE), XZ, XZC);
    b.start(R::swap);
    // SWAP, EXT.W and EXT.L take their Dn from bits 0-2 as the only operand.
    b.add({0xFFF8, 0x4840, MN_SWAP, SIZE_LONG, data_reg, no_operand, 0x00, 4, NONE, NZVC});
    b.start(R::pea);
    // PEA's Dn form would be SWAP, and control_modes never produces it.
    control_group(b, 0x4840, 0xFF00, MN_PEA, no_operand, 0x00, {12, 16, 20, 16, 20, 16, 20}, 0);
    b.start(R::ext_w);
    b.add({0xFFF8, 0x4880, MN_EXT, SIZE_WORD, data_reg, no_operand, 0x00, 4, NONE, NZVC});
    b.start(R::movem_w_to_mem);
    // The register mask is an imm_word source ahead of the EA destination, at a flat 16 clocks;
    // 0x4880 with mode 000 stays EXT.W.
    for (int m : movem_to_mem_modes)
        b.single(0x4880, MN_MOVEM_TO_MEM, SIZE_WORD, imm_word, m, false, 16, NONE, NONE);
    b.start(R::ext_l);
    b.add({0xFFF8, 0x48C0, MN_EXT, SIZE_LONG, data_reg, no_operand, 0x00, 4, NONE, NZVC});
    b.start(R::movem_l_to_mem);
    for (int m : movem_to_mem_modes)
        b.single(0x48C0, MN_MOVEM_TO_MEM, SIZE_LONG, imm_word, m, false, 16, NONE, NONE);
    b.start(R::tst);
    // Three sizes over data-alterable modes at 4 plus EA.
    for (uint32_t s : sizes)
        for (int m : data_alterable)
            b.single(uint16_t(0x4A00 | size_bits(s)), MN_TST, s, 0, m, true, 4 + ea(m, s), NONE, NZVC);
    b.start(R::tas);
    // TAS with #imm would be 0x4AFC, ILLEGAL's opcode, and data_alterable leaves it out.
    for (int m : data_alterable)
        b.single(0x4AC0, MN_TAS, SIZE_BYTE, 0, m, true, m == m_dn ? 4 : 10 + ea(m, SIZE_BYTE), NONE, NZVC);
    b.start(R::illegal);
    b.add({0xFFFF, 0x4AFC, MN_ILLEGAL, SIZE_NONE, no_operand, no_operand, 0x00, 0, NONE, NONE, ENDS});
    b.start(R::movem_to_reg);                           // words, then longs (bit 6)
    // Bit 6 selects long: 0x4C80 rows, then 0x4CC0 rows, each over the movem_to_reg modes at a
    // flat 20 clocks.
    for (uint32_t s : {SIZE_WORD, SIZE_LONG})
        for (int m : movem_to_reg_modes)
            b.single(s == SIZE_LONG ? 0x4CC0 : 0x4C80, MN_MOVEM_TO_REG, s, imm_word, m, false, 20, NONE, NONE);
    b.start(R::trap);
    // The vector number is the field4 in bits 0-3.
    b.add({0xFFF0, 0x4E40, MN_TRAP, SIZE_NONE, field4, no_operand, 0x00, 4, XNZVC, NONE, ENDS});
    b.start(R::link);
    // An sits in bits 0-2 (positions 0), the same field UNLK and the USP moves use; the
    // displacement is an imm_word.
    b.add({0xFFF8, 0x4E50, MN_LINK, SIZE_LONG, imm_word, addr_reg, 0x00, 16});
    b.start(R::unlk);
    b.add({0xFFF8, 0x4E58, MN_UNLK, SIZE_LONG, addr_reg, no_operand, 0x00, 12});
    b.start(R::move_to_usp);
    b.add({0xFFF8, 0x4E60, MN_MOVE_TO_USP, SIZE_LONG, addr_reg, no_operand, 0x00, 4});
    b.start(R::move_from_usp);
    b.add({0xFFF8, 0x4E68, MN_MOVE_FROM_USP, SIZE_LONG, addr_reg, no_operand, 0x00, 4});
    b.start(R::reset);
    b.add({0xFFFF, 0x4E70, MN_RESET, SIZE_NONE, no_operand, no_operand, 0x00, 132, NONE, NONE, PRIV | ENDS});
    b.start(R::nop);
    b.add({0xFFFF, 0x4E71, MN_NOP, SIZE_NONE, no_operand, no_operand, 0x00, 4});
    b.start(R::stop);
    // STOP carries an imm_word source and writes every flag; RTE and RTR also write all flags, and
    // RTS writes none.
    b.add({0xFFFF, 0x4E72, MN_STOP, SIZE_NONE, imm_word, no_operand, 0x00, 4, NONE, XNZVC, PRIV | ENDS});
    b.start(R::rte);
    b.add({0xFFFF, 0x4E73, MN_RTE, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, XNZVC, PRIV | ENDS});
    b.start(R::rts);
    b.add({0xFFFF, 0x4E75, MN_RTS, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, NONE, ENDS});
    b.start(R::trapv);
    // TRAPV reads only V.
    b.add({0xFFFF, 0x4E76, MN_TRAPV, SIZE_NONE, no_operand, no_operand, 0x00, 4, CC_V, NONE, ENDS});
    b.start(R::rtr);
    b.add({0xFFFF, 0x4E77, MN_RTR, SIZE_NONE, no_operand, no_operand, 0x00, 20, NONE, XNZVC, ENDS});
    b.start(R::jsr);
    // JSR (d16,PC) costs 18 and JMP (xxx).L 12; both end the block.
    control_group(b, 0x4E80, 0xFF00, MN_JSR, no_operand, 0x00, {16, 18, 22, 18, 20, 18, 22}, ENDS);
    b.start(R::jmp);
    control_group(b, 0x4EC0, 0xFF00, MN_JMP, no_operand, 0x00, {8, 10, 14, 10, 12, 10, 14}, ENDS);
    b.start(R::chk);
    // Word bound with base 10; writes only N.
    word_ea_to_dn(b, 0x4180, MN_CHK, 10, CC_N);
    b.start(R::lea);
    // reg_mask 0xF100 frees An in bits 9-11, read as the destination through positions 0x90.
    control_group(b, 0x41C0, 0xF100, MN_LEA, addr_reg, 0x90, {4, 8, 12, 8, 12, 8, 12}, 0);

    // Line 5: ADDQ and SUBQ #1-7, then #8, each to Dn and memory, then to An.
    constexpr R quick_ranges[4][2] = {{R::addq, R::addq_a}, {R::subq, R::subq_a},
                                      {R::addq_8, R::addq_a_8}, {R::subq_8, R::subq_a_8}};
    for (int k = 0; k < 4; ++k) {
        // k 0 is ADDQ, 1 SUBQ, 2 ADDQ #8, 3 SUBQ #8; odd k sets bit 8 (0x5100) and picks the SUB
        // mnemonics.
        const bool implied8 = k >= 2, subq = k & 1;
        quick(b, quick_ranges[k][0], quick_ranges[k][1], subq ? 0x5100 : 0x5000, subq ? MN_SUB : MN_ADD,
              subq ? MN_SUBA : MN_ADDA, implied8, subq);
    }
    b.start(R::scc);                                    // by operand type, then condition
    // The condition in bits 8-11 is fixed by the mask, and condition 1 is left to the sf run,
    // giving 8 modes × 15 conditions = 120 rows.
    for (int m : data_alterable)
        for (uint32_t cc : conditions)
            b.add({uint16_t(0xFFC0 | ea_mask(m)), uint16_t(0x50C0 | cc << 8 | mode_bits[m]), MN_SCC, SIZE_BYTE,
                   uint32_t(m), no_operand, 0x00, uint32_t(m == m_dn ? 4 : 8 + ea(m, SIZE_BYTE)), XNZVC, NONE, 0, 0,
                   cc});
    b.start(R::sf);
    for (int m : data_alterable)
        b.single(0x51C0, MN_SF, SIZE_BYTE, 0, m, true, m == m_dn ? 4 : 8 + ea(m, SIZE_BYTE), XNZVC, NONE);
    b.start(R::dbcc);
    // Dn in bits 0-2 is the destination and the imm_word displacement the source; 0x51C8 has its
    // own dbf row.
    for (uint32_t cc : conditions)
        b.add({0xFFF8, uint16_t(0x50C8 | cc << 8), MN_DBCC, SIZE_WORD, imm_word, data_reg, 0x00, 10, XNZVC, NONE,
               ENDS, 0, cc});
    b.start(R::dbf);
    b.add({0xFFF8, 0x51C8, MN_DBF, SIZE_WORD, imm_word, data_reg, 0x00, 10, XNZVC, NONE, ENDS});

    // Line 6.
    b.start(R::bcc_w);                                  // BRA.W first
    // Mask 0xFFFF fixes the low byte at zero, which marks the word form; condition 0 is BRA, and
    // 0x6100 belongs to bsr_w.
    for (uint32_t cc : conditions)
        b.add({0xFFFF, uint16_t(0x6000 | cc << 8), MN_BCC, SIZE_WORD, imm_word, no_operand, 0x00, 10, XNZVC, NONE,
               ENDS, 0, cc});
    b.start(R::bsr_w);
    b.add({0xFFFF, 0x6100, MN_BSR, SIZE_WORD, imm_word, no_operand, 0x00, 18, XNZVC, NONE, ENDS});
    b.start(R::bcc_b);
    // The displacement is the low byte; 0x6700 fits this mask and BEQ.W's, and the nonzero mark
    // sets them apart.
    for (uint32_t cc : conditions)
        b.add({0xFF00, uint16_t(0x6000 | cc << 8), MN_BCC, SIZE_BYTE, field8, no_operand, 0x00, 10, XNZVC, NONE,
               ENDS | IIB_NONZERO_FIELD, 0, cc});
    b.start(R::bsr_b);
    b.add({0xFF00, 0x6100, MN_BSR, SIZE_BYTE, field8, no_operand, 0x00, 18, XNZVC, NONE, ENDS | IIB_NONZERO_FIELD});

    // Line 7.
    b.start(R::moveq);
    // Bit 8 fixed clear, Dn in bits 9-11, and the signed byte in bits 0-7.
    b.add({0xF100, 0x7000, MN_MOVE, SIZE_LONG, field8_signed, data_reg, 0x90, 8, NONE, NZVC});

    // Line 8.
    b.start(R::or_to_dn);
    ea_to_dn(b, 0x8000, MN_OR, false, true, NZVC);
    b.start(R::or_to_mem);
    dn_to_mem(b, 0x8000, MN_OR, NZVC);
    b.start(R::divu);
    // DIVU base 132, DIVS 150, plus the word EA cost.
    word_ea_to_dn(b, 0x80C0, MN_DIVU, 132, NZVC);
    b.start(R::divs);
    word_ea_to_dn(b, 0x81C0, MN_DIVS, 150, NZVC);
    b.start(R::sbcd);
    // Register form 6 clocks, -(An) form 18, both in one run.
    extended(b, 0x8100, MN_SBCD, SIZE_BYTE, false, 6, XZ, XZC);
    extended(b, 0x8100, MN_SBCD, SIZE_BYTE, true, 18, XZ, XZC);

    // Line 9.
    b.start(R::sub_to_dn);
    ea_to_dn(b, 0x9000, MN_SUB, true, true, XNZVC);
    b.start(R::sub_to_mem);
    dn_to_mem(b, 0x9000, MN_SUB, XNZVC);
    b.start(R::suba_w);
    ea_to_an(b, 0x90C0, MN_SUBA, SIZE_WORD, NONE, false);
    b.start(R::suba_l);
    ea_to_an(b, 0x91C0, MN_SUBA, SIZE_LONG, NONE, false);
    b.start(R::subx);
    extended_sizes(b, 0x9100, MN_SUBX);

    // Line B.
    b.start(R::cmp);
    // CMP allows An and gets no extra 2.
    ea_to_dn(b, 0xB000, MN_CMP, true, false, NZVC);
    b.start(R::cmpa_w);
    ea_to_an(b, 0xB0C0, MN_CMPA, SIZE_WORD, NZVC, true);
    b.start(R::eor);
    // Dn costs 4, or 8 at long; memory costs 8, or 12 at long, plus EA.
    for (uint32_t s : sizes)
        for (int m : data_alterable)
            b.reg_to_ea(uint16_t(0xB100 | size_bits(s)), MN_EOR, s, m,
                        m == m_dn ? (s == SIZE_LONG ? 8 : 4) : (s == SIZE_LONG ? 12 : 8) + ea(m, s), NZVC);
    b.start(R::cmpm);
    // Mode 001 in bits 3-5 would be EOR to An, which EOR's modes leave out; both operands
    // post-increment, at bits 0 and 9.
    for (uint32_t s : sizes)
        b.add({0xF1F8, uint16_t(0xB108 | size_bits(s)), MN_CMP, s, addr_postinc, addr_postinc, 0x90,
               s == SIZE_LONG ? 32u : 24u, NONE, NZVC});
    b.start(R::cmpa_l);                                 // CMP's mnemonic
    ea_to_an(b, 0xB1C0, MN_CMP, SIZE_LONG, NZVC, true);

    // Line C.
    b.start(R::and_to_dn);
    ea_to_dn(b, 0xC000, MN_AND, false, true, NZVC);
    b.start(R::and_to_mem);
    dn_to_mem(b, 0xC000, MN_AND, NZVC);
    b.start(R::mulu);
    word_ea_to_dn(b, 0xC0C0, MN_MULU, 38, NZVC);
    b.start(R::muls);
    word_ea_to_dn(b, 0xC1C0, MN_MULS, 38, NZVC);
    b.start(R::abcd);
    extended(b, 0xC100, MN_ABCD, SIZE_BYTE, false, 6, XZ, XZC);
    extended(b, 0xC100, MN_ABCD, SIZE_BYTE, true, 18, XZ, XZC);
    b.start(R::exg);
    // 0xC140 Dx,Dy and 0xC148 Ax,Ay read the source at bit 0; 0xC188 uses positions 0x09, so its
    // data register comes from bits 9-11.
    b.add({0xF1F8, 0xC140, MN_EXG, SIZE_LONG, data_reg, data_reg, 0x90, 6});
    b.add({0xF1F8, 0xC148, MN_EXG, SIZE_LONG, addr_reg, addr_reg, 0x90, 6});
    b.add({0xF1F8, 0xC188, MN_EXG, SIZE_LONG, data_reg, addr_reg, 0x09, 6});

    // Line D.
    b.start(R::add_to_dn);
    ea_to_dn(b, 0xD000, MN_ADD, true, true, XNZVC);
    b.start(R::add_to_mem);
    dn_to_mem(b, 0xD000, MN_ADD, XNZVC);
    b.start(R::adda_w);
    ea_to_an(b, 0xD0C0, MN_ADDA, SIZE_WORD, NONE, false);
    b.start(R::adda_l);
    ea_to_an(b, 0xD1C0, MN_ADDA, SIZE_LONG, NONE, false);
    b.start(R::addx);
    extended_sizes(b, 0xD100, MN_ADDX);

    // Line E.
    b.start(R::shift_reg_right);
    // Right shifts have bit 8 clear and left shifts have it set; register runs come before memory
    // runs.
    register_shifts(b, 0x0000, MN_ASR);
    b.start(R::shift_reg_left);
    register_shifts(b, 0x0100, MN_ASL);
    b.start(R::shift_mem_right);
    memory_shifts(b, 0x0000, MN_ASR);
    b.start(R::shift_mem_left);
    memory_shifts(b, 0x0100, MN_ASL);

    // Lines A and F.
    b.start(R::line_a);
    // The low 12 bits stay free as field12.
    b.add({0xF000, 0xA000, MN_LINE_A, SIZE_NONE, field12, no_operand, 0x00, 4, XNZVC, NONE, ENDS});
    b.start(R::line_f);
    b.add({0xF000, 0xF000, MN_LINE_F, SIZE_NONE, field12, no_operand, 0x00, 4, XNZVC, NONE, ENDS});
    // Finishes line_f, the last run.
    b.close();

    // Stops the build unless exactly CPU68K_DEFINITIONS rows were added and line_f was the last
    // run opened.
    if (b.count != CPU68K_DEFINITIONS || b.open != CPU68K_RANGES - 1)
        throw "definition count";
    return {b.table, b.ranges};
}

} // namespace cpu68k_table_detail

// A constexpr variable makes build() run at compile time, so any throw in it is a compile error
// and handler templates can read rows as constants.
inline constexpr cpu68k_table_detail::built cpu68k_table = cpu68k_table_detail::build();
// Just the rows, without the run bounds.
inline constexpr const std::array<iib, CPU68K_DEFINITIONS>& cpu68k_definitions = cpu68k_table.definitions;

// The bounds of a named range.
constexpr cpu68k_range_bounds cpu68k_range_of(cpu68k_range r) { return cpu68k_table.ranges[int(r)]; }
