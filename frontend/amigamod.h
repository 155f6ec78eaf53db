// The client of the IOP's MOD player module (server 0x0BADCA11): a tune is
// copied into IOP memory by SIF DMA and played there.  Every operation but
// amigamod_init returns -1 without sending anything while the client is not
// initialised (amigamod_request_900 returns 0 then).
#pragma once

#include <cstdint>

#include "platform/sif.h"

inline constexpr uint32_t amigamod_player_id = 0x0BADCA11;

struct amigamod_state_t {
    sif_rpc_client client;
    alignas(64) uint32_t rpc_buffer[64];  // request and reply of every call
    uint32_t initialised;
    uint32_t iop_tune;  // IOP block of the current tune, 0 = none
};
extern amigamod_state_t amigamod_state;
// The buffer of every request and reply under its own name.
inline auto& amigamod_rpc_buffer = amigamod_state.rpc_buffer;

// One bind attempt; unless quiet, greets the player.  0, or -1 when already
// initialised or when the player's server is not there.
int amigamod_init(int quiet);
// Replaces the tune in IOP memory by size bytes from tune and plays it: the
// player's answer (0 plays), or -1 when the IOP heap or the block is not to
// be had (nothing is sent then).
int amigamod_play(const void* tune, int size);
int amigamod_request_80(int value);
int amigamod_request_90();
int amigamod_set_volume(int volume);  // 0-16383
// Status words 1 to 4 of the player's reply into words.
int amigamod_get_status(uint32_t words[4]);
int amigamod_quit();
// 252 bytes of data to the player, without waiting.
int amigamod_request_900(const void* data);
