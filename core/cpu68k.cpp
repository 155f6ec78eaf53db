// The 68000 decoder set-up, decoding into cached blocks and the reset.
#include "core/cpu68k.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/cpu68k_table.h"
#include "core/log.h"
#include "core/mem68k.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "m68k/handler.h"

cpu68k_state_t cpu68k_state;

namespace {

// Logs an initialisation failure and keeps it for whoever asks.
template <typename... Args> int init_failure(const char* fmt, Args... args)
{
    // The message is cut to fit the buffer and stays there after the return; the constant 1 lets
    // callers return this call directly as their own failure result.
    std::snprintf(cpu68k_init_message, sizeof cpu68k_init_message, fmt, args...);
    log_warning("%s", cpu68k_init_message);
    return 1;
}

// Width of an operand's opcode field; 0 for none, -1 for a bad type.
int field_width(uint32_t type)
{
    // Types past no_operand have no opcode field and mark a definition as bad; in enum order, the
    // types up to addr_index and quick3 occupy a 3-bit register or value field.
    if (type > no_operand)
        return -1;
    if (type <= addr_index || type == quick3)
        return 3;
    if (type == field4)
        return 4;
    if (type == field8 || type == field8_signed)
        return 8;
    if (type == field12)
        return 12;
    return 0;
}

// A block starts with room for this many records and doubles it as it grows.
constexpr uint32_t block_first_room = 16;
// One slot beyond `records` is reserved for the terminating record, whose null handler marks the
// end of the block; 16 records take sizeof(ipc_list) plus 17 ipc slots.
size_t block_bytes(uint32_t records) { return sizeof(ipc_list) + (records + 1) * sizeof(ipc); }

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Sign extension to 32 bits: sext8(0xFE) gives 0xFFFFFFFE and sext16(0x7FFF) stays 0x00007FFF.
uint32_t sext8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
uint32_t sext16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }

// The words of one instruction. Words beyond the end of work RAM (or of a
// page that has no host pointer) come through the fetch-word page handlers
// at the wrapped address instead of from past the buffer.
struct code_reader {
    uint32_t address;
    const uint8_t* code;
    // How many bytes at `code` may be read directly: ~0u when code lies outside work RAM, the
    // bytes left to its end when inside it, and 0 when there is no host pointer.
    uint32_t direct_bytes;

    code_reader(uint32_t a, const uint8_t* c) : address(a), code(c), direct_bytes(~0u)
    {
        if (code == nullptr)
            direct_bytes = 0;
        else if (cpu68k_work_ram && code >= cpu68k_work_ram && code < cpu68k_work_ram + CPU68K_WORK_RAM_SIZE)
            direct_bytes = uint32_t(cpu68k_work_ram + CPU68K_WORK_RAM_SIZE - code);
    }
    uint32_t word(uint32_t k) const
    {
        // Word k is read directly only when both of its bytes lie within direct_bytes; with 3
        // bytes left, word 0 is direct and word 1 goes through the handler at address + 2.
        if (2 * k + 2 <= direct_bytes)
            return be16(code + 2 * k);
        const uint32_t a = (address + 2 * k) & 0xFFFFFF;
        // Pages are 4 KB, so the page index is the 24-bit address shifted right by 12.
        return mem68k_page_table.fetch_word[a >> 12](a) & 0xFFFF;
    }
};

uint32_t decode_operand(uint32_t type, uint32_t pos, const code_reader& words, uint16_t opcode, ipc* out)
{
    // out->length counts the words consumed so far, so this is the address of the extension word
    // about to be read; PC-relative modes are based on it: at 0x1000 with length 1 it is 0x1002,
    // and displacement 0x0010 gives 0x1012.
    const uint32_t ext_address = out->length * 2 + words.address;
    switch (type) {
    case addr_disp:
    case abs_word:
        return sext16(words.word(out->length++));
    case addr_index: {
        const uint32_t w = words.word(out->length++);
        // The brief extension word's high byte goes to bits 24-31 and its sign-extended low byte
        // to the low 24 bits: 0x20FE becomes 0x20FFFFFE.
        return (w >> 8) << 24 | (sext8(w) & 0xFFFFFF);
    }
    case abs_long:
    case imm_long: {
        const uint32_t hi = words.word(out->length++);
        // The high word is read in its own statement first, so the two length increments happen in
        // a fixed order.
        return hi << 16 | words.word(out->length++);
    }
    case pc_disp:
        return sext16(words.word(out->length++)) + ext_address;
    case pc_index: {
        const uint32_t w = words.word(out->length++);
        // As addr_index, but the displacement is added to the extension word's address and kept to
        // 24 bits.
        return (w >> 8) << 24 | ((sext8(w) + ext_address) & 0xFFFFFF);
    }
    case imm_byte:
        // A byte immediate still takes a whole extension word; only its low byte is kept.
        return words.word(out->length++) & 0xFF;
    case imm_word:
        return words.word(out->length++);
    case quick3:
        // Field operands come from the opcode itself at bit `pos` and consume no extension words.
        return (opcode >> pos) & 7;
    case field4:
        return (opcode >> pos) & 0xF;
    case field8:
        return (opcode >> pos) & 0xFF;
    case field8_signed:
        return sext8((opcode >> pos) & 0xFF);
    default:
        // Other types take no extension words and decode to 0.
        return 0;
    }
}

