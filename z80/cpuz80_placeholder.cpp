// Placeholder for the Z80 glue until the Z80 core lands: the RAM, the bank
// and the bus and reset flags behave as the glue's; the Z80 itself never runs.
#include <cstdlib>
#include <cstring>

#include "z80/cpuz80.h"

cpuz80_bus_t cpuz80_bus;
uint8_t* cpuz80_ram = nullptr;

int cpuz80_init()
{
    cpuz80_reset();
    return 0;
}
void cpuz80_reset()
{
    if (cpuz80_ram == nullptr)
        cpuz80_ram = static_cast<uint8_t*>(std::calloc(1, CPUZ80_RAM_SIZE));
    std::memset(cpuz80_ram, 0, CPUZ80_RAM_SIZE);
    cpuz80_bus = {0, 0, 1};
}
void cpuz80_clear_sync() {}
void cpuz80_sync() {}
void cpuz80_interrupt() {}
void cpuz80_bank_write(uint8_t byte) { cpuz80_bus.bank_base = ((cpuz80_bus.bank_base >> 1) | ((byte & 1u) << 23)) & 0xFF8000u; }
void cpuz80_bus_request() { cpuz80_bus.running = 0; }
int cpuz80_bus_release()
{
    cpuz80_bus.running = 1;
    return 1;
}
void cpuz80_hold_reset() { cpuz80_bus.reset_held = 1; }
void cpuz80_release_reset() { cpuz80_bus.reset_held = 0; }
