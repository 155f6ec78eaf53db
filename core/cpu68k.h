// The 68000: state record, work RAM, clock count, the instruction definition
// table with its per-opcode lookups, decoded blocks and the execution engine.
#pragma once

#include <cstddef>
#include <cstdint>

struct cpu68k_regs_t {
    uint32_t pc;
    uint32_t other_sp;      // USP while S = 1, SSP while S = 0
    uint32_t sr;            // low 16 bits
    uint16_t stopped;
    uint32_t regs[16];      // D0-D7, A0-A7 (A7 is the active stack pointer)
    uint16_t pending_level; // 0 = none
};

// 64 KB of work RAM in 68000 byte order followed by 4 spare bytes.
constexpr uint32_t CPU68K_WORK_RAM_SIZE = 0x10000;
constexpr uint32_t CPU68K_WORK_RAM_SLACK = 4;

// ---------------------------------------------------------------------------
// Status register bits and the 5-bit condition masks of the definitions.

constexpr uint32_t SR_C = 0x0001, SR_V = 0x0002, SR_Z = 0x0004, SR_N = 0x0008, SR_X = 0x0010;
constexpr uint32_t SR_MASK = 0x0700, SR_S = 0x2000, SR_T = 0x8000;

// Condition-flag masks of `iib` and `ipc` run the other way round.
constexpr uint8_t CC_X = 1, CC_N = 2, CC_Z = 4, CC_V = 8, CC_C = 16, CC_ALL = 31;

// ---------------------------------------------------------------------------
// Instruction definitions.

// Operand types 0-20.
enum cpu68k_operand : uint32_t {
    data_reg, addr_reg, addr_indirect, addr_postinc, addr_predec, addr_disp, addr_index,
    abs_word, abs_long, pc_disp, pc_index, imm_byte, imm_word, imm_long, imm_implied,
    quick3, field4, field8, field8_signed, field12, no_operand,
};
constexpr uint32_t CPU68K_OPERAND_TYPES = 21;

// Operation sizes.
constexpr uint32_t SIZE_NONE = 0, SIZE_BYTE = 1, SIZE_WORD = 2, SIZE_LONG = 3;

// Bits of `iib::flags`.
constexpr uint32_t IIB_PRIVILEGED = 1, IIB_ENDS_BLOCK = 2, IIB_NONZERO_FIELD = 4;
constexpr uint32_t iib_flags_word(uint32_t read, uint32_t written, uint32_t marks)
{
    return marks | (read << 3) | (written << 8);
}

// One instruction form.
struct iib {
    uint16_t mask;
    uint16_t bits;
    uint32_t mnemonic;
    uint32_t flags;
    uint32_t size;
    uint32_t stype;
    uint32_t dtype;
    uint32_t field_positions;
    uint32_t implied_value;
    uint32_t condition;
    uint32_t handler_number;
    uint32_t length;
    uint32_t clocks;

    constexpr bool privileged() const { return flags & IIB_PRIVILEGED; }
    constexpr bool ends_block() const { return flags & IIB_ENDS_BLOCK; }
    constexpr bool nonzero_field() const { return flags & IIB_NONZERO_FIELD; }
    constexpr uint8_t flags_read() const { return (flags >> 3) & 31; }
    constexpr uint8_t flags_written() const { return (flags >> 8) & 31; }
    constexpr uint32_t src_pos() const { return field_positions & 15; }
    constexpr uint32_t dst_pos() const { return (field_positions >> 4) & 15; }
};

constexpr int CPU68K_DEFINITIONS = 1614;
constexpr int CPU68K_HANDLER_SLOTS = 2 * CPU68K_DEFINITIONS;

// The instruction kinds of `iib::mnemonic`. One kind can serve several
// forms (MN_SUB is SUB, SUBI and SUBQ); the handler names spell them out.
enum cpu68k_mnemonic : uint32_t {
    MN_ILLEGAL, MN_OR, MN_ORI_SR, MN_AND, MN_ANDI_SR, MN_EOR, MN_EORI_SR,
    MN_SUB, MN_SUBA, MN_SUBX, MN_ADD, MN_ADDA, MN_ADDX, MN_MULU, MN_MULS, MN_CMP, MN_CMPA,
    MN_BTST, MN_BCHG, MN_BCLR, MN_BSET,
    MN_MOVE, MN_MOVEA, MN_MOVEP_TO_REG, MN_MOVEP_TO_MEM, MN_MOVE_FROM_SR, MN_MOVE_TO_SR,
    MN_MOVEM_TO_MEM, MN_MOVEM_TO_REG, MN_MOVE_TO_USP, MN_MOVE_FROM_USP,
    MN_NEG, MN_NEGX, MN_CLR, MN_NOT, MN_ABCD, MN_SBCD, MN_NBCD, MN_SWAP, MN_PEA, MN_LEA, MN_EXT, MN_EXG,
    MN_TST, MN_TAS, MN_CHK, MN_TRAPV, MN_TRAP, MN_RESET, MN_NOP, MN_STOP, MN_LINK, MN_UNLK,
    MN_RTE, MN_RTS, MN_RTR, MN_JSR, MN_JMP, MN_SCC, MN_SF, MN_DBCC, MN_DBF, MN_BCC, MN_BSR,
    MN_DIVU, MN_DIVS, MN_ASR, MN_LSR, MN_ROXR, MN_ROR, MN_ASL, MN_LSL, MN_ROXL, MN_ROL,
    MN_LINE_A, MN_LINE_F,
};
constexpr uint32_t CPU68K_MNEMONICS = MN_LINE_F + 1;

// ---------------------------------------------------------------------------
// Decoded instructions and blocks.

struct ipc;
using cpu68k_handler = void (*)(const ipc*);

