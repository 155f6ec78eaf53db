// Where the PCM output module's sound goes: SDL2 audio (48000 Hz, 16-bit
// stereo, a short queue) in a window, or a WAV file in headless runs.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t pcm_output_rate = 48000;

// Headless runs: blocks are appended to this 48 kHz stereo WAV file, which is
// created (or emptied) on the first block and stays a valid WAV after every
// block; an empty path discards the sound.
void pcm_output_set_wav_path(const std::string& path);
// Window runs (the default): blocks go to the SDL2 audio device.
void pcm_output_set_live();

// Used by the PCM output module.
void pcm_output_open();
void pcm_output_write(const int16_t* left, const int16_t* right, uint32_t n);
void pcm_output_set_playing(bool playing);
// Releases the audio device (a WAV file stays open, and valid, for the next game).
void pcm_output_close();

// True while the SDL2 audio device is open.
bool pcm_output_live_open();
// Stereo frames waiting in the live queue (0 for the other outputs).
uint32_t pcm_output_queued_frames();
// The live queue is kept at or below this many frames: blocks that would
// grow it further are dropped, so sound never lags behind the picture.
inline constexpr uint32_t pcm_output_max_queued_frames = 4 * 960;
