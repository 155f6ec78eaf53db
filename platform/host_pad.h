// The host's keyboard and game controllers as the console's first pad, for
// runs in a window.
//
//   keyboard: arrows = D-pad, A / S / D (or Z / X / C) = A / B / C,
//             Return = START, Escape = leave
//   controller: D-pad or left stick = D-pad, X = A, A = B, B = C (Y = C too),
//             START = START, BACK = leave
#pragma once

#include <cstdint>

struct host_pad_state_t {
    uint32_t buttons[8];      // indexed by pad_button (1 = held)
    uint32_t quit;            // the user asked to leave (Escape, BACK, window closed)
};
extern host_pad_state_t host_pad_state;

// Opens the game controllers (those plugged in now and later) and routes the
// window's events through host_pad_handle_event.
void host_pad_install();
// Folds one SDL event (as passed by the window's event hook) into the state.
void host_pad_handle_event(const void* sdl_event);
// Closes the controllers and removes the hook.
void host_pad_remove();
