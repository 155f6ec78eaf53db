/*
 * Drives a MOD player that runs on the IOP through SIF remote calls, keeping one bound client and
 * one 64-word buffer in `amigamod_state`. Every call passes that buffer both as the request and as
 * the reply, so the reply overwrites the arguments. `amigamod_init` must succeed before the other
 * operations do anything. `amigamod_play` copies a tune into an IOP heap block by DMA and then
 * sends the block's IOP address to the player.
 */
#include "frontend/amigamod.h"

#include <cstring>

#include "platform/amigamod_server.h"
#include "platform/ee_kernel.h"
#include "platform/iop_heap.h"

amigamod_state_t amigamod_state;

namespace {

// Mode 0 blocks until the reply has arrived; mode 1 returns as soon as the request is sent and
// asks for no reply.
constexpr int wait_reply = 0;
constexpr int no_wait = 1;

// Sends `send_size` bytes from the shared buffer and receives up to `receive_size` bytes back into
// it; the result is SifCallRpc's own, negative when the call fails.
int call(int function, int mode, int send_size, int receive_size)
{
    return SifCallRpc(&amigamod_state.client, function, mode, amigamod_rpc_buffer, send_size, amigamod_rpc_buffer,
                      receive_size, nullptr, nullptr);
}

// Word 0 of the reply; -1 when the call did not go through.
int reply_word(int function, int send_size, int receive_size)
{
    if (call(function, wait_reply, send_size, receive_size) < 0)
        return -1;
    return static_cast<int32_t>(amigamod_rpc_buffer[0]);
}

}  // namespace

int amigamod_init(int quiet)
{
    auto& a = amigamod_state;
    // A second init is refused, so the client that is already bound stays as it is.
    if (a.initialised)
        return -1;
    // A bind that succeeds but leaves no server pointer counts as no player.
    if (SifBindRpc(&a.client, amigamod_player_id, 0) < 0 || a.client.server == nullptr)
        return -1;
    if (!quiet) {
        // Fourteen characters, the terminator and a zero pad fill the 16 bytes that are sent.
        static constexpr char greeting[16] = "amigaModInit !";
        std::memcpy(amigamod_rpc_buffer, greeting, sizeof greeting);
        // The reply is ignored: the greeting failing does not stop init.
        call(AMIGAMOD_GREETING, wait_reply, sizeof greeting, 64);
    }
    a.initialised = 1;
    return 0;
}

int amigamod_play(const void* tune, int size)
{
    auto& a = amigamod_state;
    if (!a.initialised || SifInitIopHeap() < 0)
        return -1;
    // The previous tune's block is freed first, so at most one block is held; if the new
    // allocation fails, `iop_tune` stays 0 and the old tune is gone.
    if (a.iop_tune != 0) {
        SifFreeIopHeap(a.iop_tune);
        a.iop_tune = 0;
    }
    a.iop_tune = SifAllocIopHeap(size);
    if (a.iop_tune == 0)
        return -1;
    const sif_dma_transfer t{tune, a.iop_tune, size, 0};
    // Writes the data cache back so the DMA reads the tune's bytes from memory.
    FlushCache(0);
    const uint32_t id = SifSetDma(&t, 1);
    // Busy-waits until the transfer has finished, so the player is never given a half-copied
    // block.
    while (SifDmaStat(id) >= 0) {
    }
    amigamod_rpc_buffer[0] = a.iop_tune;
    return reply_word(AMIGAMOD_PLAY, 4, 64);
}

int amigamod_request_80(int value)
{
    if (!amigamod_state.initialised)
        return -1;
    amigamod_rpc_buffer[0] = static_cast<uint32_t>(value);
    return reply_word(AMIGAMOD_RUN, 4, 16);
}

int amigamod_request_90()
{
    if (!amigamod_state.initialised)
        return -1;
    call(AMIGAMOD_STOP, no_wait, 4, 0);
    return 0;
}

int amigamod_set_volume(int volume)
{
    if (!amigamod_state.initialised)
        return -1;
    // Masking wraps rather than clamps: 20000 (0x4E20) becomes 0x0E20, which is 3616.
    amigamod_rpc_buffer[0] = static_cast<uint32_t>(volume) & 0x3FFF;
    call(AMIGAMOD_VOLUME, wait_reply, 4, 0);
    return 0;
}

int amigamod_get_status(uint32_t words[4])
{
    if (!amigamod_state.initialised)
        return -1;
    if (call(AMIGAMOD_STATUS, wait_reply, 4, 64) < 0)
        return -1;
    // Word 0 of the reply is skipped; words 1 to 4 are copied.
    std::memcpy(words, amigamod_rpc_buffer + 1, 4 * sizeof(uint32_t));
    return 0;
}

int amigamod_quit()
{
    if (!amigamod_state.initialised)
        return -1;
    call(AMIGAMOD_QUIT, no_wait, 4, 0);
    // Cleared whether or not the no-wait request got through, so a later init binds again; the IOP
    // tune block is not freed here.
    amigamod_state.initialised = 0;
    return 0;
}

int amigamod_request_900(const void* data)
{
    if (!amigamod_state.initialised)
        return 0;
    // 252 bytes is 63 words, which fits the 64-word buffer; the caller's data must hold at least
    // that many bytes.
    std::memcpy(amigamod_rpc_buffer, data, 252);
    return call(AMIGAMOD_DATA, no_wait, 252, 0);
}