// Names of the mnemonics in handler names; the rest are picked by form.
const char* const mnemonic_words[CPU68K_MNEMONICS] = {
    "illegal", "or", "ori_sr", "and", "andi_sr", "eor", "eori_sr", "sub", "suba", "subx", "add", "adda", "addx",
    "mulu", "muls", "cmp", "cmpa", "btst", "bchg", "bclr", "bset", "move", "movea", "movep_to_reg", "movep_to_mem",
    "move_from_sr", "move_to_sr", "movem_to_mem", "movem_to_reg", "move_to_usp", "move_from_usp", "neg", "negx",
    "clr", "not", "abcd", "sbcd", "nbcd", "swap", "pea", "lea", "ext", "exg", "tst", "tas", "chk", "trapv", "trap",
    "reset", "nop", "stop", "link", "unlk", "rte", "rts", "rtr", "jsr", "jmp", "scc", "sf", "dbcc", "dbf", "bcc",
    "bsr", "divu", "divs", "asr", "lsr", "roxr", "ror", "asl", "lsl", "roxl", "rol", "line_a", "line_f",
};
const char* const condition_words[16] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
                                         "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
const char* const type_words[CPU68K_OPERAND_TYPES] = {
    "data_reg", "addr_reg", "addr_indirect", "addr_postinc", "addr_predec", "addr_disp", "addr_index",
    "abs_word", "abs_long", "pc_disp", "pc_index", "imm_byte", "imm_word", "imm_long", "imm_implied",
    "quick3", "field4", "field8", "field8_signed", "field12", "no_operand",
};

std::string handler_name(const iib& d, bool flags)
{
    std::string m = mnemonic_words[d.mnemonic];
    const bool line0 = (d.bits >> 12) == 0, line5 = (d.bits >> 12) == 5;
    uint32_t size = d.size;
    switch (d.mnemonic) {
    case MN_OR: case MN_AND: case MN_EOR: case MN_SUB: case MN_ADD: case MN_CMP:
        if (line0)
            m += "i";
        else if (line5)
            m += "q";
        else if (d.mnemonic == MN_CMP && d.dtype == addr_postinc)
            m = "cmpm";
        else if (d.mnemonic == MN_CMP && d.dtype == addr_reg)
            m = "cmpa";
        break;
    case MN_SUBA: case MN_ADDA:
        if (line5) {
            m = d.mnemonic == MN_SUBA ? "subq_a" : "addq_a";
            // For the quick address forms the size comes from opcode bits 7-6 plus one rather than
            // from the definition.
            size = ((d.bits >> 6) & 3) + 1; // the opcode's size field
        }
        break;
    case MN_MOVE:
        if (d.dtype == addr_reg)
            m = "movea";
        else if (d.stype == field8_signed)
            m = "moveq";
        break;
    case MN_SCC: case MN_DBCC:
        m += "_";
        m += condition_words[d.condition];
        break;
    case MN_BCC:
        // Condition 0 ("t") is the unconditional branch.
        m = d.condition == 0 ? "bra" : std::string("bcc_") + condition_words[d.condition];
        break;
    default:
        break;
    }
    std::string name = "cpu68k_op_" + m;
    if (size != SIZE_NONE)
        name += size == SIZE_BYTE ? "_b" : size == SIZE_WORD ? "_w" : "_l";
    if (d.stype != no_operand)
        name += std::string("_") + type_words[d.stype];
    if (d.dtype != no_operand)
        name += std::string("_") + type_words[d.dtype];
    if (flags && d.flags_written())
        name += "_flags";
    return name;
}

} // namespace

