// The menus' music (MOD tunes from the datafile played by the IOP's MOD
// player) and the switch to the PCM output of a game.
#pragma once

#include <cstdint>

inline constexpr int ui_tune_count = 9;
extern const char* const ui_tune_names[ui_tune_count];
// The tune that the next ui_start_music plays: 0-8.
extern uint32_t ui_tune_index;

// Plays the tune at ui_tune_index; a tune entry that cannot be opened or
// sized leaves the menus silent.
void ui_start_music();
// Stops the music and moves on to the next tune.
void ui_stop_music();
void ui_pcm_start();
void ui_pcm_stop();
