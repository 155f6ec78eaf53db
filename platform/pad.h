// The PlayStation 2 pads in the console's two controller ports, as the
// program's pad library calls see them, and the host devices behind them.
//
// A report (padRead) is 32 bytes: byte 0 is 0 when the pad answered; byte 1
// holds the pad's kind in its high nibble (4 digital, 7 analog) and its
// answer length in half-words in the low one; bytes 2 and 3 are the buttons,
// active low (the pressed word of ps2pad below is byte 2 << 8 | byte 3,
// inverted); bytes 4 and 5 the right stick's X and Y, bytes 6 and 7 the left
// stick's (0 = left or up, 0x80 centre, 255 = right or down).  A digital
// pad's report still carries the stick bytes of its source: a program must
// look at the kind before it trusts them.
//
// Host sources, chosen once by pad_host_start:
// - a pad script (ZEVO_PAD_SCRIPT) drives both ports, one step per vertical
//   blank; it alone drives the pads, in a window as headless;
// - without a script, in a window: the keyboard for both ports and the SDL
//   game controllers (the first plugged in goes to port 0, the next to port 1);
// - without a script, headless: both ports hold a digital pad, nothing held.
//
// A button pressed and released between two reads of its port is reported
// held by the next read (a tap is never lost), unless two vertical blanks
// pass without any read.
#pragma once

#include <cstdint>
#include <string>

// padGetState results.
inline constexpr int PAD_STATE_DISCONN = 0;  // no pad in the port (or the port is not open)
inline constexpr int PAD_STATE_FINDPAD = 1;  // a pad was just plugged in or pulled out
inline constexpr int PAD_STATE_FINDCTP1 = 2;
inline constexpr int PAD_STATE_EXECCMD = 5;
inline constexpr int PAD_STATE_STABLE = 6;
inline constexpr int PAD_STATE_ERROR = 7;

// The kinds in a report's byte 1 (high nibble).
inline constexpr int PAD_KIND_DIGITAL = 4;
inline constexpr int PAD_KIND_ANALOG = 7;

inline constexpr int PAD_PORTS = 2;
inline constexpr uint32_t PAD_REPORT_SIZE = 32;
inline constexpr uint32_t PAD_BUFFER_SIZE = 256;     // padPortOpen's buffer
inline constexpr uint32_t PAD_BUFFER_ALIGNMENT = 64;

// The bits of the pressed word (1 = held).
namespace ps2pad {
inline constexpr uint16_t l2 = 0x0001, r2 = 0x0002, l1 = 0x0004, r1 = 0x0008;
inline constexpr uint16_t triangle = 0x0010, circle = 0x0020, cross = 0x0040, square = 0x0080;
inline constexpr uint16_t select = 0x0100, l3 = 0x0200, r3 = 0x0400, start = 0x0800;
inline constexpr uint16_t up = 0x1000, right = 0x2000, down = 0x4000, left = 0x8000;
} // namespace ps2pad

// ---- The pad library ----
// Starts the pad library (mode is ignored); 1.
int padInit(int mode);
// Opens a port (0 or 1, slot 0) on the program's 256-byte buffer, which must
// be 64-byte aligned; 1 on success, 0 on failure.
int padPortOpen(int port, int slot, void* buffer);
// The pad's state now (PAD_STATE_*).
int padGetState(int port, int slot);
// Writes the port's 32-byte report to data; 1 when a pad answered, else 0
// (the report then holds nothing pressed).
unsigned char padRead(int port, int slot, unsigned char* data);
// mode 1 puts a pad that has sticks into analog mode, 0 into digital mode;
// lock 3 keeps the pad's own mode button from changing it (the button is
// not modelled).  1 when the port is open, else 0.
int padSetMainMode(int port, int slot, int mode, int lock);

// ---- Host side ----
struct pad_host_options {
    std::string script;          // ZEVO_PAD_SCRIPT's text (empty: the host devices)
    int keyboard_pads = 2;       // ZEVO_KEYBOARD_PADS: ports the keyboard serves in a window (0-2)
    bool controllers = true;     // open the SDL game controllers in a window
    bool open_fails = false;     // ZEVO_PAD_OPEN_FAILS: padPortOpen fails on both ports
};

// Checks a pad script; on a fault returns false with a message in error.
bool pad_host_check_script(const std::string& script, std::string& error);
// Powers the pads on with their sources (a script must have been checked):
// ports closed, nothing held.  With a window and no script it also opens the
// game controllers and takes the window's events.  Safe to call again.
void pad_host_start(const pad_host_options& options, bool window);
// Ports closed and taps forgotten, the sources kept (the kernel's power-on).
void pad_power_on();
// Called by the kernel at each vertical blank (number counts from 1), after
// the window's events: moves the script on, ages taps, finishes a plug-in.
void pad_host_vblank(uint64_t number);
// One window event (an SDL_Event): keys and controllers; Escape is the
// console's power switch (ee_host_end).
void pad_host_event(const void* sdl_event);
