/*
 * Sums each source's samples into a ring of 32-bit stereo frames indexed by frame number. It sends
 * out the frames every playing source has reached, clipped to 16 bits, in blocks of at most
 * pcm_output_block_max. The sink is either the live device, used only through a pcm_output_device
 * table (SDL2's unless pcm_output_set_device named another), or a WAV file. Live, the queue waits
 * for a cushion before playing, is trimmed at zero crossings when long, and drops whole blocks
 * past a ceiling. All state is in pcm_output; choosing a sink empties the mix, then sources are
 * opened, played, written or ticked, and closed.
 */
#include "platform/pcm_output.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

enum class pcm_sink { live, wav };

// pcm_output_write flushes early so that no source runs more than ring_frames ahead of sent; with
// a power of two, frame & ring_mask picks the slot, e.g. frame 8200 uses slot 8.
constexpr uint32_t ring_frames = 8192;  // a power of two, well above one block
constexpr uint32_t ring_mask = ring_frames - 1;

// end is the frame number where the source's next sample lands; send_until raises it to sent, so a
// source never adds into a frame that has already gone out.
struct source_state {
    bool open = false;
    bool playing = false;
    uint64_t end = 0;  // mixer frame just past the source's last sample
    pcm_output_render render = nullptr;
};

struct pcm_output_state_t {
    pcm_sink sink = pcm_sink::live;
    std::string wav_path;
    std::FILE* wav = nullptr;
    uint32_t wav_data_bytes = 0;
    const pcm_output_device* device_ops = nullptr;  // the open device's, or nullptr
    SDL_AudioDeviceID sdl_id = 0;                   // SDL2's device, while open
    const pcm_output_device* stand_in = nullptr;
    // Set when the device would not open; open_live then stops trying until pcm_output_set_live
    // clears it.
    bool live_failed = false;
    bool starting = false;  // the device waits for its cushion before it plays
    uint64_t dropped = 0;
    source_state sources[pcm_source_count];
    // 32-bit sums, so two full-scale sources add without overflow before clip cuts them to 16
    // bits.
    int32_t mix[ring_frames][2];  // frames not sent out yet, by frame number & ring_mask
    uint64_t sent = 0;            // frames sent out so far
    int16_t interleaved[2 * pcm_output_block_max];
};
pcm_output_state_t pcm_output;

source_state& source(pcm_source s) { return pcm_output.sources[static_cast<int>(s)]; }

