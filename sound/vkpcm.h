// The client of the IOP's PCM output module: each frame's 48000 Hz stereo
// block goes by SIF DMA into the module's two rings at the write position it
// reports, then the module is told how many samples arrived.
#pragma once

#include <cstdint>

#include "platform/sif.h"

inline constexpr uint32_t vkpcm_server_id = 0x0B0110C5;

struct vkpcm_state_t {
    sif_rpc_client client;
    alignas(16) uint32_t rpc_buffer[64];  // request and reply of every call
    uint32_t initialised;
    uint32_t iop_left;   // IOP addresses of the module's rings
    uint32_t iop_right;
    uint32_t position;   // write position in bytes, the same in both rings
};
extern vkpcm_state_t vkpcm_state;

// The record's fields under the names the rest of the system knows them by.
inline sif_rpc_client& vkpcm_client = vkpcm_state.client;
inline auto& vkpcm_rpc_buffer = vkpcm_state.rpc_buffer;
inline uint32_t& vkpcm_initialised = vkpcm_state.initialised;
inline uint32_t& vkpcm_iop_left = vkpcm_state.iop_left;
inline uint32_t& vkpcm_iop_right = vkpcm_state.iop_right;
inline uint32_t& vkpcm_position = vkpcm_state.position;

// Binds (waiting for the server as long as it takes) and fetches the rings
// and the position; -1 when binding fails.
int vkpcm_init();
// n samples per side from 16-byte aligned buffers; wait != 0 returns only
// after both transfers are done.  Does nothing before vkpcm_init.
void vkpcm_enqueue(const int16_t* left, const int16_t* right, uint32_t n, int wait);
void vkpcm_set_volume(uint32_t volume);
void vkpcm_play();
void vkpcm_pause();
void vkpcm_quit();

// The PCM output's part of a game's start and stop, for runs without the
// front-end's main loop: init, full volume and (with sound on) play; then
// (with sound on) pause, volume 0 and quit.
void sound_pcm_game_start();
void sound_pcm_game_stop();
