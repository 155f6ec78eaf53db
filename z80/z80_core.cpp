// The Z80 context, the run loop, interrupts, HALT and EI.
#include <array>
#include <cstring>

#include "z80/z80_hex.h"
#include "z80/z80_ops.h"

using namespace z80_detail;

// The interpreter's context, which z80_copy_state_out and z80_copy_state_in copy whole; the
// globals below stay outside it.
z80_state_t z80_state;
// At the end of z80_run this holds the unspent budget, usually zero or negative; z80_op_halt,
// z80_op_ei and z80_spend_cycles take their extra cycles from it.
int32_t z80_cycles_left;
// Set only while the instruction after EI runs with an interrupt pending, so a HALT there keeps
// its cycles and the interrupt is taken at once.
uint32_t z80_after_ei;
uint32_t z80_effective_address;

namespace z80_detail {
// The page table the core reads and writes through. z80_init fills it with open pages only when
// nothing is attached, so a table attached earlier survives every later reset.
memory_map memory;
// Host function pointers (device descriptors, acknowledge callback), kept out of the stored
// context; z80_init clears them.
callbacks hooks;
}

namespace {

// Pages of a core with no memory attached: reads 0, writes vanish.
uint8_t open_fetch(uint16_t) { return 0; }
void open_store(uint16_t, uint8_t) {}
// Built at compile time, so the open pages exist before any attach.
constexpr auto open_fetch_pages = [] {
    std::array<z80_fetch_fn, 256> t{};
    t.fill(open_fetch);
    return t;
}();
constexpr auto open_store_pages = [] {
    std::array<z80_store_fn, 256> t{};
    t.fill(open_store);
    return t;
}();
// All null, so every access goes through the handlers.
constexpr std::array<uint8_t*, 256> no_direct_pages{};

// Whichever handle value marks a present callback; behaviour never reads it.
constexpr uint32_t present = 1;

// HALT leaves PC on its own opcode. Stepping past it makes the pushed return address resume after
// the HALT: a HALT at 0x1234 is held at 0x1234 and returns to 0x1235.
void leave_halt()
{
    if (S.halt) {
        S.halt = 0;
        S.pc = (S.pc + 1) & 0xFFFF;
    }
}

} // namespace

// A null direct array becomes the all-null table, so the core never has to test the array itself
// for null.
void z80_attach_memory(z80_fetch_fn const* fetch, z80_store_fn const* store, uint8_t* const* direct)
{
    memory = {fetch, store, direct ? direct : no_direct_pages.data()};
}

// The loop stops at four devices, at a param of -1, or at once for a null list. Each device's
// reset runs as it is installed. F starts at 0x40, A at 0, and IX and IY at 0xFFFF.
void z80_init(const z80_irq_device_desc* devices)
{
    build_flag_tables();
    if (memory.fetch == nullptr)
        memory = {open_fetch_pages.data(), open_store_pages.data(), no_direct_pages.data()};
    std::memset(&S, 0, sizeof S);
    hooks = {};
    S.ix = S.iy = 0xFFFF;
    S.af = 0x40;
    S.request_device = S.service_device = -1;
    for (; devices != nullptr && S.device_count < 4 && devices->param != -1; ++devices) {
        const unsigned n = S.device_count;
        hooks.devices[n] = *devices;
        // The record keeps only presence handles and param; the callable pointers live in
        // hooks.devices.
        S.devices[n] = {devices->reset ? present : 0, devices->interrupt_entry ? present : 0,
                        devices->reti ? present : 0, devices->param};
        if (devices->reset)
            devices->reset(devices->param);
        ++S.device_count;
    }
}

void z80_install_ack_callback(z80_ack_fn callback)
{
    hooks.ack = callback;
    S.irq_ack = callback ? present : 0;
}

// Rounds up to whole 4-cycle steps, with one R increment per step. For example, 10 cycles gives 3
// steps: R += 3 and 12 cycles spent. A count of zero or less does nothing.
void z80_spend_cycles(int32_t cycles)
{
    if (cycles > 0) {
        const int32_t n = (cycles + 3) / 4;
        S.r = static_cast<uint8_t>(S.r + n);
        z80_cycles_left -= 4 * n;
    }
}