const char* cpu68k_handler_name(int slot)
{
    // Built once, on the first call; even slots name a definition's plain handler and odd slots
    // its flag-writing one, and the static array keeps every returned pointer valid afterwards.
    static const auto names = [] {
        auto all = std::make_unique<std::array<std::string, CPU68K_HANDLER_SLOTS>>();
        for (int s = 0; s < CPU68K_HANDLER_SLOTS; ++s)
            (*all)[s] = handler_name(cpu68k_definitions[s / 2], s & 1);
        return all;
    }();
    return (*names)[slot].c_str();
}

int m68k_install_families(std::span<const m68k::family* const> families)
{
    // Clearing first is what lets a non-null plain entry reveal a definition claimed by two
    // families.
    for (auto& h : cpu68k_handler_table)
        h = nullptr;
    for (const m68k::family* f : families)
        for (const m68k::slot& s : f->slots) {
            cpu68k_handler& plain = cpu68k_handler_table[2 * s.definition];
            if (plain != nullptr)
                return init_failure("CPU definition #%d has two handler families (%s)", int(s.definition), f->name);
            plain = s.plain;
            cpu68k_handler_table[2 * s.definition + 1] = s.flags;
        }
    // Every definition must end up with a plain handler; the first one without fails by name.
    for (int n = 0; n < CPU68K_DEFINITIONS; ++n)
        if (cpu68k_handler_table[2 * n] == nullptr)
            return init_failure("CPU definition #%d has no handler family (%s)", n, cpu68k_handler_name(2 * n));
    return 0;
}

cpu68k_handler cpu68k_find_handler(const char* name)
{
    // A linear search over every slot name; returns null when no name matches.
    for (int s = 0; s < CPU68K_HANDLER_SLOTS; ++s)
        if (std::strcmp(cpu68k_handler_name(s), name) == 0)
            return cpu68k_handler_table[s];
    return nullptr;
}

int cpu68k_build_tables(const iib* definitions, int count)
{
    // The opcode tables are rebuilt from scratch, so repeating the call with other definitions
    // leaves no stale entries.
    std::memset(cpu68k_iib_by_opcode, 0, sizeof cpu68k_iib_by_opcode);
    std::memset(cpu68k_handlers_by_opcode, 0, sizeof cpu68k_handlers_by_opcode);
    cpu68k_mapped_count = 0;
    cpu68k_init_message[0] = 0;

    for (int n = 0; n < count; ++n) {
        const iib& d = definitions[n];
        const int sw = field_width(d.stype), dw = field_width(d.dtype);
        if (sw < 0 || dw < 0)
            return init_failure("CPU definition #%d incorrect", n);
        const uint32_t spos = d.stype == field12 ? 0 : d.src_pos(), dpos = d.dst_pos();
        // The operand fields are XORed out of the mask and the result must cover all 16 bits: mask
        // 0xF1F8 with 3-bit fields at bits 0 and 9 gives 0xF1F8 ^ 0x0007 ^ 0x0E00 = 0xFFFF; a
        // field overlapping the mask clears bits and fails.
        uint32_t w = d.mask;
        if (dw)
            w ^= ((1u << dw) - 1) << dpos;
        if (sw)
            w ^= ((1u << sw) - 1) << spos;
        if ((w & 0xFFFF) != 0xFFFF)
            return init_failure("CPU definition #%d incorrect (0x%x)", n, w & 0xFFFF);

        // A table longer than the handler table (a test's) maps to no handlers.
        const cpu68k_handler_pair pair = n < CPU68K_DEFINITIONS
                                             ? cpu68k_handler_pair{cpu68k_handler_table[2 * n], cpu68k_handler_table[2 * n + 1]}
                                             : cpu68k_handler_pair{};
        // For such definitions the field value 0 is left unmapped, so that opcode stays free for
        // another definition.
        const bool skip_zero = d.nonzero_field() && (d.stype == quick3 || d.stype == field4 || d.stype == field8);
        // With no source field the loop runs once (1 << 0); two 3-bit fields map 64 opcodes.
        for (uint32_t s = 0; s < (1u << sw); ++s) {
            if (skip_zero && s == 0)
                continue;
            for (uint32_t t = 0; t < (1u << dw); ++t) {
                const uint16_t op = uint16_t(d.bits | s << spos | t << dpos);
                // An opcode already claimed by an earlier definition aborts the build.
                if (cpu68k_iib_by_opcode[op])
                    return init_failure("CPU definition #%d conflicts (0x%x)", n, unsigned(op));
                cpu68k_handlers_by_opcode[op] = pair;
                cpu68k_iib_by_opcode[op] = &d;
                ++cpu68k_mapped_count;
            }
        }
    }

    // Recounts the filled entries against the running count and reports the mapped count beside
    // the full 65536.
    uint32_t entries = 0;
    for (const iib* d : cpu68k_iib_by_opcode)
        entries += d != nullptr;
    if (entries != cpu68k_mapped_count)
        return init_failure("Instruction count not verified (%d/%d)\n", int(cpu68k_mapped_count), 65536);
    return 0;
}

