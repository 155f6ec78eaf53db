// The Z80 context, run loop, interrupts and the tables every handler shares.
#include <array>
#include <cstring>

#include "z80/z80_ops.h"

using namespace z80_detail;

z80_state_t z80_state;
int32_t z80_cycles_left;
uint32_t z80_after_ei;
uint32_t z80_effective_address;

uint8_t z80_sz_flags[256];
uint8_t z80_sz_bit_flags[256];
uint8_t z80_szp_flags[256];
uint8_t z80_inc_flags[256];
uint8_t z80_dec_flags[256];

namespace z80_detail {
memory_map memory;
callbacks hooks;
}

namespace {

// Index is A | C << 8 | H << 9 | N << 10; the entry is the new AF.
constexpr std::array<uint16_t, 2048> build_daa()
{
    std::array<uint16_t, 2048> t{};
    for (unsigned idx = 0; idx < 2048; ++idx) {
        const unsigned a = idx & 0xFF, c = (idx >> 8) & 1, h = (idx >> 9) & 1, n = (idx >> 10) & 1;
        unsigned corr = 0, carry = c;
        if (h || (a & 0x0F) > 9)
            corr |= 0x06;
        if (c || a > 0x99) {
            corr |= 0x60;
            carry = 1;
        }
        const unsigned res = (n ? a - corr : a + corr) & 0xFF;
        const unsigned half = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        unsigned f = (res & 0xA8) | (res == 0 ? 0x40 : 0) | (half << 4) | (n << 1) | carry;
        if ((std::popcount(res) & 1) == 0)
            f |= 0x04;
        t[idx] = static_cast<uint16_t>(res << 8 | f);
    }
    return t;
}

// Fills the slots of a list of ranges [first, last] with one cost.
struct cost_ranges {
    uint8_t cycles;
    std::initializer_list<std::pair<uint8_t, uint8_t>> ranges;
};
constexpr std::array<uint8_t, 256> build_cycles(uint8_t fill, std::initializer_list<cost_ranges> rows)
{
    std::array<uint8_t, 256> t{};
    t.fill(fill);
    for (const auto& row : rows)
        for (auto [first, last] : row.ranges)
            for (unsigned s = first; s <= last; ++s)
                t[s] = row.cycles;
    return t;
}

} // namespace

extern const std::array<uint8_t, 256> z80_xy_cycles = build_cycles(4, {
    {0, {{0xCB, 0xCB}}},
    {8, {{0xE9, 0xE9}}},
    {9, {{0x24, 0x26}, {0x2C, 0x2E}, {0x44, 0x45}, {0x4C, 0x4D}, {0x54, 0x55}, {0x5C, 0x5D}, {0x60, 0x65},
         {0x67, 0x6D}, {0x6F, 0x6F}, {0x7C, 0x7D}, {0x84, 0x85}, {0x8C, 0x8D}, {0x94, 0x95}, {0x9C, 0x9D},
         {0xA4, 0xA5}, {0xAC, 0xAD}, {0xB4, 0xB5}, {0xBC, 0xBD}}},
    {10, {{0x23, 0x23}, {0x2B, 0x2B}, {0xF9, 0xF9}}},
    {14, {{0x21, 0x21}, {0xE1, 0xE1}}},
    {15, {{0x09, 0x09}, {0x19, 0x19}, {0x29, 0x29}, {0x39, 0x39}, {0xE5, 0xE5}}},
    {19, {{0x36, 0x36}, {0x46, 0x46}, {0x4E, 0x4E}, {0x56, 0x56}, {0x5E, 0x5E}, {0x66, 0x66}, {0x6E, 0x6E},
          {0x70, 0x75}, {0x77, 0x77}, {0x7E, 0x7E}, {0x86, 0x86}, {0x8E, 0x8E}, {0x96, 0x96}, {0x9E, 0x9E},
          {0xA6, 0xA6}, {0xAE, 0xAE}, {0xB6, 0xB6}, {0xBE, 0xBE}}},
    {20, {{0x22, 0x22}, {0x2A, 0x2A}}},
    {23, {{0x34, 0x35}, {0xE3, 0xE3}}},
});

extern const std::array<uint8_t, 256> z80_ed_cycles = build_cycles(8, {
    {9, {{0x47, 0x47}, {0x4F, 0x4F}, {0x57, 0x57}, {0x5F, 0x5F}}},
    {12, {{0x40, 0x41}, {0x48, 0x49}, {0x50, 0x51}, {0x58, 0x59}, {0x60, 0x61}, {0x68, 0x69}, {0x70, 0x71},
          {0x78, 0x79}}},
    {15, {{0x42, 0x42}, {0x4A, 0x4A}, {0x52, 0x52}, {0x5A, 0x5A}, {0x62, 0x62}, {0x6A, 0x6A}, {0x72, 0x72},
          {0x7A, 0x7A}}},
    {16, {{0xA0, 0xA3}, {0xA8, 0xAB}, {0xB0, 0xB3}, {0xB8, 0xBB}}},
    {18, {{0x67, 0x67}, {0x6F, 0x6F}}},
    {20, {{0x43, 0x43}, {0x4B, 0x4B}, {0x53, 0x53}, {0x5B, 0x5B}, {0x63, 0x63}, {0x6B, 0x6B}, {0x73, 0x73},
          {0x7B, 0x7B}}},
});