// Cycles owed from an interrupt or NMI entry are charged first. At least one instruction always
// runs, so the result can exceed the request.
int32_t z80_run(int32_t cycles)
{
    int32_t left = cycles - S.entry_cycles_owed;
    S.entry_cycles_owed = 0;
    // PC lives in a local between instructions; the context holds it
    // whenever anything else can look (see read8 and in_context).
    uint32_t pc = S.pc;
    do {
        S.prev_pc = pc;
        ++S.r;
        const uint8_t op = fetch_byte(pc);
        // The base cost is charged before the body runs; the bodies deduct any extra.
        left -= z80_op_cycles[op];
        // Every unprefixed instruction runs inline with the counter held in a
        // register; the table handlers run the same main_op bodies.
        switch (op) {
#define Z80_CASE(x) \
    case 0x##x: main_op<0x##x>(left, pc); break;
            Z80_HEX_TABLE(Z80_CASE)
#undef Z80_CASE
        }
    } while (left > 0);
    S.pc = pc;
    // Charges entries taken during the run, for example an interrupt raised by a port write. With
    // 100 requested and left ending at -6, the result is 106.
    left -= S.entry_cycles_owed;
    S.entry_cycles_owed = 0;
    z80_cycles_left = left;
    return cycles - left;
}

// Outside the EI window, HALT burns the rest of the budget in 4-cycle steps, with R advancing as
// it would on repeated fetches.
void z80_op_halt()
{
    S.halt = 1;
    S.pc = (S.pc - 1) & 0xFFFF;
    if (!z80_after_ei)
        z80_spend_cycles(z80_cycles_left);
}

void z80_op_out_n_a()
{
    const uint8_t n = fetch_byte();
    cpuz80_port_write(n, A());
}

// With IFF1 already set, EI only sets IFF2. Otherwise one more instruction runs before a pending
// interrupt is accepted.
void z80_op_ei()
{
    if (S.iff1) {
        S.iff2 = 1;
        return;
    }
    S.prev_pc = S.pc;
    ++S.r;
    S.iff1 = S.iff2 = 1;
    const bool pending = interrupt_pending();
    if (pending)
        z80_after_ei = 1;
    const uint8_t op = fetch_byte();
    z80_cycles_left -= z80_op_cycles[op];
    z80_op_table[op]();
    if (pending) {
        z80_after_ei = 0;
        z80_accept_interrupt();
    }
}

void z80_accept_interrupt()
{
    if (!S.iff1)
        return;
    S.prev_pc = 0xFFFFFFFF;
    leave_halt();
    int32_t vector;
    if (S.device_count > 0) {
        if (S.request_device < 0)
            return;
        S.iff1 = S.iff2 = 0;
        const z80_irq_device_desc* d = device_hooks(S.request_device);
        vector = d && d->interrupt_entry ? d->interrupt_entry(d->param) : 0xFF;
        S.request_device = -1;
    } else {
        S.iff1 = S.iff2 = 0;
        // With no acknowledge routine the data bus floats high.
        vector = hooks.ack ? hooks.ack(0) : 0xFF;
    }
    if (S.im == 2) {
        push(S.pc);
        S.pc = read16((static_cast<uint32_t>(vector) & 0xFF) | static_cast<uint32_t>(S.i) << 8);
        S.entry_cycles_owed += 19;
    } else if (S.im == 1) {
        push(S.pc);
        S.pc = 0x0038;
        S.entry_cycles_owed += 13;
    } else {
        const uint32_t instruction = (static_cast<uint32_t>(vector) >> 16) & 0xFF;
        if (instruction == 0xCD) {
            push(S.pc);
            S.pc = static_cast<uint32_t>(vector) & 0xFFFF;
            S.entry_cycles_owed += 17;
        } else if (instruction == 0xC3) {
            S.pc = static_cast<uint32_t>(vector) & 0xFFFF;
            S.entry_cycles_owed += 12;
        } else {
            push(S.pc);
            S.pc = static_cast<uint32_t>(vector) & 0x38;
            S.entry_cycles_owed += 13;
        }
    }
}

// With devices, the acknowledge value carries the device index in its high bits and the new state
// in its low byte. The scan ends with the last in-service device and a requester only above it.
// States {1,2,1} request device 2; states {1,0,2} request none.
void z80_drive_irq_line(int32_t line, int32_t state)
{
    S.irq_line = static_cast<uint8_t>(state);
    if (S.irq_line == 0)
        return;
    if (S.device_count == 0) {
        z80_accept_interrupt();
        return;
    }
    const int32_t value = hooks.ack ? hooks.ack(line) : 0;
    const int32_t device = value >> 8;
    const uint8_t new_state = static_cast<uint8_t>(value & 0xFF);
    const int count = S.device_count < 4 ? S.device_count : 4;
    if (device < 0 || device >= count || S.device_state[device] == new_state)
        return;
    S.device_state[device] = new_state;
    S.request_device = S.service_device = -1;
    for (int i = 0; i < count; ++i) {
        if (S.device_state[i] & 2) {
            S.service_device = static_cast<int8_t>(i);
            S.request_device = -1;
        }
        if (S.device_state[i] & 1)
            S.request_device = static_cast<int8_t>(i);
    }
    if (S.request_device >= 0)
        z80_accept_interrupt();
}

