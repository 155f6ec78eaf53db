// The 68000 side's view of the Z80: reset and bus lines, banking, interrupt
// and catch-up.
#pragma once

#include <cstdint>

struct cpuz80_bus_t {
    uint32_t bank_base;    // multiple of 0x8000, 0 to 0xFF8000
    uint8_t running;       // 1 = the Z80 owns its bus (bus released)
    uint8_t reset_held;    // 1 = the Z80 is held in reset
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
void cpuz80_bank_write(uint8_t byte);
void cpuz80_bus_request();
int cpuz80_bus_release();
void cpuz80_hold_reset();
void cpuz80_release_reset();
