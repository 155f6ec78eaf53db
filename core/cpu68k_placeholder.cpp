// Placeholder for the 68000 core until the engine lands.  Work RAM and the
// state record exist so the memory maps can be built and tested.
#include <cstdlib>
#include <cstring>

#include "core/cpu68k.h"

cpu68k_regs_t cpu68k_regs;
uint8_t* cpu68k_work_ram = nullptr;
uint32_t cpu68k_clock_count = 0;
uint32_t cpu68k_hold = 0;

int cpu68k_init() { return 0; }
void cpu68k_reset()
{
    if (cpu68k_work_ram == nullptr)
        cpu68k_work_ram = static_cast<uint8_t*>(std::calloc(1, CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK));
    std::memset(cpu68k_work_ram, 0, CPU68K_WORK_RAM_SIZE);
}
void cpu68k_clear_clocks() { cpu68k_clock_count = 0; }
int32_t reg68k_run(int32_t) { return 0; }
int32_t reg68k_step() { return 0; }
void reg68k_request_interrupt(int) {}
void reg68k_exception(uint32_t, uint32_t) {}
