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
extern cpu68k_regs_t cpu68k_regs;

// 64 KB of work RAM in 68000 byte order followed by 4 spare bytes.
extern uint8_t* cpu68k_work_ram;
constexpr uint32_t CPU68K_WORK_RAM_SIZE = 0x10000;
constexpr uint32_t CPU68K_WORK_RAM_SLACK = 4;

// 68000 clocks run in the current frame.
extern uint32_t cpu68k_clock_count;
// Set while a 68000-to-VDP DMA holds the 68000 off the bus.
extern uint32_t cpu68k_hold;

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

// Mnemonic numbers the decoder and engine look at.
constexpr uint32_t MN_DBCC = 60, MN_DBF = 61, MN_BCC = 62, MN_BSR = 63;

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
    ipc* records() { return reinterpret_cast<ipc*>(this + 1); }
    const ipc* records() const { return reinterpret_cast<const ipc*>(this + 1); }
};

constexpr uint32_t CPU68K_BLOCK_BUCKETS = 16384;
constexpr uint32_t CPU68K_BLOCK_MAX = 10016;

struct cpu68k_handler_pair {
    cpu68k_handler plain;
    cpu68k_handler flags;
};

// The definitions live in core/cpu68k_table.h (built at compile time).
extern cpu68k_handler cpu68k_handler_table[CPU68K_HANDLER_SLOTS];
extern const iib* cpu68k_iib_by_opcode[65536];
extern cpu68k_handler_pair cpu68k_handlers_by_opcode[65536];
extern uint8_t cpu68k_lowest_bit[256];
extern uint32_t cpu68k_mapped_count;
extern ipc_list* cpu68k_block_cache[CPU68K_BLOCK_BUCKETS];

int cpu68k_init();
// Checks a definition table and spreads it over the opcode tables; what
// cpu68k_init runs on the real table, open to tests with corrupt ones.
int cpu68k_build_tables(const iib* definitions, int count);
// The message of the last failed check ("" after a good build).
extern char cpu68k_init_message[96];
void cpu68k_reset();
void cpu68k_clear_clocks();
void cpu68k_decode_ipc(uint32_t address, const uint8_t* code, const iib* def, ipc* out);
ipc_list* cpu68k_build_ipc_list(uint32_t start);
// Frees every cached block.
void cpu68k_flush_cache();
// The handler name of a table slot (cpu68k_op_...), for messages and tests.
const char* cpu68k_handler_name(int slot);
// The function in the slot of that name (nullptr for an unknown name).
cpu68k_handler cpu68k_find_handler(const char* name);
// The one function that stands in every slot whose family is not built yet.
void cpu68k_op_unbuilt(const ipc* p);

// ---------------------------------------------------------------------------
// Execution engine.

struct reg68k_state_t {
    uint32_t live_pc;
    uint32_t live_sr;
    uint32_t* live_regs;
    int32_t budget;
    uint32_t cut;      // set by reg68k_exception: the running block stops
};
extern reg68k_state_t reg68k;

// The working copies handlers use while the engine runs.
inline uint32_t& reg68k_live_pc = reg68k.live_pc;
inline uint32_t& reg68k_live_sr = reg68k.live_sr;
inline uint32_t*& reg68k_live_regs = reg68k.live_regs;

int32_t reg68k_run(int32_t budget);
int32_t reg68k_step();
void reg68k_request_interrupt(int level);
void reg68k_take_autovector(int level);
void reg68k_exception(uint32_t vector, uint32_t return_pc);
