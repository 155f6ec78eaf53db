// State that only the second release's program has: the six-button pads and
// the console region as a region code.
#pragma once

#include <cstdint>

// 0 Japan, 1 invalid, 2 USA, 3 Europe: bit 0 selects PAL timing, bit 1 the
// overseas bit of the version register.
extern uint32_t region_code;

// One pad port's six-button read phase (port 1 and port 2 have one each).
struct six_button_state {
    int32_t edges;       // TH rising edges written since the phase restarted
    uint32_t armed;      // set when the edge count reaches 3
    uint32_t stamp;      // cpu68k_clock_count when last armed
    uint32_t frame_base; // cpu68k_clock_count at the last frame end while armed
};
// The six-button module's state: the mode of both pads and each port's phase.
struct six_button_pads_t {
    // 1: both pads answer the six-button protocol (the cartridge declares it
    // and Mode was not held at its reset).  Not part of a machine snapshot.
    uint32_t mode;
    six_button_state port[2];
};
extern six_button_pads_t six_button;
inline uint32_t& six_button_mode = six_button.mode;

// An armed phase older than this many 68000 clocks ends at the next read.
constexpr uint32_t SIX_BUTTON_TIMEOUT = 8192;

// 1 while the PlayStation 2 pad in port 0 holds L2 (the Mode button).
int pad_mode_held();

// The region the automatic choice prefers for a cartridge that declares
// several (a region code 0, 2 or 3).  Console start-up sets it from the
// console's region (Europe on a PAL console, else the USA); the options file
// and the Options screen change it.
extern uint32_t region_default;

// The region for a cartridge that declares the countries given, by the
// automatic choice from the default region; `current` when it declares none
// that is recognised.
uint32_t region_choose(uint32_t current, uint32_t preferred, bool japan, bool usa, bool europe);

// ---- Menus and pads ----
// A PlayStation 2 pad counts as ready in state 6 (stable) or 2.
bool pad_state_ready(int state);
// The Region item of the Options screen and the in-game menu: with the
// automatic choice off, Japan -> USA -> Europe, then the automatic choice on
// (the region stays Europe); from there Japan again.
void region_step();
// "Region: Japan", "Region: INVALID", "Region: USA", "Region: Europe" by
// region_code, or "Region: Auto" while the automatic choice is on.
const char* region_text();
