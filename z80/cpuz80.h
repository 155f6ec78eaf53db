// The 68000 side's view of the Z80: reset and bus lines, banking, interrupt
// and catch-up.
#pragma once

#include <cstdint>

struct cpuz80_bus_t {
    uint32_t bank_base;    // multiple of 0x8000, 0 to 0xFF8000
    uint8_t running;       // 1 = the Z80 owns its bus (bus released)
    uint8_t reset_held;    // 1 = the Z80 is held in reset
    uint32_t irq_deferred; // 1 = a vertical interrupt waits for IFF1
    int32_t sync_point;    // 68000 clock up to which the Z80 has run
    uint8_t in_run;        // 1 while a catch-up is running the Z80
};
extern cpuz80_bus_t cpuz80_bus;

// The Z80 RAM, exactly 8192 bytes.
extern uint8_t* cpuz80_ram;
constexpr uint32_t CPUZ80_RAM_SIZE = 0x2000;

int cpuz80_init();
void cpuz80_reset();
void cpuz80_clear_sync();
void cpuz80_sync();
void cpuz80_interrupt();
void cpuz80_clear_irq();
void cpuz80_bank_write(uint8_t byte);
void cpuz80_bus_request();
int cpuz80_bus_release();
void cpuz80_hold_reset();
void cpuz80_release_reset();
int32_t cpuz80_irq_ack(int32_t line);

// The Z80's I/O ports do nothing in this machine: reads give 0, writes are
// dropped.  The port is the 8-bit number the instruction names.
uint8_t cpuz80_port_read(uint8_t port);
void cpuz80_port_write(uint8_t port, uint8_t value);

// Observers for tests and tools: when set, a port read answers what the hook
// gives, and every port write is reported.  Null in the running system.
struct cpuz80_port_hooks_t {
    uint8_t (*read)(uint8_t port);
    void (*write)(uint8_t port, uint8_t value);
};
extern cpuz80_port_hooks_t cpuz80_port_hooks;