struct ipc {
    cpu68k_handler handler; // 0 ends an ipc_list
    uint8_t flags_read;
    uint8_t flags_written;
    uint16_t opcode;
    uint16_t length;
    uint32_t src;
    uint32_t dst;
};

struct ipc_list {
    ipc_list* next;
    uint32_t start_pc;
    uint32_t total_clocks;
    // A wait loop: data registers and flags loaded from work RAM or the VDP
    // status, tested, and a branch back to the start.  Nothing else changes
    // the values it reads while the engine runs, and a pass over its own
    // results changes nothing, so once it has branched back the rest of the
    // budget passes in whole passes at once.
    bool waits;
    ipc* records() { return reinterpret_cast<ipc*>(this + 1); }
    const ipc* records() const { return reinterpret_cast<const ipc*>(this + 1); }
};

constexpr uint32_t CPU68K_BLOCK_BUCKETS = 16384;
constexpr uint32_t CPU68K_BLOCK_MAX = 10016;
// The cache's memory bound: a block that would take it past the bound
// flushes the cache before it goes in, as a recompiler flushes its code cache.
constexpr size_t CPU68K_BLOCK_CACHE_LIMIT = size_t{8} << 20;

struct cpu68k_handler_pair {
    cpu68k_handler plain;
    cpu68k_handler flags;
};

// All mutable state of the 68000 core: registers, work RAM, clock count,
// the handler table and the per-opcode lookups built from the definitions
// (core/cpu68k_table.h) by cpu68k_init, and the cache of decoded blocks.
struct cpu68k_state_t {
    cpu68k_regs_t regs;
    uint8_t* work_ram;
    // 68000 clocks run in the current frame.
    uint32_t clock_count;
    // Set while a 68000-to-VDP DMA holds the 68000 off the bus.
    uint32_t hold;
    cpu68k_handler handler_table[CPU68K_HANDLER_SLOTS];
    const iib* iib_by_opcode[65536];
    cpu68k_handler_pair handlers_by_opcode[65536];
    // Entry i: the number of the lowest set bit of i (8 for 0), for MOVEM.
    uint8_t lowest_bit[256];
    uint32_t mapped_count;
    ipc_list* block_cache[CPU68K_BLOCK_BUCKETS];
    // Bytes the cached blocks take.
    size_t block_cache_bytes;
    // The message of the last failed table check ("" after a good build).
    char init_message[96];
};
extern cpu68k_state_t cpu68k_state;

// The record's fields under the names the rest of the machine uses.
inline cpu68k_regs_t& cpu68k_regs = cpu68k_state.regs;
inline uint8_t*& cpu68k_work_ram = cpu68k_state.work_ram;
inline uint32_t& cpu68k_clock_count = cpu68k_state.clock_count;
inline uint32_t& cpu68k_hold = cpu68k_state.hold;
inline cpu68k_handler (&cpu68k_handler_table)[CPU68K_HANDLER_SLOTS] = cpu68k_state.handler_table;
inline const iib* (&cpu68k_iib_by_opcode)[65536] = cpu68k_state.iib_by_opcode;
inline cpu68k_handler_pair (&cpu68k_handlers_by_opcode)[65536] = cpu68k_state.handlers_by_opcode;
inline uint8_t (&cpu68k_lowest_bit)[256] = cpu68k_state.lowest_bit;
inline uint8_t (&cpu68k_movem_bit_table)[256] = cpu68k_state.lowest_bit;
inline uint32_t& cpu68k_mapped_count = cpu68k_state.mapped_count;
inline ipc_list* (&cpu68k_block_cache)[CPU68K_BLOCK_BUCKETS] = cpu68k_state.block_cache;
inline size_t& cpu68k_block_cache_bytes = cpu68k_state.block_cache_bytes;
inline char (&cpu68k_init_message)[96] = cpu68k_state.init_message;

int cpu68k_init();
// Checks a definition table and spreads it over the opcode tables; what
// cpu68k_init runs on the real table, open to tests with corrupt ones.
int cpu68k_build_tables(const iib* definitions, int count);
void cpu68k_reset();
// cpu68k_reset's work in both releases: work RAM cleared, PC and SSP from the
// vectors, SR 0x2000, the clock count and the block cache cleared.
void cpu68k_reset_common();
void cpu68k_clear_clocks();
void cpu68k_decode_ipc(uint32_t address, const uint8_t* code, const iib* def, ipc* out);
ipc_list* cpu68k_build_ipc_list(uint32_t start);
// Puts a block built at its start into the cache (flushing it first when
// the block would take it past its bound).
void cpu68k_cache_block(ipc_list* block);
// Frees every cached block.
void cpu68k_flush_cache();
// The handler name of a table slot (cpu68k_op_...), for messages and tests.
const char* cpu68k_handler_name(int slot);
// The function in the slot of that name (nullptr for an unknown name).
cpu68k_handler cpu68k_find_handler(const char* name);

// ---------------------------------------------------------------------------
// Execution engine.

struct reg68k_state_t {
    uint32_t live_pc;
    uint32_t live_sr;
    uint32_t* live_regs;
    int32_t budget;    // clocks still to run in this reg68k_run call
    uint32_t cut;      // set by reg68k_exception: the running block stops
    ipc uncached;      // decoded anew each time: code in 0xFF0000-0xFFFFFF
    ipc step;          // the instruction of reg68k_step
};
extern reg68k_state_t reg68k;

// The working copies handlers use while the engine runs.
#include "core/reg68k_live.h"
inline int32_t& reg68k_budget = reg68k.budget;

int32_t reg68k_run(int32_t budget);
int32_t reg68k_step();
void reg68k_request_interrupt(int level);
void reg68k_take_autovector(int level);
void reg68k_exception(uint32_t vector, uint32_t return_pc);