// Only a change to nonzero enters the NMI; IFF1 is not checked, and IFF2 is kept.
void z80_drive_nmi_line(int32_t state)
{
    const uint8_t s = static_cast<uint8_t>(state);
    if (s == S.nmi_line)
        return;
    S.nmi_line = s;
    if (s == 0)
        return;
    S.prev_pc = 0xFFFFFFFF;
    leave_halt();
    S.iff1 = 0;
    push(S.pc);
    S.pc = 0x0066;
    S.entry_cycles_owed += 11;
}

// A null destination just reports the size, 140.
int32_t z80_copy_state_out(void* destination)
{
    if (destination)
        std::memcpy(destination, &S, sizeof S);
    return sizeof S;
}

void z80_copy_state_in(const void* source)
{
    if (source)
        std::memcpy(&S, source, sizeof S);
}

uint32_t z80_read_pc() { return S.pc; }
uint32_t z80_read_sp() { return S.sp; }
void z80_write_pc(uint32_t value) { S.pc = value & 0xFFFF; }
void z80_write_sp(uint32_t value) { S.sp = value & 0xFFFF; }

namespace {
uint32_t* word_register(int32_t index)
{
    switch (index) {
    case 1: return &S.pc;
    case 2: return &S.sp;
    case 3: return &S.af;
    case 4: return &S.bc;
    case 5: return &S.de;
    case 6: return &S.hl;
    case 7: return &S.ix;
    case 8: return &S.iy;
    case 9: return &S.af2;
    case 10: return &S.bc2;
    case 11: return &S.de2;
    case 12: return &S.hl2;
    default: return nullptr;
    }
}
// Address of stack word k for index -2 - k, in a width where SP + 2k cannot
// wrap back into memory.
uint64_t stack_slot(int32_t index)
{
    // Index -2 is the word at SP, -3 the word at SP+2. Addresses past 0xFFFE read 0 and ignore
    // writes.
    return S.sp + 2u * static_cast<uint64_t>(-2 - static_cast<int64_t>(index));
}
uint8_t* byte_register(int32_t index)
{
    switch (index) {
    case 14: return &S.i;
    case 15: return &S.im;
    case 16: return &S.iff1;
    case 17: return &S.iff2;
    case 18: return &S.halt;
    case 21: case 22: case 23: case 24: return &S.device_state[index - 21];
    default: return nullptr;
    }
}
}

// Index -1 gives prev_pc. Index 13 joins R's low seven counting bits with bit 7 as last written.
// Unknown indices read 0.
uint32_t z80_read_register(int32_t index)
{
    if (index == -1)
        return S.prev_pc;
    if (index <= -2) {
        const uint64_t a = stack_slot(index);
        return a <= 0xFFFE ? read16(static_cast<uint32_t>(a)) : 0;
    }
    if (uint32_t* w = word_register(index))
        return *w & 0xFFFF;
    if (uint8_t* b = byte_register(index))
        return *b;
    if (index == 13)
        return (S.r & 0x7Fu) | (S.r7 & 0x80u);
    if (index == 19)
        return S.nmi_line;
    if (index == 20)
        return S.irq_line;
    return 0;
}

void z80_write_register(int32_t index, uint32_t value)
{
    if (index <= -2) {
        const uint64_t a = stack_slot(index);
        if (a <= 0xFFFE)
            write16(static_cast<uint32_t>(a), value);
    } else if (uint32_t* w = word_register(index)) {
        *w = value & 0xFFFF;
    } else if (uint8_t* b = byte_register(index)) {
        *b = static_cast<uint8_t>(value);
    } else if (index == 13) {
        S.r = static_cast<uint8_t>(value);
        S.r7 = value & 0x80;
    } else if (index == 19) {
        // Indices 19 and 20 go through the line drivers, so writing them can enter an NMI or
        // interrupt.
        z80_drive_nmi_line(static_cast<int32_t>(value));
    } else if (index == 20) {
        z80_drive_irq_line(0, static_cast<int32_t>(value));
    }
}
