// The host window that stands in for the television: an SDL2 window scaled
// to the host's screen showing the GS's display output.
#pragma once

#include "platform/gs.h"

// Opens the window for pictures of the given size; false when the host has
// no display.
bool window_open(uint32_t width, uint32_t height);
bool window_is_open();
// Why the last window_open failed (SDL's message).
const char* window_error();
// Shows one picture (resizing the texture when its size changed) and handles
// the window's events; false once the user has closed the window.
bool window_show(const gs_picture& picture);
// What the window shows, at the window's own size.
gs_picture window_read_back();
void window_close();

// Receives every event of the window (an SDL_Event) as window_show pumps
// them, for the platform's pad stand-in; nullptr removes it.
using window_event_hook = void (*)(const void* sdl_event);
void window_set_event_hook(window_event_hook hook);
