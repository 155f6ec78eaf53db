// Where the 68000's working copies of PC, SR and the register-file pointer
// live while the execution engine runs.
//
// The first release keeps them in the engine's record.  zevo-rc2 builds its
// handler families and the engine with ZEVO_PINNED_REGS: under GCC on x86-64
// and arm64 the three are global register variables in callee-saved host
// registers, so no handler loads or stores them.  Other files, built without
// the option, never read them; they see the registers as callee-saved, keep
// them intact across their own calls, and the engine's entries
// (reg68k_pinned_scope) give the caller its values back.  Compilers without
// global register variables (clang) keep the record's copies.
#pragma once

#include <cstdint>

#if defined(ZEVO_PINNED_REGS) && defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__aarch64__))
#define REG68K_LIVE_IN_REGISTERS 1
#if defined(__x86_64__)
register uint32_t reg68k_live_pc asm("r12");
register uint32_t reg68k_live_sr asm("r13");
register uint32_t* reg68k_live_regs asm("r14");
#define REG68K_PINNED_SAVE(s)                                                                                     \
    asm volatile("mov %%r12, 0(%0)\n\tmov %%r13, 8(%0)\n\tmov %%r14, 16(%0)" : : "r"(s) : "memory")
#define REG68K_PINNED_RESTORE(s)                                                                                  \
    asm volatile("mov 0(%0), %%r12\n\tmov 8(%0), %%r13\n\tmov 16(%0), %%r14" : : "r"(s) : "memory")
#else
register uint32_t reg68k_live_pc asm("x19");
register uint32_t reg68k_live_sr asm("x20");
register uint32_t* reg68k_live_regs asm("x21");
#define REG68K_PINNED_SAVE(s) asm volatile("stp x19, x20, [%0]\n\tstr x21, [%0, #16]" : : "r"(s) : "memory")
#define REG68K_PINNED_RESTORE(s) asm volatile("ldp x19, x20, [%0]\n\tldr x21, [%0, #16]" : : "r"(s) : "memory")
#endif

// Held by every engine entry that callers built without the option reach:
// the caller's values of the three registers come back on every way out,
// an exception included.
struct reg68k_pinned_scope {
    uint64_t saved[3];
    reg68k_pinned_scope() { REG68K_PINNED_SAVE(saved); }
    ~reg68k_pinned_scope() { REG68K_PINNED_RESTORE(saved); }
    reg68k_pinned_scope(const reg68k_pinned_scope&) = delete;
    reg68k_pinned_scope& operator=(const reg68k_pinned_scope&) = delete;
};
#else
#define REG68K_LIVE_IN_REGISTERS 0
struct reg68k_pinned_scope {};
inline uint32_t& reg68k_live_pc = reg68k.live_pc;
inline uint32_t& reg68k_live_sr = reg68k.live_sr;
inline uint32_t*& reg68k_live_regs = reg68k.live_regs;
#endif
