// The PCM output module of the IOP in the stand-in: an RPC server that owns
// two rings of 16-bit samples in IOP memory (left and right), takes blocks
// that the EE has copied into them by SIF DMA and plays them.
//
// Functions (32-bit words of the request/reply buffer):
//   1 print the text of the buffer      5 volume = word 5 (0-16383)
//   2 init: reply words 1, 2 = ring addresses, word 3 = write position (bytes)
//   3 play   4 pause   7 nothing   8 quit (pause, release the output)
//   6 enqueue word 0 samples per side from the write position; reply word 3 =
//     the next write position, where a block of up to 960 samples fits
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t pcm_server_id = 0x0B0110C5;
inline constexpr uint32_t pcm_block_max_samples = 960;
inline constexpr uint32_t pcm_ring_bytes = 8 * pcm_block_max_samples * 2;

// One call that reached the server: the function and its argument (the
// volume for 5, the sample count for 6, else 0).
struct pcm_server_call {
    int function;
    uint32_t argument;
    bool operator==(const pcm_server_call&) const = default;
};

struct pcm_server_state_t {
    alignas(16) uint32_t buffer[64];
    uint32_t left_ring;    // IOP addresses
    uint32_t right_ring;
    uint32_t position;     // bytes, the same in both rings
    uint32_t volume;
    bool playing;
    uint32_t refused;      // requests refused since the module started
    std::vector<pcm_server_call>* trace;  // when set, every call is appended
};
extern pcm_server_state_t pcm_server_state;

// The module's start: allocates the rings and registers the server.  Returns 0,
// or -1 when IOP memory is used up.
int pcm_server_start();
