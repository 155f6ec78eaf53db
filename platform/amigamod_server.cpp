/*
 * Serves a module player over SIF requests, using libxmp. PLAY loads a module image from IOP
 * memory and starts the player at the PCM output rate. The render callback then feeds that tune to
 * the music PCM source, scaled by the volume. amigamod_server_state holds the loaded and paused
 * flags, the tune address, the volume, the refusal count and the request buffer, and all functions
 * here share it. amigamod_server_start must run before requests arrive, and amigamod_server_stop
 * removes the server again.
 */
#include "platform/amigamod_server.h"

#include <xmp.h>

#include <cstdio>
#include <cstring>

#include "platform/iop_memory.h"
#include "platform/pcm_output.h"
#include "platform/sif.h"

amigamod_server_state_t amigamod_server_state;

namespace {

// The reply word for a refused request. RUN without a loaded tune also returns it, but does not
// count a refusal.
constexpr int32_t refused_word = -1;

xmp_context player() { return static_cast<xmp_context>(amigamod_server_state.player); }

// The music source plays while a tune is loaded and not paused.
void update_output()
{
    const auto& s = amigamod_server_state;
    pcm_output_set_playing(pcm_source::music, s.loaded && !s.paused);
}

void unload()
{
    auto& s = amigamod_server_state;
    // Ends and releases the player only while a tune is loaded, so calling this again on an empty
    // state does no harm. Pause and tune are always cleared.
    if (s.loaded) {
        xmp_end_player(player());
        xmp_release_module(player());
    }
    s.loaded = false;
    s.paused = false;
    s.tune = 0;
    update_output();
}

// Renders n interleaved stereo frames of 4 bytes each; n must not exceed pcm_output_block_max. A
// volume of 16383 is unity: a sample of 1000 at volume 8191 becomes 499.
void render(int16_t* left, int16_t* right, uint32_t n)
{
    const auto& s = amigamod_server_state;
    int16_t frames[2 * pcm_output_block_max];
    if (!s.loaded || xmp_play_buffer(player(), frames, static_cast<int>(n * 4), 0) != 0)
        std::memset(frames, 0, n * 4);
    for (uint32_t i = 0; i < n; ++i) {
        left[i] = static_cast<int16_t>(frames[2 * i] * static_cast<int32_t>(s.volume) / 16383);
        right[i] = static_cast<int16_t>(frames[2 * i + 1] * static_cast<int32_t>(s.volume) / 16383);
    }
}

int32_t refuse(int function, const char* why)
{
    ++amigamod_server_state.refused;
    std::fprintf(stderr, "amigamod: request 0x%X refused: %s\n", function, why);
    return refused_word;
}

int32_t play(uint32_t address)
{
    auto& s = amigamod_server_state;
    // Any current tune is dropped first, so every refusal below leaves nothing loaded.
    unload();
    const uint32_t span = iop_block_span(address);
    if (span == 0)
        return refuse(AMIGAMOD_PLAY, "no tune image at that address");
    if (xmp_load_module_from_memory(player(), iop_block_pointer(address, span), span) != 0)
        return refuse(AMIGAMOD_PLAY, "not a module");
    if (xmp_start_player(player(), static_cast<int>(pcm_output_rate), 0) != 0) {
        // Released here because loaded is still false, and unload would skip it.
        xmp_release_module(player());
        return refuse(AMIGAMOD_PLAY, "the player cannot start");
    }
    s.loaded = true;
    s.tune = address;
    pcm_output_open(pcm_source::music);
    update_output();
    return 0;
}

void* serve(int function, void* buffer, int size)
{
    auto& s = amigamod_server_state;
    auto* words = static_cast<uint32_t*>(buffer);
    auto* reply = static_cast<int32_t*>(buffer);
    const bool has_word = size >= 4;
    switch (function) {
    case AMIGAMOD_GREETING:
        std::memset(buffer, 0, 64);
        break;
    case AMIGAMOD_PLAY: {
        const int32_t result = has_word ? play(words[0]) : refuse(function, "no address");
        // The buffer is cleared only after play has read its address from it.
        std::memset(buffer, 0, 64);
        reply[0] = result;
        break;
    }
    case AMIGAMOD_RUN: {
        int32_t result = 0;
        if (!has_word)
            result = refuse(function, "no argument");
        else if (!s.loaded)
            result = refused_word;
        else
            s.paused = words[0] == 0;
        update_output();
        std::memset(buffer, 0, 16);
        reply[0] = result;
        break;
    }
    case AMIGAMOD_STOP:
        unload();
        break;
    case AMIGAMOD_VOLUME:
        if (has_word)
            s.volume = words[0] & 0x3FFF;
        else
            reply[0] = refuse(function, "no volume");
        break;
    case AMIGAMOD_STATUS: {
        xmp_frame_info info{};
        if (s.loaded)
            xmp_get_frame_info(player(), &info);
        std::memset(buffer, 0, 64);
        // Words 1-4 hold playing, volume, position and row. Position and row stay zero when
        // nothing is loaded.
        words[1] = s.loaded && !s.paused;
        words[2] = s.volume;
        words[3] = static_cast<uint32_t>(info.pos);
        words[4] = static_cast<uint32_t>(info.row);
        break;
    }
    case AMIGAMOD_QUIT:
        unload();
        pcm_output_close(pcm_source::music);
        break;
    case AMIGAMOD_DATA:
        break;
    default:
        reply[0] = refuse(function, "no such function");
        break;
    }
    return buffer;
}

}  // namespace

int amigamod_server_start()
{
    auto& s = amigamod_server_state;
    // The context is created once and kept across stop and start.
    if (s.player == nullptr)
        s.player = xmp_create_context();
    if (s.player == nullptr)
        return -1;
    // Clears any leftover tune before the renderer is installed.
    unload();
    pcm_output_close(pcm_source::music);
    pcm_output_set_renderer(pcm_source::music, render);
    s.volume = 16383;
    s.refused = 0;
    return sif_register_server(amigamod_server_id, serve, s.buffer, sizeof s.buffer);
}

void amigamod_server_stop()
{
    sif_remove_server(amigamod_server_id);
    // If start never created a player, there is nothing to unload.
    if (amigamod_server_state.player == nullptr)
        return;
    unload();
    pcm_output_close(pcm_source::music);
}