int cpu68k_init()
{
    std::memset(&cpu68k_regs, 0, sizeof cpu68k_regs);
    cpu68k_hold = 0;
    // Families go first because building the tables copies handler pointers from
    // cpu68k_handler_table into each opcode's pair.
    if (m68k_install_families(m68k_families))
        return 1;
    if (cpu68k_build_tables(cpu68k_definitions.data(), CPU68K_DEFINITIONS))
        return 1;
    // Index of the lowest set bit of each byte, with 8 for zero: 0x28 gives 3.
    for (int i = 0; i < 256; ++i)
        cpu68k_lowest_bit[i] = i == 0 ? 8 : uint8_t(__builtin_ctz(unsigned(i)));
    log_info("CPU: %d instructions supported by %d routines", int(cpu68k_mapped_count), CPU68K_DEFINITIONS);
    return 0;
}

void cpu68k_decode_ipc(uint32_t address, const uint8_t* code, const iib* def, ipc* out)
{
    const code_reader words(address, code);
    out->length = 1;
    out->opcode = uint16_t(words.word(0));
    // Without a definition only the opcode and a length of one word are recorded.
    if (def == nullptr)
        return;
    out->flags_read = def->flags_read();
    out->flags_written = def->flags_written();

    if (def->mnemonic == MN_BCC || def->mnemonic == MN_BSR) {
        // The branch displacement is the opcode's low byte; 0 means a 16-bit displacement word
        // follows; the target is relative to address + 2, so 0x60FE at 0x1000 branches to 0x1000.
        out->src = sext8(out->opcode & 0xFF);
        if (out->src == 0) {
            out->length = 2;
            out->src = sext16(words.word(1));
        }
        out->src += address + 2;
        return;
    }
    // DBcc always carries a displacement word.
    if (def->mnemonic == MN_DBCC || def->mnemonic == MN_DBF) {
        out->length = 2;
        out->src = sext16(words.word(1)) + address + 2;
        return;
    }
    // Source first, so its extension words are consumed before the destination's.
    out->src = decode_operand(def->stype, def->src_pos(), words, out->opcode, out);
    out->dst = decode_operand(def->dtype, def->dst_pos(), words, out->opcode, out);
}

