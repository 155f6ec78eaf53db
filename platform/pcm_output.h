// Where the IOP's sound goes: one mixer that sums its sources (the PCM output
// module's stream of the emulated sound, the MOD player's music) and sends the
// sum to SDL2 audio (48000 Hz, 16-bit stereo, a short queue) in a window, or
// to a WAV file in headless runs.
//
// A source adds samples only while it plays.  The mixer sends out the samples
// that every playing source has reached, so two sources that play at once (a
// moment at a switch between the menus' music and a game) are heard summed and
// clipped to 16 bits; a lone source is sent out at once.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t pcm_output_rate = 48000;
// The most samples per side that one write takes.
inline constexpr uint32_t pcm_output_block_max = 960;

enum class pcm_source : int { stream, music };
inline constexpr int pcm_source_count = 2;

// Headless runs: the mix is appended to this 48 kHz stereo WAV file, which is
// created (or emptied) on the first block and stays a valid WAV after every
// block; an empty path discards the sound.
void pcm_output_set_wav_path(const std::string& path);
// Window runs (the default): the mix goes to the SDL2 audio device.
// Both choices start an empty mixer with no source open.
void pcm_output_set_live();

// Used by the IOP's sound modules.  The audio device is open while any source is.
void pcm_output_open(pcm_source source);
void pcm_output_write(pcm_source source, const int16_t* left, const int16_t* right, uint32_t n);
void pcm_output_set_playing(pcm_source source, bool playing);
// Stops the source; the audio device is released once no source is open (a
// WAV file stays open, and valid, for what follows).
void pcm_output_close(pcm_source source);

// A source that plays by itself (the MOD player) renders n samples per side
// into left and right when the sound hardware asks for them.
using pcm_output_render = void (*)(int16_t* left, int16_t* right, uint32_t n);
void pcm_output_set_renderer(pcm_source source, pcm_output_render render);
// The sound hardware's clock, ticked at every vertical blank with the samples
// that the blank's span holds: each playing source with a renderer adds them.
void pcm_output_tick(uint32_t n);

// True while the SDL2 audio device is open.
bool pcm_output_live_open();
// Stereo frames waiting in the live queue (0 for the other outputs).
uint32_t pcm_output_queued_frames();
// When the live device starts playing from an empty queue, it waits until
// this much sound is queued (two blocks of a 60 Hz frame), so that the first
// blocks, which come in bursts, never leave it short.
inline constexpr uint32_t pcm_output_cushion_frames = 2 * 800;
// Above this many frames in the live queue, each block loses a few frames
// where its sound crosses zero (or stands still) until the queue is back
// under it, so that sound never lags far behind the picture...
inline constexpr uint32_t pcm_output_trim_queued_frames = 4 * 960;
inline constexpr uint32_t pcm_output_trim_per_block = 8;
// ...and it never grows past this: a block that would is dropped whole (the
// device has stalled, or the host stopped it).
inline constexpr uint32_t pcm_output_max_queued_frames = 8 * 960;
// Frames of sound the live queue has dropped since its sink was chosen.
uint64_t pcm_output_dropped_frames();

// The audio device behind the live queue: SDL2's by default.  Tests put a
// stand-in here that plays in console time.  Frames are 16-bit stereo,
// interleaved, at pcm_output_rate.
struct pcm_output_device {
    bool (*open)();                                        // false: no device
    void (*close)();
    void (*pause)(bool paused);                            // opens paused
    void (*queue)(const int16_t* samples, uint32_t frames);
    uint32_t (*queued)();                                  // frames waiting
    void (*clear)();
};
// nullptr puts SDL2's device back.  Takes effect at the next open.
void pcm_output_set_device(const pcm_output_device* device);