namespace {

constexpr std::array<uint8_t, 256> build_cb_cycles(uint8_t reg, uint8_t mem, uint8_t bit_mem)
{
    std::array<uint8_t, 256> t{};
    for (unsigned s = 0; s < 256; ++s)
        t[s] = (s & 7) != 6 ? reg : ((s >> 6) == 1 ? bit_mem : mem);
    return t;
}


void build_flag_tables()
{
    for (unsigned v = 0; v < 256; ++v) {
        const uint8_t sz = v == 0 ? 0x40 : (v & 0x80);
        z80_sz_flags[v] = sz;
        z80_sz_bit_flags[v] = v == 0 ? 0x44 : (v & 0x80);
        z80_szp_flags[v] = sz | ((std::popcount(v) & 1) == 0 ? 0x04 : 0);
        z80_inc_flags[v] = sz | (v == 0x80 ? 0x04 : 0) | ((v & 0x0F) == 0 ? 0x10 : 0);
        z80_dec_flags[v] = sz | 0x02 | (v == 0x7F ? 0x04 : 0) | ((v & 0x0F) == 0x0F ? 0x10 : 0);
    }
}

// Pages of a core with no memory attached: reads 0, writes vanish.
uint8_t open_fetch(uint16_t) { return 0; }
void open_store(uint16_t, uint8_t) {}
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

// Whichever handle value marks a present callback; behaviour never reads it.
constexpr uint32_t present = 1;

void leave_halt()
{
    if (S.halt) {
        S.halt = 0;
        S.pc = (S.pc + 1) & 0xFFFF;
    }
}

} // namespace

extern const std::array<uint16_t, 2048> z80_daa_lookup = build_daa();
extern const std::array<uint8_t, 256> z80_cb_cycles = build_cb_cycles(8, 15, 12);
extern const std::array<uint8_t, 256> z80_xycb_cycles = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned s = 0; s < 256; ++s)
        t[s] = (s >> 6) == 1 ? 20 : 23;
    return t;
}();
extern const std::array<uint8_t, 256> z80_op_cycles = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,           // 00
    8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,          // 10
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,         // 20
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,      // 30
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 40
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 50
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 60
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,             // 70
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 80
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 90
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // A0
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // B0
    5, 10, 10, 10, 10, 11, 7, 11, 5, 4, 10, 0, 10, 10, 7, 11,   // C0
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,   // D0
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,    // E0
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,     // F0
};

void z80_attach_memory(z80_fetch_fn const* fetch, z80_store_fn const* store)
{
    memory = {fetch, store};
}

