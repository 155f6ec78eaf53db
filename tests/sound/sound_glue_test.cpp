// The frame glue: line spans, clamping, resampling, and the PCM output's calls.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ee_kernel.h"
#include "platform/iop_memory.h"
#include "platform/pcm_output.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"
#include "scratch_folder.h"
#include "sound/vkpcm.h"
#include "sound_test_util.h"

using namespace sound_test;

namespace {

// A fresh PCM output module writing to a WAV file in a scratch folder, with
// its calls recorded.
struct PcmFixture : ::testing::Test {
    // SetUp points pcm_server_state.trace here and TearDown clears that pointer before this vector
    // is destroyed, so a later test never records into freed memory.
    std::vector<pcm_server_call> trace;
    const zevo_test::scratch_folder scratch_;
    // Built after scratch_ because members are initialised in declaration order; above scratch_ it
    // would read a folder path that does not exist yet.
    const std::string wav = (scratch_.path() / "sound.wav").string();

    // The trace is attached only after the server starts, so it holds the test's own calls; the
    // client is marked uninitialised so every test begins unbound.
    void SetUp() override
    {
        pcm_output_set_wav_path(wav);
        SifInitRpc(0);
        ASSERT_EQ(pcm_server_start(), 0);
        pcm_server_state.trace = &trace;
        vkpcm_state.initialised = 0;
    }
    // frontend_options is shared by all tests, so sound is switched back on after tests that turn
    // it off.
    void TearDown() override
    {
        pcm_server_state.trace = nullptr;
        pcm_output_set_wav_path("");
        frontend_options.sound_on = 1;
    }
};

}  // namespace

TEST(SoundGlue, SampleCountsFollowTheOutputRefreshOnly)
{
    // spf is samples per frame at 24000 Hz (24000 / 60 = 400, 24000 / 50 = 480) and out the
    // doubled 48000 Hz count; the line count changes neither.
    struct Case { uint32_t refresh; uint32_t lines; uint32_t spf; uint32_t out; };
    const Case cases[] = {{60, 262, 400, 800}, {60, 312, 400, 800}, {50, 262, 480, 960}, {50, 312, 480, 960}};
    for (const auto& c : cases) {
        fresh_sound(c.refresh, c.lines);
        EXPECT_EQ(sound_state.samples_per_frame, c.spf);
        EXPECT_EQ(sound_state.out_samples_per_frame, c.out);
        // With the DAC on, every line adds to its own span: the spans tile the frame.
        ym(0x2B, 0x80);
        // With the DAC on, 0x81 mixes as (0x81 - 128) << 7 = 128, a nonzero mark on every sample a
        // line renders.
        ym(0x2A, 0x81);
        sound_frame_begin();
        uint32_t shortest = 99, longest = 0, previous_end = 0;
        for (uint32_t line = 0; line < c.lines; ++line) {
            sched_state.line = line;
            sound_line();
            uint32_t end = previous_end;
            // The end of this line's span is found by scanning forward from the previous end to
            // the first sample still zero.
            while (end < c.spf && sound_state.mix_buffers[0][end] != 0)
                ++end;
            shortest = std::min(shortest, end - previous_end);
            longest = std::max(longest, end - previous_end);
            previous_end = end;
        }
        EXPECT_EQ(previous_end, c.spf);
        for (uint32_t i = 0; i < c.spf; ++i)
            ASSERT_EQ(sound_state.mix_buffers[0][i], 1 << 7) << i;  // no overlap
        // 400 samples over 262 lines average about 1.53 a line; the other cases give 1.28, 1.54
        // and 1.83, so every span holds one or two samples.
        EXPECT_GE(shortest, 1u);
        EXPECT_LE(longest, 2u);
    }
}

