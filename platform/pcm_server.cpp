/*
 * Serves the PCM output RPC: serve dispatches each function number. enqueue takes a block of
 * samples per side from the two IOP rings at the shared write position, scales it by the volume
 * and, while playing, hands it to the mixer's stream source. pcm_server_start must run first: it
 * sets up the rings, resets the state and registers serve with its 256-byte buffer. Every call,
 * refused or not, is appended to the trace when one is set.
 */
#include "platform/pcm_server.h"

#include <cstdio>
#include <cstring>

#include "platform/iop_memory.h"
#include "platform/pcm_output.h"
#include "platform/sif.h"

pcm_server_state_t pcm_server_state;

namespace {

int32_t scaled_sample(int16_t s, uint32_t volume)
{
    // 16383 is full volume: 16000 at volume 8192 gives 131072000 / 16383 = 8000 after truncation,
    // and 32767 × 16383 still fits in 32 bits.
    return static_cast<int32_t>(s) * static_cast<int32_t>(volume) / 16383;
}

void refuse(int function, const char* why)
{
    ++pcm_server_state.refused;
    std::fprintf(stderr, "vkpcm: request %d refused: %s\n", function, why);
}

void enqueue(uint32_t n)
{
    auto& s = pcm_server_state;
    if (n == 0 || n > pcm_block_max_samples) {
        refuse(6, "block size out of range");
        return;
    }
    // Both rings share position, so each is checked for this block's n * 2 bytes.
    const uint8_t* l = iop_block_pointer(s.left_ring + s.position, n * 2);
    const uint8_t* r = iop_block_pointer(s.right_ring + s.position, n * 2);
    if (l == nullptr || r == nullptr) {
        refuse(6, "block outside the rings");
        return;
    }
    // A block sent while paused is still consumed: the position moves on below.
    if (s.playing) {
        int16_t left[pcm_block_max_samples], right[pcm_block_max_samples];
        std::memcpy(left, l, n * 2);
        std::memcpy(right, r, n * 2);
        if (s.volume != 16383) {
            for (uint32_t i = 0; i < n; ++i) {
                left[i] = static_cast<int16_t>(scaled_sample(left[i], s.volume));
                right[i] = static_cast<int16_t>(scaled_sample(right[i], s.volume));
            }
        }
        pcm_output_write(pcm_source::stream, left, right, n);
    }
    s.position += n * 2;
    // Wraps when a largest block would not fit: 960-sample blocks sit at 0, 1920 … 13440, and the
    // next goes back to 0.
    if (s.position + pcm_block_max_samples * 2 > pcm_ring_bytes)
        s.position = 0;
}

void* serve(int function, void* buffer, int size)
{
    auto& s = pcm_server_state;
    auto* words = static_cast<uint32_t*>(buffer);
    uint32_t argument = 0;
    switch (function) {
    case 1: {
        char text[253];
        // At most 252 bytes, and a negative size prints nothing; the text is printed as given,
        // with no newline added.
        const size_t length = size > 0 ? static_cast<size_t>(size < 252 ? size : 252) : 0;
        std::memcpy(text, buffer, length);
        text[length] = 0;
        std::fprintf(stderr, "vkpcm: %s", text);
        break;
    }
    case 2:
        pcm_output_open(pcm_source::stream);
        words[1] = s.left_ring;
        words[2] = s.right_ring;
        words[3] = s.position;
        break;
    case 3:
        s.playing = true;
        pcm_output_set_playing(pcm_source::stream, true);
        break;
    case 4:
        s.playing = false;
        pcm_output_set_playing(pcm_source::stream, false);
        break;
    case 5:
        if (size < 24) {
            refuse(5, "request too short");
            break;
        }
        // Word 5 needs 24 bytes; the mask keeps the volume in 0-16383.
        s.volume = words[5] & 0x3FFF;
        argument = s.volume;
        break;
    case 6:
        // 16 bytes because the reply is written to word 3.
        if (size < 16) {
            refuse(6, "request too short");
            break;
        }
        // Recorded before enqueue, so a refused block still shows its count in the trace.
        argument = words[0];
        enqueue(words[0]);
        words[3] = s.position;
        break;
    case 7:
        break;
    case 8:
        s.playing = false;
        pcm_output_set_playing(pcm_source::stream, false);
        pcm_output_close(pcm_source::stream);
        break;
    default:
        refuse(function, "no such function");
        break;
    }
    if (s.trace != nullptr)
        s.trace->push_back({function, argument});
    // The reply is the request buffer itself, which the caller reads back.
    return buffer;
}

}  // namespace

int pcm_server_start()
{
    auto& s = pcm_server_state;
    // The rings outlive a restart of the module (unless the IOP memory was reset).
    if (iop_block_pointer(s.left_ring, pcm_ring_bytes) == nullptr ||
        iop_block_pointer(s.right_ring, pcm_ring_bytes) == nullptr) {
        // When either ring is no longer valid, both are allocated anew; an address of 0 means IOP
        // memory ran out.
        s.left_ring = iop_alloc(pcm_ring_bytes);
        s.right_ring = iop_alloc(pcm_ring_bytes);
        if (s.left_ring == 0 || s.right_ring == 0)
            return -1;
    }
    s.position = 0;
    s.volume = 16383;
    s.playing = false;
    s.refused = 0;
    // Stops and closes the stream source left by an earlier run of the module.
    pcm_output_close(pcm_source::stream);
    // Registering the same id again replaces the earlier server's entry.
    return sif_register_server(pcm_server_id, serve, s.buffer, sizeof s.buffer);
}
