// The sound output's mixer: one source goes out at once, two playing sources
// are summed and clipped, a stopped source holds nothing back; and the live
// queue, which a device that falls behind may not make lag far.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ee_kernel.h"
#include "platform/pcm_output.h"
#include "scratch_folder.h"
#include "sound_test_util.h"
#include "timed_device.h"

using namespace sound_test;

namespace {

class PcmMixer : public ::testing::Test {
protected:
    const zevo_test::scratch_folder scratch_;
    const std::string wav = (scratch_.path() / "mix.wav").string();

    void SetUp() override
    {
        pcm_output_set_wav_path(wav);
        for (pcm_source s : {pcm_source::stream, pcm_source::music}) {
            pcm_output_close(s);
            pcm_output_set_renderer(s, nullptr);
        }
    }
    void TearDown() override
    {
        for (pcm_source s : {pcm_source::stream, pcm_source::music})
            pcm_output_close(s);
        pcm_output_set_wav_path("");
        pcm_output_set_device(nullptr);
    }

    static void play(pcm_source s)
    {
        pcm_output_open(s);
        pcm_output_set_playing(s, true);
    }
    // n frames of the value v on the left and -v on the right.
    static void write(pcm_source s, int16_t v, uint32_t n = 800)
    {
        std::vector<int16_t> l(n, v), r(n, static_cast<int16_t>(-v));
        pcm_output_write(s, l.data(), r.data(), n);
    }
    std::vector<int16_t> out()
    {
        std::vector<int16_t> s;
        read_wav(wav, s);
        return s;
    }
};

TEST_F(PcmMixer, TwoSourcesAreSummedAndClipped)
{
    play(pcm_source::stream);
    write(pcm_source::stream, 1000);
    ASSERT_EQ(out().size(), 1600u) << "a lone source goes out at once";

    play(pcm_source::music);
    struct Case { int16_t stream, music, sum; };
    const Case cases[] = {{1000, 2000, 3000}, {30000, 30000, 32767}, {-30000, -30000, -32768}, {-5, 5, 0}};
    size_t frames = 800;
    for (const auto& c : cases) {
        write(pcm_source::stream, c.stream);
        EXPECT_EQ(out().size(), 2 * frames) << "held back until the music reaches it";
        write(pcm_source::music, c.music);
        frames += 800;
        const auto s = out();
        ASSERT_EQ(s.size(), 2 * frames);
        EXPECT_EQ(s[s.size() - 2], c.sum) << c.stream << " + " << c.music;
        EXPECT_EQ(s[s.size() - 1], static_cast<int16_t>(std::clamp(-c.stream - c.music, -32768, 32767)));
    }

    // The stream stops with a block ahead: the music is summed with it, then
    // goes on alone.
    write(pcm_source::stream, 100);
    pcm_output_set_playing(pcm_source::stream, false);
    write(pcm_source::music, 10, 400);
    write(pcm_source::music, 10, 800);
    const auto s = out();
    ASSERT_EQ(s.size(), 2 * (frames + 1200));
    EXPECT_EQ(s[2 * frames], 110);
    EXPECT_EQ(s[2 * (frames + 799)], 110);
    EXPECT_EQ(s[2 * (frames + 800)], 10);
}

TEST_F(PcmMixer, ASourceThatFallsSilentHoldsNothingBackForLong)
{
    play(pcm_source::stream);
    play(pcm_source::music);  // playing, but nothing comes
    for (int i = 0; i < 40; ++i)
        write(pcm_source::stream, 7);
    const auto s = out();
    EXPECT_GE(s.size(), 2u * (40 * 800 - 8192)) << "at most the mixer's ring waits";
    EXPECT_EQ(s[0], 7);
}

TEST_F(PcmMixer, TheClockAsksPlayingSourcesForTheirSamples)
{
    static int calls;
    calls = 0;
    pcm_output_set_renderer(pcm_source::music, [](int16_t* l, int16_t* r, uint32_t n) {
        ++calls;
        for (uint32_t i = 0; i < n; ++i)
            l[i] = r[i] = 123;
    });
    pcm_output_tick(800);
    EXPECT_EQ(calls, 0) << "not playing";
    play(pcm_source::music);
    pcm_output_tick(960);
    pcm_output_tick(800);
    EXPECT_EQ(calls, 2);
    const auto s = out();
    ASSERT_EQ(s.size(), 2u * 1760);
    EXPECT_EQ(s.back(), 123);
}

// The stream's blocks through the live queue, one 60 Hz frame of sound per
// frame of console time, to a device that keeps up, or stalls for a few
// frames, or for good.  Past the mark each block loses a few frames where its
// sound crosses zero or stands still, until the queue is back under the mark;
// a block that would pass the cap is dropped whole.
TEST_F(PcmMixer, TheLiveQueueIsTrimmedBackUnderItsMarkAndStopsAtItsCap)
{
    constexpr uint64_t ns_per_second = 1'000'000'000;
    constexpr uint32_t block = 800, frames = 900, stall_from = 60;
    // Frame i of a block carries i on the left, so that the frames a trim
    // took out can be named; both sides summed are a 300 Hz tone, five whole
    // periods a block, crossing zero every 80 frames.
    std::vector<int16_t> left(block), right(block);
    std::vector<int32_t> sum(block);
    for (uint32_t i = 0; i < block; ++i) {
        sum[i] = static_cast<int32_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 300 * i / 48000)));
        left[i] = static_cast<int16_t>(i);
        right[i] = static_cast<int16_t>(sum[i] - static_cast<int32_t>(i));
    }
    const auto quiet = [&](uint32_t i) { return i > 0 && ((sum[i - 1] < 0) != (sum[i] < 0) || sum[i] == sum[i - 1]); };

    struct Case { const char* device; uint32_t stall_frames; };
    const Case cases[] = {{"keeps up", 0}, {"stalls for 6 frames", 6}, {"stalls for good", frames}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ee_kernel_reset();
        pcm_output_set_device(&timed_device_ops);
        pcm_output_set_live();
        play(pcm_source::stream);
        ASSERT_TRUE(pcm_output_live_open());
        uint64_t lost = 0, whole_drops = 0;
        uint32_t most = 0, last_over_mark = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            timed_device_stall(f >= stall_from && f - stall_from < c.stall_frames);
            const uint32_t before = pcm_output_queued_frames();
            timed_device.last_block.clear();
            pcm_output_write(pcm_source::stream, left.data(), right.data(), block);
            const uint32_t after = pcm_output_queued_frames();
            ASSERT_LE(after, pcm_output_max_queued_frames) << "frame " << f;
            if (timed_device.last_block.empty()) {
                ASSERT_GT(before + block, pcm_output_max_queued_frames) << "dropped whole at frame " << f;
                lost += block;
                ++whole_drops;
            } else {
                const std::vector<int16_t>& got = timed_device.last_block;
                const uint32_t kept = static_cast<uint32_t>(got.size() / 2);
                ASSERT_LE(block - kept, before + block > pcm_output_trim_queued_frames ? pcm_output_trim_per_block : 0)
                    << "frame " << f << ", " << before << " queued before it";
                uint32_t next = 0;  // the kept frames in order; those passed over were quiet
                for (uint32_t k = 0; k <= kept; ++k) {
                    const uint32_t i = k < kept ? static_cast<uint32_t>(got[2 * k]) : block;
                    ASSERT_TRUE(i >= next && i <= block) << "frame " << f << ": " << i << " kept out of order";
                    for (; next < i; ++next)
                        ASSERT_TRUE(quiet(next)) << "frame " << f << ": frame " << next << " of the block trimmed";
                    ++next;
                }
                lost += block - kept;
            }
            most = std::max(most, after);
            if (after > pcm_output_trim_queued_frames)
                last_over_mark = f;
            ee_advance_time((f + 1) * ns_per_second / 60 - ee_kernel_stats().time_ns);
        }
        EXPECT_EQ(pcm_output_dropped_frames(), lost) << "every frame lost is counted";
        pcm_output_close(pcm_source::stream);

        if (c.stall_frames == 0) {
            EXPECT_LE(most, pcm_output_trim_queued_frames);
            EXPECT_EQ(lost, 0u);
        } else if (c.stall_frames < frames) {
            EXPECT_GT(most, pcm_output_trim_queued_frames) << "the stall passes the mark";
            EXPECT_EQ(whole_drops, 0u);
            EXPECT_LT(last_over_mark, frames - 60) << "the last second is under the mark";
        } else {
            EXPECT_GT(most + block, pcm_output_max_queued_frames) << "the queue reaches its cap";
            EXPECT_GT(whole_drops, 0u);
        }
    }
}

}  // namespace