TEST(SoundGlue, MixClampsAndResamples)
{
    fresh_sound();
    struct Case { int32_t sum; int16_t clamped; };
    // Sums beyond 16 bits saturate rather than wrap: 40000 becomes 32767, -1000000 becomes -32768,
    // and values in range pass unchanged.
    const Case cases[] = {{40000, 32767}, {32767, 32767}, {32768, 32767}, {-32768, -32768},
                          {-32769, -32768}, {-1000000, -32768}, {0, 0}, {-5, -5}, {1234, 1234}};
    sound_frame_begin();
    for (size_t i = 0; i < std::size(cases); ++i) {
        sound_state.mix_buffers[0][i] = cases[i].sum;
        sound_state.mix_buffers[1][399 - i] = cases[i].sum;
    }
    sound_mix_frame();  // both chips silent after the reset
    sound_output_frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sound_state.clip_buffers[0][i], cases[i].clamped) << cases[i].sum;
        EXPECT_EQ(sound_state.clip_buffers[1][399 - i], cases[i].clamped) << cases[i].sum;
        // Each 24000 Hz sample twice at 48000 Hz: the last input fills the last two outputs.
        EXPECT_EQ(sound_state.out_buffers[0][2 * i], cases[i].clamped);
        EXPECT_EQ(sound_state.out_buffers[0][2 * i + 1], cases[i].clamped);
        EXPECT_EQ(sound_state.out_buffers[1][799 - 2 * i], cases[i].clamped);
        EXPECT_EQ(sound_state.out_buffers[1][798 - 2 * i], cases[i].clamped);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sound_state.out_buffers[0]) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sound_state.out_buffers[1]) % 16, 0u);
}

TEST_F(PcmFixture, CallsOfAGame)
{
    using C = pcm_server_call;
    // calls is the exact sequence the server must record; call 6 carries the frame's 800 or 960
    // output samples, and with sound off it never appears and no file is written.
    struct Case { uint32_t sound_on; uint32_t refresh; std::vector<C> calls; uint32_t wav_frames; };
    const Case cases[] = {
        {1, 60, {{2, 0}, {5, 16383}, {3, 0}, {6, 800}, {6, 800}, {6, 800}, {4, 0}, {5, 0}, {8, 0}}, 3 * 800},
        {1, 50, {{2, 0}, {5, 16383}, {3, 0}, {6, 960}, {6, 960}, {6, 960}, {4, 0}, {5, 0}, {8, 0}}, 3 * 960},
        {0, 60, {{2, 0}, {5, 16383}, {5, 0}, {8, 0}}, 0},
        {0, 50, {{2, 0}, {5, 16383}, {5, 0}, {8, 0}}, 0},
    };
    for (const auto& c : cases) {
        fresh_sound(c.refresh);
        frontend_options.sound_on = c.sound_on;
        trace.clear();
        // The previous case's file is removed and the path set again, so the sound-off cases can
        // check that no file appears.
        std::remove(wav.c_str());
        pcm_output_set_wav_path(wav);
        sound_pcm_game_start();
        // Attenuation 0 on channel 0, then period 0x08 << 4 | 0xA = 138, a square wave whose peak
        // is 8191.
        psg_write(0x90);  // something to hear
        psg_write(0x8A);
        psg_write(0x08);
        run_frames(3);
        sound_pcm_game_stop();
        EXPECT_EQ(trace, c.calls) << c.sound_on << " " << c.refresh;
        std::vector<int16_t> written;
        if (c.wav_frames == 0) {
            EXPECT_FALSE(read_wav(wav, written));
            continue;
        }
        uint32_t rate = 0, channels = 0;
        ASSERT_TRUE(read_wav(wav, written, &rate, &channels));
        EXPECT_EQ(rate, 48000u);
        EXPECT_EQ(channels, 2u);
        ASSERT_EQ(written.size(), 2u * c.wav_frames);
        int16_t peak = 0;
        for (int16_t v : written)
            peak = std::max(peak, v);
        EXPECT_EQ(peak, 8191);
    }
}

TEST_F(PcmFixture, ClientDoesNothingUntilInitialised)
{
    fresh_sound();
    run_frames(2);
    vkpcm_play();
    vkpcm_pause();
    vkpcm_set_volume(100);
    vkpcm_quit();
    EXPECT_TRUE(trace.empty());

    // After init only the volume and quit reach the server: 0x1FFFF arrives as 0x3FFF, and the
    // frame and play after quit record nothing.
    vkpcm_init();
    vkpcm_set_volume(0x1FFFF);
    vkpcm_quit();
    run_frames(1);
    vkpcm_play();
    EXPECT_EQ(trace, (std::vector<pcm_server_call>{{2, 0}, {5, 0x3FFF}, {8, 0}}));
}

