// The sound output's mixer: one source goes out at once, two playing sources
// are summed and clipped, a stopped source holds nothing back.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/pcm_output.h"
#include "scratch_folder.h"
#include "sound_test_util.h"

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

}  // namespace