// Low byte first: v = 0x1234 with bytes 2 gives 0x34, then 0x12.
void put_le(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 44-byte header of a 16-bit stereo PCM file holding data_bytes of samples.
void write_wav_header(std::FILE* f, uint32_t data_bytes)
{
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size counts everything after its own 8 bytes, that is, 36 header bytes plus the
    // data. One 960-frame block gives 3840 data bytes and a RIFF size of 3876.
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
    // Always rewritten from the start of the file, which leaves the file position at byte 44.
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

// SDL2's audio device.
bool sdl_open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "PCM output: no audio (%s)\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(pcm_output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    // Opened with no obtained spec, so SDL2 converts to the device's own format; a failure undoes
    // the subsystem init above.
    pcm_output.sdl_id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (pcm_output.sdl_id == 0) {
        std::fprintf(stderr, "PCM output: cannot open the audio device (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void sdl_close()
{
    SDL_CloseAudioDevice(pcm_output.sdl_id);
    pcm_output.sdl_id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sdl_pause(bool paused) { SDL_PauseAudioDevice(pcm_output.sdl_id, paused ? 1 : 0); }
// SDL2 counts bytes; one frame is two 16-bit samples, 4 bytes.
void sdl_queue(const int16_t* samples, uint32_t frames) { SDL_QueueAudio(pcm_output.sdl_id, samples, frames * 4); }
uint32_t sdl_queued() { return SDL_GetQueuedAudioSize(pcm_output.sdl_id) / 4; }
void sdl_clear() { SDL_ClearQueuedAudio(pcm_output.sdl_id); }

constexpr pcm_output_device sdl_device = {sdl_open, sdl_close, sdl_pause, sdl_queue, sdl_queued, sdl_clear};

void close_live()
{
    auto& o = pcm_output;
    if (o.device_ops != nullptr) {
        o.device_ops->close();
        o.device_ops = nullptr;
    }
    // Cleared so that a later open does not inherit a start still waiting for its cushion.
    o.starting = false;
}

void open_live()
{
    auto& o = pcm_output;
    // At most one device at a time, and no retry after a failure.
    if (o.device_ops != nullptr || o.live_failed)
        return;
    const pcm_output_device* device = o.stand_in ? o.stand_in : &sdl_device;
    if (device->open())
        o.device_ops = device;
    else
        o.live_failed = true;
}

// Drops up to `count` frames of the n in `samples` where the sound (both
// sides summed) crosses zero or stands still, at most one in each of `count`
// equal stretches of the block; returns the frames left.
uint32_t trim_at_zero_crossings(int16_t* samples, uint32_t n, uint32_t count)
{
    // Each stretch must hold at least two frames, else nothing is dropped.
    if (count == 0 || n < 2 * count)
        return n;
    const uint32_t stretch = n / count;
    // Frame 0 is always kept; previous holds the summed sides of the frame before i, whether that
    // frame was kept or not.
    uint32_t out = 1;
    uint32_t last_stretch_trimmed = UINT32_MAX;
    int32_t previous = samples[0] + samples[1];
    for (uint32_t i = 1; i < n; ++i) {
        const int32_t mid = samples[2 * i] + samples[2 * i + 1];
        const bool quiet_point = (previous < 0) != (mid < 0) || mid == previous;
        previous = mid;
        // With n = 960 and count = 8 each stretch is 120 frames, so frame 130 is in stretch 1; k <
        // count leaves the tail of an uneven block untouched (n = 965 puts frame 964 at k = 8).
        const uint32_t k = i / stretch;
        if (quiet_point && k < count && k != last_stretch_trimmed) {
            last_stretch_trimmed = k;
            continue;
        }
        // Kept frames slide down over the dropped ones, in place.
        samples[2 * out] = samples[2 * i];
        samples[2 * out + 1] = samples[2 * i + 1];
        ++out;
    }
    return out;
}

// A pointer to member, so the same loop checks open or playing.
bool any_source(bool source_state::*flag)
{
    for (const auto& s : pcm_output.sources)
        if (s.*flag)
            return true;
    return false;
}

// One block of interleaved samples to the sink.
void sink_write(uint32_t n)
{
    auto& o = pcm_output;
    const uint32_t bytes = n * 4;
    if (o.sink == pcm_sink::live) {
        // With no device open the block is lost and not counted.
        if (o.device_ops == nullptr)
            return;
        const uint32_t queued = o.device_ops->queued();
        // Past the ceiling of 7680 frames the block is dropped whole and counted.
        if (queued + n > pcm_output_max_queued_frames) {
            o.dropped += n;
            return;
        }
        uint32_t kept = n;
        // Over 3840 frames, one frame per frame of excess is trimmed, at most 8: queued 2885 plus
        // a 960-frame block is 5 over, so at most 5 frames go.
        if (queued + n > pcm_output_trim_queued_frames)
            kept = trim_at_zero_crossings(o.interleaved, n,
                                          std::min(pcm_output_trim_per_block, queued + n - pcm_output_trim_queued_frames));
        o.dropped += n - kept;
        o.device_ops->queue(o.interleaved, kept);
        // A pending start unpauses once the queue holds the cushion: two 800-frame blocks from
        // empty make 1600.
        if (o.starting && queued + kept >= pcm_output_cushion_frames) {
            o.starting = false;
            o.device_ops->pause(false);
        }
        return;
    }
    if (o.wav_path.empty())
        return;
    if (o.wav == nullptr) {
        // Created on the first block, and "w+b" empties an existing file. A failure clears the
        // path, so the message prints once and later blocks are discarded.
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
    uint8_t bytes_le[4 * pcm_output_block_max];
    // Written byte by byte, so the file is little-endian whatever the host's byte order.
    for (uint32_t i = 0; i < 2 * n; ++i)
        put_le(bytes_le + 2 * i, static_cast<uint16_t>(o.interleaved[i]), 2);
    // The header write left the position at 44, so this seeks past the data already written.
    std::fseek(o.wav, 44 + static_cast<long>(o.wav_data_bytes), SEEK_SET);
    std::fwrite(bytes_le, 1, bytes, o.wav);
    o.wav_data_bytes += bytes;
    // The header is rewritten and flushed after each block, so the file is a valid WAV at every
    // point.
    write_wav_header(o.wav, o.wav_data_bytes);
    std::fflush(o.wav);
}

int16_t clip(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Sends the mix out up to frame `until`, in blocks.
void send_until(uint64_t until)
{
    auto& o = pcm_output;
    while (o.sent < until) {
        // At most one block per sink_write; e.g. 2000 frames go out as 960, 960 and 80.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(until - o.sent, pcm_output_block_max));
        for (uint32_t i = 0; i < n; ++i) {
            int32_t* frame = o.mix[(o.sent + i) & ring_mask];
            o.interleaved[2 * i] = clip(frame[0]);
            o.interleaved[2 * i + 1] = clip(frame[1]);
            // Zeroed as it is read, so the slot is empty when frame sent + i + ring_frames reaches
            // it.
            frame[0] = frame[1] = 0;
        }
        sink_write(n);
        o.sent += n;
    }
    // Sources that lag (not playing, or behind) resume at sent instead of adding into frames
    // already out.
    for (auto& s : o.sources)
        s.end = std::max(s.end, o.sent);
}

// What every playing source has reached; with none playing, everything written.
void send_ready()
{
    // Example: stream at 1920 and music at 960, both playing, sends up to 960; once none plays,
    // written flushes everything added.
    uint64_t ready = UINT64_MAX, written = 0;
    for (const auto& s : pcm_output.sources) {
        written = std::max(written, s.end);
        if (s.playing)
            ready = std::min(ready, s.end);
    }
    send_until(ready == UINT64_MAX ? written : ready);
}

// A new sink starts from an empty mix.
void drop_pending()
{
    auto& o = pcm_output;
    // sent is kept; only the pending sums go, and every source restarts at sent.
    std::memset(o.mix, 0, sizeof o.mix);
    for (auto& s : o.sources)
        s.end = o.sent;
}

}  // namespace

void pcm_output_set_wav_path(const std::string& path)
{
    close_live();
    close_wav();
    drop_pending();
    pcm_output.sink = pcm_sink::wav;
    pcm_output.wav_path = path;
    pcm_output.wav_data_bytes = 0;
}

void pcm_output_set_live()
{
    close_wav();
    drop_pending();
    pcm_output.sink = pcm_sink::live;
    // A new live sink may try the device again and counts its drops from zero; the device opens
    // now only if a source is already open.
    pcm_output.live_failed = false;
    pcm_output.dropped = 0;
    if (any_source(&source_state::open))
        open_live();
}

void pcm_output_open(pcm_source s)
{
    source(s).open = true;
    if (pcm_output.sink == pcm_sink::live)
        open_live();
}

void pcm_output_write(pcm_source which, const int16_t* left, const int16_t* right, uint32_t n)
{
    auto& o = pcm_output;
    source_state& s = source(which);
    // A write from a source that is not playing, or one larger than a block, is ignored whole.
    if (!s.playing || n > pcm_output_block_max)
        return;
    // A source far ahead of the others does not wait for them past the ring.
    if (s.end + n > o.sent + ring_frames)
        send_until(s.end + n - ring_frames);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t* frame = o.mix[(s.end + i) & ring_mask];
        frame[0] += left[i];
        frame[1] += right[i];
    }
    s.end += n;
    send_ready();
}

void pcm_output_set_playing(pcm_source which, bool playing)
{
    auto& o = pcm_output;
    source_state& s = source(which);
    if (s.playing == playing)
        return;
    const bool was_any = any_source(&source_state::playing);
    s.playing = playing;
    // When the last source stops, this flushes everything written.
    send_ready();
    if (o.device_ops == nullptr)
        return;
    const bool any = any_source(&source_state::playing);
    // The first source to start on a short queue leaves the device paused; sink_write unpauses it
    // at the cushion.
    if (any && !was_any && o.device_ops->queued() < pcm_output_cushion_frames) {
        o.starting = true;
        return;
    }
    // Every other change plays the device while any source plays, or pauses it and discards its
    // queue when none does.
    o.starting = false;
    o.device_ops->pause(!any);
    if (!any)
        o.device_ops->clear();
}

void pcm_output_close(pcm_source which)
{
    // Stopping first flushes the source's samples to the sink.
    pcm_output_set_playing(which, false);
    source(which).open = false;
    // The live device stays open while any source is; the WAV file stays open across closes.
    if (!any_source(&source_state::open))
        close_live();
    if (pcm_output.wav != nullptr)
        std::fflush(pcm_output.wav);
}

// With no renderer, a source is fed only by pcm_output_write.
void pcm_output_set_renderer(pcm_source which, pcm_output_render render) { source(which).render = render; }

void pcm_output_tick(uint32_t n)
{
    // Clamped so pcm_output_write never rejects a tick's block.
    n = std::min(n, pcm_output_block_max);
    for (int i = 0; i < pcm_source_count; ++i) {
        const source_state& s = pcm_output.sources[i];
        if (!s.playing || s.render == nullptr)
            continue;
        int16_t left[pcm_output_block_max], right[pcm_output_block_max];
        s.render(left, right, n);
        // Each write sends what all playing sources have reached, so the last source's write
        // releases the tick's frames.
        pcm_output_write(static_cast<pcm_source>(i), left, right, n);
    }
}

uint32_t pcm_output_queued_frames() { return pcm_output.device_ops ? pcm_output.device_ops->queued() : 0; }

bool pcm_output_live_open() { return pcm_output.device_ops != nullptr; }

uint64_t pcm_output_dropped_frames() { return pcm_output.dropped; }

// Takes effect at the next open_live; a device already open keeps its table.
void pcm_output_set_device(const pcm_output_device* device) { pcm_output.stand_in = device; }
