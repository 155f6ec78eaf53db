/*
 * Streams PCM to the IOP's output module over SIF RPC, with rpc_buffer carrying both request and
 * reply. vkpcm_init binds, asks again until the server answers, and reads the two ring addresses
 * and the write position from reply words 1 to 3. Each enqueue sends both sides by DMA to ring
 * base plus position, puts the sample count in word 0, and takes the next position from word 3 of
 * the reply. Volume, play, pause and quit are single calls that do nothing before init; quit
 * clears the initialised flag.
 */
#include "sound/vkpcm.h"

#include "frontend/frontend.h"
#include "platform/ee_kernel.h"

vkpcm_state_t vkpcm_state;

namespace {

// Counting on from INIT = 2 gives PLAY 3, PAUSE 4, VOLUME 5 and ENQUEUE 6.
enum vkpcm_function : int { VKPCM_INIT = 2, VKPCM_PLAY, VKPCM_PAUSE, VKPCM_VOLUME, VKPCM_ENQUEUE, VKPCM_QUIT = 8 };

void call(int function, int size)
{
    auto& v = vkpcm_state;
    SifCallRpc(&v.client, function, 0, v.rpc_buffer, size, v.rpc_buffer, size, nullptr, nullptr);
}

// The samples are written back from the data cache before the DMA reads them.
void transfer(const int16_t* source, uint32_t destination, uint32_t n, int wait)
{
    // The size is in bytes at two per 16-bit sample, so 800 samples send 1600.
    const sif_dma_transfer t{source, destination, static_cast<int32_t>(n * 2), 0};
    FlushCache(0);
    const uint32_t id = SifSetDma(&t, 1);
    if (wait) {
        while (SifDmaStat(id) >= 0) {
        }
    }
}

}  // namespace

int vkpcm_init()
{
    auto& v = vkpcm_state;
    if (SifBindRpc(&v.client, vkpcm_server_id, 0) < 0)
        return -1;
    while (v.client.server == nullptr) {
        for (int i = 0; i < 65537; ++i)
            asm volatile("");  // a pause before asking again
        SifBindRpc(&v.client, vkpcm_server_id, 0);
    }
    call(VKPCM_INIT, 64);
    FlushCache(0);
    v.iop_left = v.rpc_buffer[1];
    v.iop_right = v.rpc_buffer[2];
    v.position = v.rpc_buffer[3];
    v.initialised = 1;
    return 0;
}

void vkpcm_enqueue(const int16_t* left, const int16_t* right, uint32_t n, int wait)
{
    auto& v = vkpcm_state;
    if (!v.initialised)
        return;
    transfer(left, v.iop_left + v.position, n, wait);
    transfer(right, v.iop_right + v.position, n, wait);
    v.rpc_buffer[0] = n;
    call(VKPCM_ENQUEUE, 64);
    v.position = v.rpc_buffer[3];
}

void vkpcm_set_volume(uint32_t volume)
{
    if (!vkpcm_state.initialised)
        return;
    // Only 14 bits are kept, so 16383 is full volume.
    vkpcm_state.rpc_buffer[5] = volume & 0x3FFF;
    call(VKPCM_VOLUME, 64);
}

void vkpcm_play()
{
    if (vkpcm_state.initialised)
        call(VKPCM_PLAY, 0);
}

void vkpcm_pause()
{
    if (vkpcm_state.initialised)
        call(VKPCM_PAUSE, 0);
}

void vkpcm_quit()
{
    if (!vkpcm_state.initialised)
        return;
    call(VKPCM_QUIT, 0);
    vkpcm_state.initialised = 0;
}

void sound_pcm_game_start()
{
    vkpcm_init();
    vkpcm_set_volume(16383);
    if (frontend_options.sound_on)
        vkpcm_play();
}

void sound_pcm_game_stop()
{
    if (frontend_options.sound_on)
        vkpcm_pause();
    vkpcm_set_volume(0);
    vkpcm_quit();
}
