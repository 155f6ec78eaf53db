// The PlayStation 2 pads in a game: both ports opened at start-up, and once
// per emulated frame their reports turned into the two emulated three-button
// pads of pad_state.  SELECT on the first pad opens the in-game menu.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pad.h"

struct pad_input_state_t {
    // The pad in each port was stable at the end of the previous frame.
    uint32_t ready[PAD_PORTS];
    alignas(16) unsigned char report[PAD_PORTS][PAD_REPORT_SIZE];
};
extern pad_input_state_t pad_input;
// The flags of pad_input.ready under their own name.
inline uint32_t (&pad_ready)[PAD_PORTS] = pad_input.ready;

// Opens a port on the program's 256-byte, 64-byte aligned buffer, kept for
// the life of the program; a port that cannot be opened is a fatal error
// box.  Then waits, one vertical blank between polls and at most 51 polls,
// for the pad to answer, and puts a stable pad into analog mode (unlocked).
// An empty or slow port is not reported.  Returns 0.
int pad_open_port(int port, int slot, void* buffer);

// Once per emulated frame: pad_state from the ports that were ready, the
// in-game menu on SELECT, then the ports' readiness for the next frame.
void pad_ingame_input();

// One emulated button and the PlayStation 2 button (bit of the pressed word)
// that drives it.
struct pad_button_map {
    uint16_t ps2;
    int button;   // pad_button
};
// The body of pad_ingame_input for a release's button table and its rule of
// a ready pad state: clears pad_state, maps the ports found ready at the
// previous frame (the left stick of an analog pad adding directions), opens
// the in-game menu on SELECT of port 0, then judges each port's readiness.
void pad_ingame_map(std::span<const pad_button_map> buttons, bool (*ready)(int state));

// The in-game menu (returns when the player goes back to the game or has
// ended it).
void ui_ingame_menu();
