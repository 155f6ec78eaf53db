// The Z80 interpreter: one static context, six opcode tables, interrupt modes
// 0-2, NMI and HALT.  Every memory access, opcode fetches included, goes
// through two arrays of 256 page handlers, one per 256-byte page.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "z80_state stores registers in little-endian order");

// Page handlers of the Z80 address space: fetch(address) gives the byte,
// store(address, byte) writes it.
using z80_fetch_fn = uint8_t (*)(uint16_t address);
using z80_store_fn = void (*)(uint16_t address, uint8_t value);

// Points the core at a page table: fetch[a >> 8] and store[a >> 8] are called
// with the full 16-bit address.  Pages of plain memory may also be given
// directly: where direct[a >> 8] is not null, the core reads and writes byte
// a & 0xFF of it itself and calls no handler.  The arrays must outlive every run.
void z80_attach_memory(z80_fetch_fn const* fetch, z80_store_fn const* store, uint8_t* const* direct = nullptr);

// One interrupt device as stored in the context.  Its code references are
// 32-bit handles in the stored layout (0 = none); the functions themselves
// live outside the record, so a restored context never depends on them.
struct z80_irq_device {
    uint32_t reset;
    uint32_t interrupt_entry;
    uint32_t reti;
    int32_t param; // -1 ends a device list
};

// An interrupt device as handed to z80_init.
struct z80_irq_device_desc {
    void (*reset)(int32_t param);
    int32_t (*interrupt_entry)(int32_t param); // gives the vector
    void (*reti)(int32_t param);
    int32_t param; // -1 ends the list
};

// The Z80 context, 140 bytes in a fixed layout (the machine snapshot stores
// it as it is).  Registers sit in 32-bit words whose upper half stays 0; the
// 8-bit registers are the words' bytes (F at 0x0C, A at 0x0D, ...).
struct z80_state_t {
    uint32_t prev_pc;
    uint32_t pc;
    uint32_t sp;
    uint32_t af;
    uint32_t bc;
    uint32_t de;
    uint32_t hl;
    uint32_t ix;
    uint32_t iy;
    uint32_t af2;
    uint32_t bc2;
    uint32_t de2;
    uint32_t hl2;
    uint8_t r;  // free-running counter, all eight bits count
    uint8_t r7; // bit 7 of R as last written
    uint8_t iff1;
    uint8_t iff2;
    uint8_t halt;
    uint8_t im;
    uint8_t i;
    uint8_t device_count;
    int8_t request_device;
    int8_t service_device;
    uint8_t nmi_line;
    uint8_t irq_line;
    uint8_t device_state[4]; // bit 0 requesting, bit 1 in service
    z80_irq_device devices[4];
    uint32_t irq_ack; // handle of the acknowledge callback (0 = none)
    int32_t entry_cycles_owed;
};
static_assert(sizeof(z80_state_t) == 140);
static_assert(offsetof(z80_state_t, af) == 0x0C && offsetof(z80_state_t, hl2) == 0x30);
static_assert(offsetof(z80_state_t, r) == 0x34 && offsetof(z80_state_t, irq_line) == 0x3F);
static_assert(offsetof(z80_state_t, device_state) == 0x40 && offsetof(z80_state_t, devices) == 0x44);
static_assert(offsetof(z80_state_t, irq_ack) == 0x84 && offsetof(z80_state_t, entry_cycles_owed) == 0x88);

extern z80_state_t z80_state;
extern int32_t z80_cycles_left;
extern uint32_t z80_after_ei;
extern uint32_t z80_effective_address;

using z80_handler = void (*)();
extern const std::array<z80_handler, 256> z80_op_table;
extern const std::array<z80_handler, 256> z80_cb_table;
extern const std::array<z80_handler, 256> z80_xycb_table;
extern const std::array<z80_handler, 256> z80_dd_table;
extern const std::array<z80_handler, 256> z80_fd_table;
extern const std::array<z80_handler, 256> z80_ed_table;

extern uint8_t z80_sz_flags[256];
extern uint8_t z80_sz_bit_flags[256];
extern uint8_t z80_szp_flags[256];
extern uint8_t z80_inc_flags[256];
extern uint8_t z80_dec_flags[256];
extern const std::array<uint16_t, 2048> z80_daa_lookup;

extern const std::array<uint8_t, 256> z80_op_cycles;
extern const std::array<uint8_t, 256> z80_cb_cycles;
extern const std::array<uint8_t, 256> z80_xy_cycles;
extern const std::array<uint8_t, 256> z80_xycb_cycles;
extern const std::array<uint8_t, 256> z80_ed_cycles;

using z80_ack_fn = int32_t (*)(int32_t line);

// Resets the core (and installs a device list, which may be null).  Clears
// the acknowledge callback: the caller installs it again.
void z80_init(const z80_irq_device_desc* devices);
int32_t z80_run(int32_t cycles);
void z80_spend_cycles(int32_t cycles);
void z80_drive_irq_line(int32_t line, int32_t state);
void z80_drive_nmi_line(int32_t state);
void z80_install_ack_callback(z80_ack_fn callback);
void z80_accept_interrupt();

int32_t z80_copy_state_out(void* destination);
void z80_copy_state_in(const void* source);
uint32_t z80_read_pc();
uint32_t z80_read_sp();
void z80_write_pc(uint32_t value);
void z80_write_sp(uint32_t value);
uint32_t z80_read_register(int32_t index);
void z80_write_register(int32_t index, uint32_t value);

// Main-table handlers owned by the run loop's own machinery.
void z80_op_halt();
void z80_op_out_n_a();
void z80_op_ei();