namespace {

// Whether a block is a wait loop (see ipc_list::waits): TST, BTST, CMP,
// MOVE to a data register and AND into one, reading only data registers,
// immediates and addresses in work RAM or at the VDP's control port (absolute,
// or through an address register the block loads with MOVEA #address), then
// a branch back to the start.  A register the block writes is read only after
// the block has written it, and no instruction but the branch reads the
// flags, so a second pass finds what the first left.
bool block_waits(const ipc_list& list)
{
    const ipc* records = list.records();
    uint32_t n = 0;
    // Records are counted up to the one with a null handler.
    while (records[n].handler)
        ++n;
    if (n == 0 || list.total_clocks == 0)
        return false;
    const ipc& branch = records[n - 1];
    const iib* last = cpu68k_iib_by_opcode[branch.opcode];
    // The last record must be a Bcc, the unconditional one included, whose 24-bit target is the
    // block's start.
    if (last->mnemonic != MN_BCC || (branch.src & 0xFFFFFF) != list.start_pc)
        return false;
    auto waits_on = [](uint32_t address) {
        const uint32_t a = address & 0xFFFFFF;
        // Addresses from 0xE00000 up count as work RAM; 0xC00004-0xC00007 is the VDP control port.
        return a >= 0xE00000 || (a >= 0xC00004 && a <= 0xC00007); // work RAM, VDP status
    };
    uint32_t written = 0;  // registers written so far (data 0-7, address 8-15)
    uint32_t writes = 0;   // all that the block writes
    uint32_t address[8];   // address registers loaded with MOVEA #address so far
    // Pass 0 gathers in `writes` every register the block writes; pass 1 adds registers to
    // `written` as it goes, so a read of one that is in `writes` but not yet `written` would see a
    // value left by the previous round.
    for (int pass = 0; pass < 2; ++pass) {
        // Reset each pass, so indirect access is accepted only after the MOVEA that loads the
        // register in the same pass.
        uint32_t loaded = 0; // which of address[] hold this pass's values
        auto readable = [&](uint32_t type, uint32_t value, uint32_t reg) {
            switch (type) {
            case abs_word: case abs_long: return waits_on(value);
            case addr_indirect: return (loaded >> reg & 1) && waits_on(address[reg]);
            default:
                return type == data_reg || type == imm_byte || type == imm_word || type == imm_long ||
                       type == imm_implied || type == no_operand;
            }
        };
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const ipc& r = records[i];
            const iib* d = cpu68k_iib_by_opcode[r.opcode];
            const uint32_t src_field = (r.opcode >> d->src_pos()) & 7, dst_field = (r.opcode >> d->dst_pos()) & 7;
            const bool to_address = (d->mnemonic == MN_MOVE || d->mnemonic == MN_MOVEA) && d->dtype == addr_reg;
            if (to_address && (d->stype == imm_word || d->stype == imm_long)) { // MOVEA.L carries MOVE's mnemonic
                // A word immediate is sign-extended: MOVEA.W #0xC004 gives 0xFFFFC004, which
                // waits_on masks to 0xFFC004 in work RAM.
                address[dst_field] = d->size == SIZE_WORD ? uint32_t(int32_t(int16_t(r.src))) : r.src;
                loaded |= 1u << dst_field;
                (pass == 0 ? writes : written) |= 0x100u << dst_field;
                continue;
            }
            const bool loads = d->mnemonic == MN_MOVE, ands = d->mnemonic == MN_AND;
            // Any other mnemonic, any instruction that reads flags, or a source outside the
            // accepted kinds rejects the block.
            if (!(loads || ands || d->mnemonic == MN_TST || d->mnemonic == MN_BTST || d->mnemonic == MN_CMP) ||
                d->flags_read() != 0 || !readable(d->stype, r.src, src_field))
                return false;
            if ((loads || ands) && d->dtype != data_reg)
                return false; // only registers are written
            // Instructions other than MOVE read their destination, so it must be an accepted kind
            // as well.
            if (!loads && !readable(d->dtype, r.dst, dst_field))
                return false;
            const uint32_t src_reg = d->stype == data_reg ? 1u << src_field : 0;
            const uint32_t dst_reg = d->dtype == data_reg ? 1u << dst_field : 0;
            // MOVE writes its destination without reading it.
            const uint32_t reads = src_reg | (loads ? 0 : dst_reg);
            if (pass == 1 && (reads & writes & ~written))
                return false; // read before this pass writes it
            if (loads || ands)
                (pass == 0 ? writes : written) |= dst_reg;
        }
    }
    return true;
}

} // namespace

