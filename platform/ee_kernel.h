// The EE kernel calls the program makes, the interrupt controller with the
// vertical-blank interrupt, memory-mapped register access and the console's
// clock, as the host stands in for them.
//
// Interrupts never preempt: a due vertical blank runs its handlers on the
// main thread at the next poll point (ee_poll, ee_wait_poll, ee_advance_time).
// With a window the blanks follow the wall clock; headless, time is virtual
// and only advances through ee_advance_time and the waits, so a headless run
// is deterministic.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_region.h"

// ---- Kernel calls ----
using intc_handler_t = int (*)(int cause);
inline constexpr int INTC_VBLANK_START = 2;
inline constexpr int INTC_VBLANK_END = 3;

// Returns the handler's id (> 0), or -1 for a bad cause.
int AddIntcHandler(int cause, intc_handler_t handler, int next);
int RemoveIntcHandler(int cause, int handler_id);
int _EnableIntc(int cause);
int _DisableIntc(int cause);
// Masks or unmasks all interrupts of the main thread.
void DI();
void EI();
// interlace 0/1, mode 2 = NTSC, 3 = PAL; field/frame mode ignored.
void SetGsCrt(short interlace, short mode, short field);
void GsPutIMR(uint64_t imr);
// Main memory and DMA are coherent on the host; both only count the calls.
void FlushCache(int mode);
void iFlushCache(int mode);

// ---- Memory-mapped registers and the boot ROM ----
void ee_write32(uint32_t address, uint32_t value);
uint32_t ee_read32(uint32_t address);
void ee_write64(uint32_t address, uint64_t value);
uint64_t ee_read64(uint32_t address);
uint8_t ee_read8(uint32_t address);

inline constexpr uint32_t BOOT_ROM_REGION = 0x1FC7FF52; // the console's region letter

// ---- Poll points ----
// A poll point on a path that keeps running: finishes pending DMA and runs the
// handlers of a due interrupt.
void ee_poll();
// A poll point inside a wait loop: finishes pending DMA if there is any, else
// lets time pass up to the next vertical blank (sleeping with a window,
// jumping headless) and runs its handlers.
void ee_wait_poll();
// A poll point after some emulated work of the given length: advances
// virtual time (headless) and polls.
void ee_advance_time(uint64_t nanoseconds);

// ---- Host side ----
enum class ee_display_output { headless, window };

struct ee_host_t {
    char region_letter = platform_region_letter_from_environment(); // 'E' = a PAL (European) console
    ee_display_output output = ee_display_output::headless;
    std::string png_pattern;           // headless: file of each saved field ("%d" = field)
    uint32_t png_interval = 0;         // headless: save every n-th field (0 = never)
};
extern ee_host_t ee_host;

// Parses the host's options of the console ("--pal", "--ntsc", "--headless",
// "--window", "--png=PATTERN", "--png-interval=N") and removes them from
// argv; returns the new argc.
int ee_host_parse_options(int argc, char** argv);

struct ee_kernel_stats_t {
    uint64_t time_ns;        // console time
    uint64_t vblanks;        // vertical blanks so far
    uint32_t flush_cache;    // FlushCache calls
    uint32_t iflush_cache;   // iFlushCache calls
    uint32_t refresh;        // 50 or 60 (from SetGsCrt)
    uint64_t imr;            // last GsPutIMR value
    bool in_interrupt;
};
const ee_kernel_stats_t& ee_kernel_stats();

// Puts the kernel, the DMA controller and the GS back to their power-on state
// (handlers removed, time 0, GS memory cleared).  For tests.
void ee_kernel_reset();
