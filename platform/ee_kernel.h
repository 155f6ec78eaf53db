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
#include <vector>

#include "platform/host_region.h"
#include "platform/pad.h"

struct gs_picture;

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

// ---- Vector unit 0's control registers (COP2 control, cfc2 / ctc2) ----
inline constexpr int VU0_FBRST = 28;          // the vector units' reset and force-break register
inline constexpr uint32_t VU0_FBRST_RESET = 0x02;
uint32_t ee_cop2_control(int reg);
// A write with VU0_FBRST_RESET in FBRST resets vector unit 0 (the reset bits
// read back as 0).
void ee_set_cop2_control(int reg, uint32_t value);
// Waits until the writes before it have settled (sync.p).
void ee_sync_p();

// ---- Memory-mapped registers and the boot ROM ----
void ee_write32(uint32_t address, uint32_t value);
uint32_t ee_read32(uint32_t address);
void ee_write64(uint32_t address, uint64_t value);
uint64_t ee_read64(uint32_t address);
uint8_t ee_read8(uint32_t address);

inline constexpr uint32_t BOOT_ROM_REGION = 0x1FC7FF52; // the console's region letter

// ---- Poll points ----
// The window's read-out happens at poll points too: where vertical blanks
// came due, their handlers run first, one per blank, and then the window is
// updated once, with the picture the last handler switched to.  Outside the
// waits, a read-out that took long holds back the next one by as long again
// (up to two fields), so that a slow window never starves the emulation; in
// a wait the program has nothing else to do and the window is updated at once.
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
// Host work that takes console time without a poll point (headless: virtual
// time moves on; the blanks it passes run at the next poll point).
void ee_host_busy(uint64_t nanoseconds);

// ---- Host side ----
enum class ee_display_output { headless, window };

// The displayed picture written as PNG at one vertical blank.
struct ee_host_shot {
    uint64_t vblank;
    std::string path;
};

struct ee_host_t {
    char region_letter = platform_region_letter_from_environment(); // 'E' = a PAL (European) console
    ee_display_output output = ee_display_output::headless;
    std::string png_pattern;           // headless: file of each saved field ("%d" = field)
    uint32_t png_interval = 0;         // headless: save every n-th field (0 = never)
    uint64_t end_after_vblanks = 0;    // the run ends at this vertical blank (0 = never)
    std::vector<ee_host_shot> shots;   // pictures written at chosen blanks (headless or window)
    // Stands in for the window in headless runs (tests): when set, the
    // display is read out to it as a window run reads it out to the window,
    // with the number of the last blank.  It may spend console time
    // (ee_host_busy) as a busy host's drawing would.
    void (*window_stand_in)(const gs_picture& picture, uint64_t vblank) = nullptr;
    pad_host_options pad;              // the pads' sources
    // What the program saves as the console is switched off (ee_host_end
    // runs it first): the run's exit status, 0 when nothing was lost.  It
    // shows nothing and waits for nothing; nullptr saves nothing.
    int (*power_off_handler)() = nullptr;
    // How a run ends after that (ee_host_end): nullptr leaves the process with
    // the status above; a test or the runner puts its own here (it may throw,
    // and must not return).
    void (*end_handler)() = nullptr;
    std::string last_box;              // the message of the last error box shown (or of a failure on the way out)
    uint32_t boxes_shown = 0;
};
extern ee_host_t ee_host;

// The host options of the console program, from the environment:
//   ZEVO_HEADLESS=1            no window: virtual time (else `preferred`)
//   ZEVO_END_AFTER_VBLANKS=N   end the run at vertical blank N
//   ZEVO_SHOTS=N:FILE.png,...  write the displayed picture at blank N
//   ZEVO_WAV=FILE.wav          the sound to this file instead of the audio
//                              device (headless runs never open the device)
//   ZEVO_PAD_SCRIPT=SCRIPT     drive the pads by script (@FILE reads it from a file)
//   ZEVO_TRACE_CALLS=A,B,...   print these console calls as they are made
//                              (e.g. fioOpen,SifLoadModule) on the standard error
//   ZEVO_KEYBOARD_PADS=0|1|2   ports the keyboard serves in a window (default 2)
//   ZEVO_PAD_OPEN_FAILS=1      padPortOpen fails (the console's pad library broken)
// then starts the pads on their sources.  A bad value is printed and the
// result is false.
bool ee_host_apply_environment(ee_display_output preferred);
// A windowed run opens its window (the television is switched on before
// the console); without a display it says so on the standard error and the
// result is false.  Headless runs have nothing to open.  From here on
// SIGTERM and SIGINT are the console's power switch too: the next vertical
// blank ends the run as the window's close button does.
bool ee_host_open_display();
// Records the message of an error box as it opens, or of a failure on the
// way out (and echoes it on the standard error).
void ee_host_note_box(const char* message);
// Ends the run, once: runs ee_host.power_off_handler, prints "zevo: WHY at
// vertical blank N" and the last box's message on the standard output, then
// runs ee_host.end_handler or leaves the process with the handler's status.
// The window's close button, Escape and the two signals (the console's
// power switch) end here, as does ZEVO_END_AFTER_VBLANKS.  A request that
// comes while the run is already ending changes nothing.
void ee_host_end(const char* why);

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
    uint32_t vu0_resets;     // writes of FBRST with vector unit 0's reset bit
    uint64_t read_outs;      // window updates (or its stand-in's)
};
const ee_kernel_stats_t& ee_kernel_stats();

// Puts the kernel, the DMA controller and the GS back to their power-on state
// (handlers removed, time 0, GS memory cleared).  For tests.
void ee_kernel_reset();