TEST_F(PcmFixture, CacheWrittenBackAfterInitAndBeforeEachTransfer)
{
    fresh_sound();
    const uint32_t before = ee_kernel_stats().flush_cache;
    run_frames(1);  // not initialised: no transfer
    EXPECT_EQ(ee_kernel_stats().flush_cache, before);
    vkpcm_init();
    EXPECT_EQ(ee_kernel_stats().flush_cache, before + 1);
    run_frames(2);  // two transfers a frame
    // One flush at init plus two per frame over two frames: before + 1 + 2 x 2 = before + 5.
    EXPECT_EQ(ee_kernel_stats().flush_cache, before + 5);
    vkpcm_quit();
}

TEST_F(PcmFixture, PositionComesFromTheModule)
{
    fresh_sound();
    sound_pcm_game_start();
    std::vector<uint32_t> positions{vkpcm_state.position};
    for (int f = 0; f < 10; ++f) {
        run_frames(1);
        positions.push_back(vkpcm_state.position);
        EXPECT_EQ(vkpcm_state.position, pcm_server_state.position);
        // The position always leaves room for a whole 50 Hz block, 960 samples of 2 bytes, before
        // the ring's end.
        EXPECT_LE(vkpcm_state.position + 960 * 2, pcm_ring_bytes);
    }
    sound_pcm_game_stop();
    // One 60 Hz frame moves the position by 800 samples x 2 bytes = 1600 bytes, wrapping to 0 only
    // when that lands exactly on the ring's end.
    EXPECT_EQ(positions[1], (positions[0] + 1600) % pcm_ring_bytes == 0 ? 0 : positions[0] + 1600);
    EXPECT_EQ(pcm_server_state.refused, 0u);
    // The next game binds again and starts at the module's position.
    sound_pcm_game_start();
    EXPECT_EQ(vkpcm_state.position, positions.back());
    sound_pcm_game_stop();
}

