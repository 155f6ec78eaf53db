/*
 * Loads the MOD tune chosen by ui_tune_index from the datafile into a heap block, hands the block
 * to the amigamod player and frees it. Stopping silences and quits the player, then advances the
 * index so the next start plays the following tune. The PCM pair uses the same order for the vkpcm
 * output: init then full volume to start, volume zero then quit to stop.
 */
#include "frontend/music.h"

#include <cstdlib>
#include <cstring>

#include "frontend/amigamod.h"
#include "frontend/frontend.h"
#include "platform/fileio.h"
#include "sound/vkpcm.h"

const char* const ui_tune_names[ui_tune_count] = {
    "vkdata:demotune.mod",           "vkdata:guardian-dragon.mod", "vkdata:demons.mod",
    "vkdata:polarbj.mod",            "vkdata:spacedebris.mod",     "vkdata:stardust-memories.mod",
    "vkdata:tubular-vectors.mod",    "vkdata:her41.mod",           "vkdata:trainer2.mod",
};
uint32_t ui_tune_index = 0;

namespace {

constexpr int full_volume = 16383;

// The size of an open entry, the position put back at its start; negative
// when it cannot be had.
int entry_size(int fd)
{
    // Seeking to the end gives the length; seeking back to 0 puts the read at the start, and
    // either seek failing gives -1.
    const int size = fioLseek(fd, 0, FIO_SEEK_END);
    if (size < 0 || fioLseek(fd, 0, FIO_SEEK_SET) < 0)
        return -1;
    return size;
}

// Reads up to size bytes; what the entry does not fill stays zero.
void read_whole(int fd, uint8_t* block, int size)
{
    std::memset(block, 0, static_cast<size_t>(size));
    // fioRead may return fewer bytes than asked, so it is called until the block is full; 0 or an
    // error ends the loop and leaves the rest zeroed.
    for (int at = 0; at < size;) {
        const int n = fioRead(fd, block + at, size - at);
        if (n <= 0)
            break;
        at += n;
    }
}

}  // namespace

void ui_start_music()
{
    const int fd = fioOpen(ui_tune_names[ui_tune_index % ui_tune_count], FIO_O_RDONLY);
    if (fd < 0)
        return;
    const int size = entry_size(fd);
    // An empty or unsizable entry is skipped, and the upper bound keeps size + 15 within int.
    if (size <= 0 || size > 0x7FFFFFF0) {
        fioClose(fd);
        return;
    }
    // Rounds up to a multiple of 16, e.g. 1000 becomes 1008; the bytes past the file stay zero
    // from read_whole.
    const int rounded = (size + 15) & ~15;
    // aligned_alloc needs a size that is a multiple of the alignment, so 1008 is allocated as
    // 1024.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, static_cast<size_t>((rounded + 63) & ~63)));
    if (block == nullptr) {
        fioClose(fd);
        ui_show_error("Failed to allocate memory for mod!\n", 1);
        return;
    }
    read_whole(fd, block, rounded);
    fioClose(fd);
    amigamod_init(0);
    amigamod_request_90();
    amigamod_play(block, rounded);
    amigamod_request_80(1);
    // Full volume only after the tune is playing.
    amigamod_set_volume(full_volume);
    std::free(block);  // the IOP keeps its own copy
}

void ui_stop_music()
{
    amigamod_set_volume(0);
    amigamod_quit();
    // Wraps after the last tune: 8 goes back to 0.
    ui_tune_index = ui_tune_index + 1 >= ui_tune_count ? 0 : ui_tune_index + 1;
}

void ui_pcm_start()
{
    vkpcm_init();
    vkpcm_set_volume(full_volume);
}

void ui_pcm_stop()
{
    vkpcm_set_volume(0);
    vkpcm_quit();
}
