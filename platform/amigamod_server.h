// The MOD player module of the IOP in the stand-in: an RPC server that plays a
// tune image which the EE has placed in IOP memory, decoded by libxmp, into
// the sound output's music source.
//
// Functions (32-bit words of the request/reply buffer; a refused request
// answers -1 in word 0 and plays nothing):
//   0x10  greeting; 64-byte reply, word 0 = 0
//   0x20  play the tune image at IOP address word 0: the image runs to the end
//         of the IOP block that holds the address; reply word 0 = 0
//   0x80  word 0 != 0 plays, 0 pauses the loaded tune; reply word 0 = 0, or -1
//         with no tune loaded
//   0x90  stop the tune (no reply)
//   0x110 volume = word 0 & 0x3FFF (16383 full, 0 silent)
//   0x210 status: reply words 1-4 = playing, volume, order position, row
//   0x810 quit: stop and free the tune (no reply); the server stays
//   0x900 accepted without effect
#pragma once

#include <cstdint>

// The player's functions, as the EE client calls them.
enum amigamod_function : int {
    AMIGAMOD_GREETING = 0x10,
    AMIGAMOD_PLAY = 0x20,
    AMIGAMOD_RUN = 0x80,
    AMIGAMOD_STOP = 0x90,
    AMIGAMOD_VOLUME = 0x110,
    AMIGAMOD_STATUS = 0x210,
    AMIGAMOD_QUIT = 0x810,
    AMIGAMOD_DATA = 0x900,
};

inline constexpr uint32_t amigamod_server_id = 0x0BADCA11;

struct amigamod_server_state_t {
    alignas(64) uint32_t buffer[64];  // request and reply, 256 bytes
    void* player;        // the libxmp context, made at the first start
    bool loaded;         // a tune is loaded
    bool paused;
    uint32_t volume;     // 0-16383
    uint32_t tune;       // IOP address of the playing image
    uint32_t refused;    // requests refused since the module started
};
extern amigamod_server_state_t amigamod_server_state;

// The module's start: registers the server with no tune loaded and full
// volume.  0, or negative when the player cannot be made.
int amigamod_server_start();
// What an IOP reboot does to the module: the tune stops and is freed, the
// server is gone.
void amigamod_server_stop();