// Decodes from `start` until a definition ends the block; if anything in the loop throws, the list
// is freed before the exception moves on.
ipc_list* cpu68k_build_ipc_list(uint32_t start)
{
    uint32_t pc = start & 0xFFFFFF;
    uint32_t room = block_first_room;
    auto* list = static_cast<ipc_list*>(std::malloc(block_bytes(room)));
    if (list == nullptr)
        ui_emulation_error("Out of memory");
    list->next = nullptr;
    list->start_pc = pc;
    list->total_clocks = 0;
    list->waits = false;

    uint32_t n = 0;
    try {
        for (;;) {
            // Growth is needed when the record about to be written has no slot; the terminator's
            // slot is already outside `room`.
            if (n + 1 > room) {
                if (room >= CPU68K_BLOCK_MAX)
                    ui_emulation_error("Something has gone seriously wrong @ %08X", pc);
                // Doubling keeps a long block's growth linear.
                room = std::min(2 * room, CPU68K_BLOCK_MAX);
                auto* grown = static_cast<ipc_list*>(std::realloc(list, block_bytes(room)));
                if (grown == nullptr)
                    ui_emulation_error("Out of memory whilst making ipc list @ %08X", pc);
                list = grown;
            }
            const uint32_t page = pc >> 12;
            const uint16_t opcode = uint16_t(mem68k_page_table.fetch_word[page](pc));
            const iib* def = cpu68k_iib_by_opcode[opcode];
            if (def == nullptr)
                ui_emulation_error("Invalid instruction @ %08X", pc);
            ipc* rec = list->records() + n++;
            // Handlers stay null until the liveness pass below picks plain or flag-writing ones.
            rec->handler = nullptr;
            cpu68k_decode_ipc(pc, mem68k_page_table.memptr[page](pc), def, rec);
            list->total_clocks += def->clocks;
            // The PC advances by the definition's length in words and wraps at 24 bits.
            pc = (pc + 2 * def->length) & 0xFFFFFF;
            if (def->ends_block())
                break;
        }
    } catch (...) {
        std::free(list);
        throw;
    }
    // Only a block that grew past its first room and is not full is shrunk to n records; a block
    // that never grew keeps its 16 slots, which cpu68k_cache_block's byte count assumes.
    if (room > block_first_room && n < room) {
        // A grown block is kept at its size.
        if (auto* fitted = static_cast<ipc_list*>(std::realloc(list, block_bytes(n))))
            list = fitted;
    }
    ipc* records = list->records();
    records[n].handler = nullptr;

    // Walking backwards, `live` holds the flags a later record reads, with all flags live after
    // the block; a record keeps only written flags that are live and gets the flag-writing handler
    // only if any remain, so in CMP then Bcc the CMP keeps its flags.
    uint8_t live = CC_ALL;
    for (uint32_t i = n; i-- > 0;) {
        ipc& r = records[i];
        const uint8_t w = r.flags_written & live;
        r.flags_written = w;
        live = uint8_t(r.flags_read | (live & ~w));
        const cpu68k_handler_pair& pair = cpu68k_handlers_by_opcode[r.opcode];
        r.handler = w ? pair.flags : pair.plain;
    }
    // Runs after the handlers are set, since block_waits finds the block's end by the first null
    // handler.
    list->waits = block_waits(*list);
    return list;
}

void cpu68k_cache_block(ipc_list* block)
{
    uint32_t n = 0;
    while (block->records()[n].handler)
        ++n;
    // Charged like the allocation: a block never holds fewer than 16 slots.
    const size_t size = block_bytes(std::max(n, block_first_room));
    // Going over the limit empties the whole cache before the new block goes in.
    if (cpu68k_block_cache_bytes + size > CPU68K_BLOCK_CACHE_LIMIT)
        cpu68k_flush_cache();
    // Blocks go to the front of the chain picked by the start PC's bits from bit 1 up.
    ipc_list*& head = cpu68k_block_cache[(block->start_pc >> 1) & (CPU68K_BLOCK_BUCKETS - 1)];
    block->next = head;
    head = block;
    cpu68k_block_cache_bytes += size;
}

void cpu68k_flush_cache()
{
    // Every chained block is freed and each bucket left empty; pointers kept to cached blocks are
    // no longer valid afterwards.
    for (ipc_list*& head : cpu68k_block_cache) {
        while (head) {
            ipc_list* next = head->next;
            std::free(head);
            head = next;
        }
    }
    cpu68k_block_cache_bytes = 0;
}

void cpu68k_reset_common()
{
    if (cpu68k_work_ram == nullptr) {
        // Work RAM is allocated once with its slack bytes zeroed; later resets clear only its
        // first CPU68K_WORK_RAM_SIZE bytes.
        cpu68k_work_ram = static_cast<uint8_t*>(std::calloc(1, CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK));
        if (cpu68k_work_ram == nullptr)
            ui_emulation_error("Out of memory");
    }
    std::memset(cpu68k_work_ram, 0, CPU68K_WORK_RAM_SIZE);
    // The start PC comes from the long at 4 and the stack pointer from the long at 0, both through
    // page 0's fetch handler.
    cpu68k_regs.pc = mem68k_page_table.fetch_long[0](4);
    cpu68k_regs.regs[15] = mem68k_page_table.fetch_long[0](0);
    // 0x2000 sets the supervisor bit with interrupt mask 0.
    cpu68k_regs.sr = 0x2000;
    cpu68k_regs.stopped = 0;
    cpu68k_clock_count = 0;
    sched_state.frame = 0;
    // Blocks decoded before the reset are dropped, so none outlives the code it was decoded from.
    cpu68k_flush_cache();
}

