// The glue between the 68000 side and the Z80 interpreter: the Z80 RAM, the
// bus and reset lines, the bank register, the vertical interrupt and the
// catch-up that runs the Z80 at 7/15 of the 68000 clock.
#include "z80/cpuz80.h"

#include <cstdlib>
#include <cstring>

#include "core/cpu68k.h"
#include "core/memz80.h"
#include "frontend/frontend.h"
#include "z80/z80.h"

cpuz80_bus_t cpuz80_bus;
uint8_t* cpuz80_ram = nullptr;
cpuz80_port_hooks_t cpuz80_port_hooks;

namespace {

void reset_core()
{
    z80_init(nullptr);
    z80_install_ack_callback(cpuz80_irq_ack);
}

void pulse_irq()
{
    z80_drive_irq_line(0, 1);
    z80_drive_irq_line(0, 0);
}

} // namespace

int cpuz80_init()
{
    // The Z80 reaches all memory through the Z80 memory map's page table,
    // its RAM directly.
    cpuz80_reset();
    memz80_map_ram(cpuz80_ram);
    z80_attach_memory(memz80_page_table.fetch, memz80_page_table.store, memz80_page_table.ram);
    return 0;
}

void cpuz80_reset()
{
    if (cpuz80_ram == nullptr) {
        cpuz80_ram = static_cast<uint8_t*>(std::malloc(CPUZ80_RAM_SIZE));
        if (cpuz80_ram == nullptr)
            ui_emulation_error("Out of memory\n");
    }
    std::memset(cpuz80_ram, 0, CPUZ80_RAM_SIZE);
    cpuz80_bus = {};
    cpuz80_bus.reset_held = 1;
    reset_core();
}

int32_t cpuz80_irq_ack(int32_t) { return 0xFF; }

void cpuz80_sync()
{
    // The Z80 itself reached its bus or reset line through the bank window:
    // it is being caught up already, and running it again from inside one of
    // its own instructions would nest without end.
    if (cpuz80_bus.in_run)
        return;
    const int32_t clock = static_cast<int32_t>(cpu68k_clock_count);
    const int32_t behind = clock > cpuz80_bus.sync_point ? clock - cpuz80_bus.sync_point : 0;
    const int32_t cycles = behind * 7 / 15;
    if (cpuz80_bus.irq_deferred && z80_state.iff1) {
        pulse_irq();
        cpuz80_bus.irq_deferred = 0;
    }
    if (cpuz80_bus.running && !cpuz80_bus.reset_held) {
        struct run_scope {
            run_scope() { cpuz80_bus.in_run = 1; }
            ~run_scope() { cpuz80_bus.in_run = 0; }
        } scope;
        const int32_t executed = z80_run(cycles);
        cpuz80_bus.sync_point += executed * 15 / 7;
    } else {
        cpuz80_bus.sync_point = clock;
    }
}

void cpuz80_clear_sync() { cpuz80_bus.sync_point = 0; }

void cpuz80_interrupt()
{
    if (cpuz80_bus.reset_held)
        return;
    if (!z80_state.iff1)
        cpuz80_bus.irq_deferred = 1;
    pulse_irq();
}

void cpuz80_clear_irq() { z80_drive_irq_line(0, 0); }

void cpuz80_bank_write(uint8_t byte)
{
    cpuz80_bus.bank_base = ((cpuz80_bus.bank_base >> 1) | ((byte & 1u) << 23)) & 0xFF8000u;
}

void cpuz80_bus_request()
{
    cpuz80_sync();
    cpuz80_bus.running = 0;
}

int cpuz80_bus_release()
{
    if (!cpuz80_bus.running)
        cpuz80_sync();
    cpuz80_bus.running = 1;
    return 1;
}

void cpuz80_hold_reset()
{
    cpuz80_sync();
    reset_core();
    cpuz80_bus.reset_held = 1;
}

void cpuz80_release_reset()
{
    if (cpuz80_bus.reset_held)
        cpuz80_sync();
    cpuz80_bus.reset_held = 0;
}

uint8_t cpuz80_port_read(uint8_t port) { return cpuz80_port_hooks.read ? cpuz80_port_hooks.read(port) : 0; }

void cpuz80_port_write(uint8_t port, uint8_t value)
{
    if (cpuz80_port_hooks.write)
        cpuz80_port_hooks.write(port, value);
}
