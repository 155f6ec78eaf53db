// An audio device for the live sound queue that plays in console time as
// SDL's does: from the moment it is unpaused it takes 512 frames every
// 512/48000 s; what it finds missing it plays as silence, and counts as a gap.
// A stalled device takes nothing, as SDL's does when the host starves its
// thread, until it is let go; then it plays on from that moment.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/ee_kernel.h"
#include "platform/pcm_output.h"

namespace sound_test {

struct timed_device_t {
    bool playing = false;
    bool stalled = false;
    uint64_t start_ns = 0, pulls = 0;
    std::deque<int16_t> queue;
    std::vector<int16_t> played;
    std::vector<uint64_t> gaps;       // console times of the pulls that found too little
    std::vector<int16_t> last_block;  // the last block queued, interleaved
};
inline timed_device_t timed_device;

inline void timed_device_play()
{
    constexpr uint64_t ns_per_second = 1'000'000'000;
    auto& d = timed_device;
    const uint64_t now = ee_kernel_stats().time_ns;
    while (d.playing && !d.stalled && d.start_ns + d.pulls * 512 * ns_per_second / 48000 <= now) {
        if (d.queue.size() < 2 * 512)
            d.gaps.push_back(now);
        for (int i = 0; i < 2 * 512; ++i) {
            d.played.push_back(d.queue.empty() ? int16_t{0} : d.queue.front());
            if (!d.queue.empty())
                d.queue.pop_front();
        }
        ++d.pulls;
    }
}

// The device plays from now: unpaused, or let go after a stall.
inline void timed_device_restart()
{
    timed_device.start_ns = ee_kernel_stats().time_ns;
    timed_device.pulls = 0;
}

inline void timed_device_stall(bool stalled)
{
    timed_device_play();
    if (timed_device.stalled && !stalled)
        timed_device_restart();
    timed_device.stalled = stalled;
}

inline constexpr pcm_output_device timed_device_ops = {
    [] { timed_device = timed_device_t{}; return true; },
    [] {},
    [](bool paused) {
        timed_device_play();
        if (!paused && !timed_device.playing)
            timed_device_restart();
        timed_device.playing = !paused;
    },
    [](const int16_t* samples, uint32_t frames) {
        timed_device_play();
        timed_device.queue.insert(timed_device.queue.end(), samples, samples + 2 * frames);
        timed_device.last_block.assign(samples, samples + 2 * frames);
    },
    [] {
        timed_device_play();
        return static_cast<uint32_t>(timed_device.queue.size() / 2);
    },
    [] { timed_device.queue.clear(); },
};

}  // namespace sound_test
