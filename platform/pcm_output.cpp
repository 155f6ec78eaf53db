#include "platform/pcm_output.h"

#include <SDL.h>

#include <cstdio>

namespace {

enum class pcm_sink { live, wav };

struct pcm_output_state_t {
    pcm_sink sink = pcm_sink::live;
    std::string wav_path;
    std::FILE* wav = nullptr;
    uint32_t wav_data_bytes = 0;
    SDL_AudioDeviceID device = 0;
    bool audio_subsystem = false;
    bool live_failed = false;
    int16_t interleaved[2 * 960];
};
pcm_output_state_t pcm_output;

void put_le(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 44-byte header of a 16-bit stereo PCM file holding data_bytes of samples.
void write_wav_header(std::FILE* f, uint32_t data_bytes)
{
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put_le(h + 4, 36 + data_bytes, 4);
    put_le(h + 16, 16, 4);
    put_le(h + 20, 1, 2);                    // PCM
    put_le(h + 22, 2, 2);                    // channels
    put_le(h + 24, pcm_output_rate, 4);
    put_le(h + 28, pcm_output_rate * 4, 4);  // bytes per second
    put_le(h + 32, 4, 2);                    // bytes per frame
    put_le(h + 34, 16, 2);
    h[36] = 'd'; h[37] = 'a'; h[38] = 't'; h[39] = 'a';
    put_le(h + 40, data_bytes, 4);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
}

void close_wav()
{
    auto& o = pcm_output;
    if (o.wav != nullptr) {
        std::fclose(o.wav);
        o.wav = nullptr;
    }
}

void close_live()
{
    auto& o = pcm_output;
    if (o.device != 0) {
        SDL_CloseAudioDevice(o.device);
        o.device = 0;
    }
    if (o.audio_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        o.audio_subsystem = false;
    }
}

void open_live()
{
    auto& o = pcm_output;
    if (o.device != 0 || o.live_failed)
        return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "PCM output: no audio (%s)\n", SDL_GetError());
        o.live_failed = true;
        return;
    }
    o.audio_subsystem = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(pcm_output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (o.device == 0) {
        std::fprintf(stderr, "PCM output: cannot open the audio device (%s)\n", SDL_GetError());
        o.live_failed = true;
        close_live();
    }
}

}  // namespace

void pcm_output_set_wav_path(const std::string& path)
{
    close_live();
    close_wav();
    pcm_output.sink = pcm_sink::wav;
    pcm_output.wav_path = path;
    pcm_output.wav_data_bytes = 0;
}

void pcm_output_set_live()
{
    close_wav();
    pcm_output.sink = pcm_sink::live;
    pcm_output.live_failed = false;
}

void pcm_output_open()
{
    if (pcm_output.sink == pcm_sink::live)
        open_live();
}

void pcm_output_write(const int16_t* left, const int16_t* right, uint32_t n)
{
    auto& o = pcm_output;
    if (n > 960)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        o.interleaved[2 * i] = left[i];
        o.interleaved[2 * i + 1] = right[i];
    }
    const uint32_t bytes = n * 4;
    if (o.sink == pcm_sink::live) {
        if (o.device != 0 && pcm_output_queued_frames() + n <= pcm_output_max_queued_frames)
            SDL_QueueAudio(o.device, o.interleaved, bytes);
        return;
    }
    if (o.wav_path.empty())
        return;
    if (o.wav == nullptr) {
        o.wav = std::fopen(o.wav_path.c_str(), "w+b");
        if (o.wav == nullptr) {
            std::fprintf(stderr, "PCM output: cannot create %s\n", o.wav_path.c_str());
            o.wav_path.clear();
            return;
        }
        o.wav_data_bytes = 0;
        write_wav_header(o.wav, 0);
    }
    // Samples are little-endian in the file.
    uint8_t bytes_le[4 * 960];
    for (uint32_t i = 0; i < 2 * n; ++i)
        put_le(bytes_le + 2 * i, static_cast<uint16_t>(o.interleaved[i]), 2);
    std::fseek(o.wav, 44 + static_cast<long>(o.wav_data_bytes), SEEK_SET);
    std::fwrite(bytes_le, 1, bytes, o.wav);
    o.wav_data_bytes += bytes;
    write_wav_header(o.wav, o.wav_data_bytes);
    std::fflush(o.wav);
}

void pcm_output_set_playing(bool playing)
{
    auto& o = pcm_output;
    if (o.device == 0)
        return;
    SDL_PauseAudioDevice(o.device, playing ? 0 : 1);
    if (!playing)
        SDL_ClearQueuedAudio(o.device);
}

void pcm_output_close()
{
    close_live();
    if (pcm_output.wav != nullptr)
        std::fflush(pcm_output.wav);
}

uint32_t pcm_output_queued_frames()
{
    if (pcm_output.device == 0)
        return 0;
    return SDL_GetQueuedAudioSize(pcm_output.device) / 4;
}

bool pcm_output_live_open() { return pcm_output.device != 0; }