void z80_init(const z80_irq_device_desc* devices)
{
    build_flag_tables();
    if (memory.fetch == nullptr)
        memory = {open_fetch_pages.data(), open_store_pages.data()};
    std::memset(&S, 0, sizeof S);
    hooks = {};
    S.ix = S.iy = 0xFFFF;
    S.af = 0x40;
    S.request_device = S.service_device = -1;
    for (; devices != nullptr && S.device_count < 4 && devices->param != -1; ++devices) {
        const unsigned n = S.device_count;
        hooks.devices[n] = *devices;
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

void z80_spend_cycles(int32_t cycles)
{
    if (cycles > 0) {
        const int32_t n = (cycles + 3) / 4;
        S.r = static_cast<uint8_t>(S.r + n);
        z80_cycles_left -= 4 * n;
    }
}

int32_t z80_run(int32_t cycles)
{
    int32_t left = cycles - S.entry_cycles_owed;
    S.entry_cycles_owed = 0;
    do {
        S.prev_pc = S.pc;
        ++S.r;
        const uint8_t op = fetch_byte();
        left -= z80_op_cycles[op];
        // The most frequent instructions run inline with the counter in a
        // register; every other goes through its table handler.  Both run the
        // same main_op body.
        switch (op) {
        case 0x00: main_op<0x00>(left); break;
        case 0x01: main_op<0x01>(left); break;
        case 0x03: main_op<0x03>(left); break;
        case 0x04: main_op<0x04>(left); break;
        case 0x05: main_op<0x05>(left); break;
        case 0x06: main_op<0x06>(left); break;
        case 0x0B: main_op<0x0B>(left); break;
        case 0x0C: main_op<0x0C>(left); break;
        case 0x0D: main_op<0x0D>(left); break;
        case 0x0E: main_op<0x0E>(left); break;
        case 0x10: main_op<0x10>(left); break;
        case 0x11: main_op<0x11>(left); break;
        case 0x12: main_op<0x12>(left); break;
        case 0x13: main_op<0x13>(left); break;
        case 0x18: main_op<0x18>(left); break;
        case 0x1A: main_op<0x1A>(left); break;
        case 0x20: main_op<0x20>(left); break;
        case 0x21: main_op<0x21>(left); break;
        case 0x23: main_op<0x23>(left); break;
        case 0x28: main_op<0x28>(left); break;
        case 0x2B: main_op<0x2B>(left); break;
        case 0x30: main_op<0x30>(left); break;
        case 0x32: main_op<0x32>(left); break;
        case 0x38: main_op<0x38>(left); break;
        case 0x3A: main_op<0x3A>(left); break;
        case 0x3C: main_op<0x3C>(left); break;
        case 0x3D: main_op<0x3D>(left); break;
        case 0x3E: main_op<0x3E>(left); break;
        case 0x47: main_op<0x47>(left); break;
        case 0x4F: main_op<0x4F>(left); break;
        case 0x57: main_op<0x57>(left); break;
        case 0x5F: main_op<0x5F>(left); break;
        case 0x67: main_op<0x67>(left); break;
        case 0x6F: main_op<0x6F>(left); break;
        case 0x77: main_op<0x77>(left); break;
        case 0x78: main_op<0x78>(left); break;
        case 0x79: main_op<0x79>(left); break;
        case 0x7A: main_op<0x7A>(left); break;
        case 0x7B: main_op<0x7B>(left); break;
        case 0x7C: main_op<0x7C>(left); break;
        case 0x7D: main_op<0x7D>(left); break;
        case 0x7E: main_op<0x7E>(left); break;
        case 0xA7: main_op<0xA7>(left); break;
        case 0xAF: main_op<0xAF>(left); break;
        case 0xB1: main_op<0xB1>(left); break;
        case 0xB7: main_op<0xB7>(left); break;
        case 0xC1: main_op<0xC1>(left); break;
        case 0xC2: main_op<0xC2>(left); break;
        case 0xC3: main_op<0xC3>(left); break;
        case 0xC5: main_op<0xC5>(left); break;
        case 0xC8: main_op<0xC8>(left); break;
        case 0xC9: main_op<0xC9>(left); break;
        case 0xCA: main_op<0xCA>(left); break;
        case 0xCD: main_op<0xCD>(left); break;
        case 0xD1: main_op<0xD1>(left); break;
        case 0xD5: main_op<0xD5>(left); break;
        case 0xE1: main_op<0xE1>(left); break;
        case 0xE5: main_op<0xE5>(left); break;
        case 0xE6: main_op<0xE6>(left); break;
        case 0xEB: main_op<0xEB>(left); break;
        case 0xF1: main_op<0xF1>(left); break;
        case 0xF5: main_op<0xF5>(left); break;
        case 0xFE: main_op<0xFE>(left); break;
        default:
            z80_cycles_left = left;
            z80_op_table[op]();
            left = z80_cycles_left;
            break;
        }
    } while (left > 0);
    left -= S.entry_cycles_owed;
    S.entry_cycles_owed = 0;
    z80_cycles_left = left;
    return cycles - left;
}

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
        const z80_irq_device_desc& d = hooks.devices[S.request_device];
        vector = d.interrupt_entry ? d.interrupt_entry(d.param) : 0xFF;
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
    if (device < 0 || device >= S.device_count || S.device_state[device] == new_state)
        return;
    S.device_state[device] = new_state;
    S.request_device = S.service_device = -1;
    for (int i = 0; i < S.device_count; ++i) {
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

uint32_t z80_read_register(int32_t index)
{
    if (index == -1)
        return S.prev_pc;
    if (index <= -2) {
        const uint32_t a = S.sp + 2u * static_cast<uint32_t>(-2 - index);
        return a <= 0xFFFE ? read16(a) : 0;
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
        const uint32_t a = S.sp + 2u * static_cast<uint32_t>(-2 - index);
        if (a <= 0xFFFE)
            write16(a, value);
    } else if (uint32_t* w = word_register(index)) {
        *w = value & 0xFFFF;
    } else if (uint8_t* b = byte_register(index)) {
        *b = static_cast<uint8_t>(value);
    } else if (index == 13) {
        S.r = static_cast<uint8_t>(value);
        S.r7 = value & 0x80;
    } else if (index == 19) {
        z80_drive_nmi_line(static_cast<int32_t>(value));
    } else if (index == 20) {
        z80_drive_irq_line(0, static_cast<int32_t>(value));
    }
}
