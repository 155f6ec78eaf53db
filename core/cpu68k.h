// The 68000: state record, work RAM, clock count and the execution engine's
// entry points.
#pragma once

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

int cpu68k_init();
void cpu68k_reset();
void cpu68k_clear_clocks();

int32_t reg68k_run(int32_t budget);
int32_t reg68k_step();
void reg68k_request_interrupt(int level);
void reg68k_exception(uint32_t vector, uint32_t return_pc);