TEST_F(PcmFixture, BadRequestsAreRefused)
{
    fresh_sound();
    sound_pcm_game_start();
    // left is the IOP address of the left ring; each refused case reaches outside [left, left +
    // pcm_ring_bytes) or has a size of zero or less.
    const uint32_t left = vkpcm_state.iop_left;
    static int16_t block[2048];
    struct Case { uint32_t destination; int32_t size; };
    const Case refused[] = {
        {left - 2, 4},                                  // before the ring
        {left + pcm_ring_bytes - 2, 4},                 // across its end
        {left, static_cast<int32_t>(pcm_ring_bytes) + 2},
        {left, 0},
        {left, -2},
        {0x7FFFFFF0, 32},
        {0, 2},
    };
    for (const auto& c : refused) {
        const sif_dma_transfer t{block, c.destination, c.size, 0};
        EXPECT_EQ(SifSetDma(&t, 1), 0u) << std::hex << c.destination << " " << c.size;
    }
    // The ring's last four bytes are accepted, yet one bad entry in a list of two makes the whole
    // call return 0.
    const sif_dma_transfer good{block, left + pcm_ring_bytes - 4, 4, 0};
    EXPECT_NE(SifSetDma(&good, 1), 0u);
    const sif_dma_transfer mixed[2] = {good, {block, 0x7FFFFFF0, 2, 0}};
    EXPECT_EQ(SifSetDma(mixed, 2), 0u);

    // A block larger than the module takes, or none at all: position unchanged.
    const uint32_t position = vkpcm_state.position;
    trace.clear();
    // 961 is one more than the 960 samples of a 50 Hz frame; the server counts each of these two
    // as refused.
    vkpcm_enqueue(block, block, 961, 1);
    vkpcm_enqueue(block, block, 0, 1);
    EXPECT_EQ(vkpcm_state.position, position);
    EXPECT_EQ(pcm_server_state.refused, 2u);

    // Calls whose sizes the module's buffer cannot hold never reach it.
    uint32_t big[128] = {};
    // 128 words are 512 bytes each way; this and the unbound client both fail with a negative
    // result.
    EXPECT_LT(SifCallRpc(&vkpcm_state.client, 6, 0, big, sizeof big, big, sizeof big, nullptr, nullptr), 0);
    sif_rpc_client unbound;
    EXPECT_LT(SifCallRpc(&unbound, 3, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(trace.size(), 2u);
    sound_pcm_game_stop();
}

TEST_F(PcmFixture, SoundOffRendersAndSendsNothing)
{
    fresh_sound();
    frontend_options.sound_on = 0;
    sound_pcm_game_start();
    psg_write(0x90);
    psg_write(0x8A);
    psg_write(0x08);
    ym(0x2B, 0x80);
    ym(0x2A, 0xFF);
    sound_frame_begin();
    for (uint32_t line = 0; line < 262; ++line) {
        sched_state.line = line;
        sound_line();
    }
    sound_frame_end();
    for (uint32_t i = 0; i < 400; ++i)
        ASSERT_EQ(sound_state.mix_buffers[0][i] | sound_state.mix_buffers[1][i], 0) << i;
    EXPECT_EQ(psg_state.psg_counters[0], 0u);  // nothing rendered
    sound_pcm_game_stop();
    // The trace matches the sound-off case of CallsOfAGame: no transfer call appears.
    EXPECT_EQ(trace, (std::vector<pcm_server_call>{{2, 0}, {5, 16383}, {5, 0}, {8, 0}}));
}

TEST_F(PcmFixture, LiveOutputKeepsItsQueueShort)
{
    // The dummy SDL driver lets a device open without audio hardware; if opening still fails the
    // test is skipped.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pcm_output_set_live();
    fresh_sound();
    sound_pcm_game_start();
    if (!pcm_output_live_open())
        GTEST_SKIP() << "no audio device";
    psg_write(0x90);
    psg_write(0x8A);
    psg_write(0x08);
    uint32_t most = 0;
    for (int f = 0; f < 120; ++f) {  // far faster than real time
        run_frames(1);
        most = std::max(most, pcm_output_queued_frames());
    }
    // Frames come without waiting, so the bound on queued frames must come from the output itself.
    EXPECT_LE(most, pcm_output_max_queued_frames);
    EXPECT_GT(most, 0u) << "nothing reached the audio device";
    sound_pcm_game_stop();
    EXPECT_EQ(pcm_output_queued_frames(), 0u);
}

// The headless output as another program reads it.
TEST_F(PcmFixture, HeadlessWavMeasuredBySox)
{
    if (std::system("sox --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    fresh_sound();
    sound_pcm_game_start();
    psg_write(0x8E);  // tone 0: period 254, 440.4 Hz
    psg_write(0x0F);
    psg_write(0x90);
    run_frames(30);
    sound_pcm_game_stop();

    // remix 1 keeps the left channel; stat reports on stderr, hence 2>&1, and -freq adds lines of
    // frequency and power.
    const std::string command = "sox " + wav + " -n remix 1 stat -freq 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    double length = 0, maximum = 0, peak_hz = 0, peak_power = -1;
    while (std::fgets(line, sizeof line, p) != nullptr) {
        double f = 0, power = 0;
        // Length and maximum lines are taken first; any other line with two numbers is a spectrum
        // entry, and the strongest between 50 and 5000 Hz is kept.
        if (std::sscanf(line, "Length (seconds): %lf", &length) == 1 ||
            std::sscanf(line, "Maximum amplitude: %lf", &maximum) == 1)
            continue;
        if (std::sscanf(line, "%lf %lf", &f, &power) == 2 && f > 50 && f < 5000 && power > peak_power) {
            peak_power = power;
            peak_hz = f;
        }
    }
    pclose(p);
    // 30 frames x 800 samples / 48000 = 0.5 s; sox scales 32768 to 1.0, so 8191 reads about 0.25;
    // the pitch, 3579540 / (32 x 254) = 440.4 Hz, may miss by one 48000 / 4096 = 11.7 Hz step.
    EXPECT_NEAR(length, 30 * 800 / 48000.0, 1e-6);
    EXPECT_NEAR(maximum, 8191 / 32768.0, 1e-4);
    EXPECT_NEAR(peak_hz, 3579540.0 / (32 * 254), 48000.0 / 4096);
}
