// The menu music end to end: the tunes of the datafile through the MOD player
// client and the IOP heap to the MOD player module (loaded from the datafile,
// decoding with libxmp) and the sound output's WAV file.
#include <xmp.h>

#include <cmath>
#include <cstring>

#include "frontend/amigamod.h"
#include "frontend/music.h"
#include "platform/amigamod_server.h"
#include "platform/ee_kernel.h"
#include "platform/iop_fixture.h"
#include "platform/iop_memory.h"
#include "platform/pcm_output.h"
#include "platform/sif.h"
#include "sound_test_util.h"
#include "timed_device.h"

using namespace sound_test;

namespace {

constexpr uint64_t ns_per_second = 1'000'000'000;

double rms(const std::vector<int16_t>& s, size_t first = 0, size_t last = SIZE_MAX)
{
    last = std::min(last, s.size());
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += double(s[i]) * s[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

// libxmp's own rendering of a module image: frames of 48 kHz stereo.
std::vector<int16_t> libxmp_render(const std::vector<uint8_t>& image, size_t frames)
{
    std::vector<int16_t> out(2 * frames);
    xmp_context c = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(c, image.data(), static_cast<long>(image.size())), 0);
    EXPECT_EQ(xmp_start_player(c, 48000, 0), 0);
    EXPECT_EQ(xmp_play_buffer(c, out.data(), static_cast<int>(out.size() * 2), 0), 0);
    xmp_end_player(c);
    xmp_release_module(c);
    xmp_free_context(c);
    return out;
}

// The program's IOP as the console set-up leaves it for the music: the
// datafile driver on the build's datafile and the MOD player loaded from it.
class Music : public IopFixture {
protected:
    void SetUp() override
    {
        IopFixture::SetUp();
        ee_kernel_reset();
        SifInitRpc(0);
        wav_ = (dir_ / "out.wav").string();
        pcm_output_set_wav_path(wav_);
        ASSERT_GT(load_vkdata("cdrom0:\\ZEVO.DAT;1"), 0) << iop_console_text();
        ASSERT_GT(SifLoadModule("vkdata:amigamod.irx", 0, nullptr), 0);
        amigamod_state = {};
        ui_tune_index = 0;
    }
    void TearDown() override
    {
        pcm_output_set_wav_path("");
        IopFixture::TearDown();
    }

    std::vector<int16_t> heard()
    {
        std::vector<int16_t> s;
        if (std::filesystem::exists(wav_)) {
            EXPECT_TRUE(read_wav(wav_, s));
        }
        return s;
    }

    std::string wav_;
};

TEST_F(Music, TheTuneIsHeardAsLibxmpPlaysIt)
{
    ui_stop_music();  // as the main loop does first: the first tune heard is tune 1
    ui_start_music();
    ee_advance_time(4 * ns_per_second);
    ui_stop_music();
    ee_advance_time(ns_per_second / 2);  // nothing more after the stop

    const std::vector<int16_t> ours = heard();
    ASSERT_EQ(ours.size(), 2u * 4 * 48000) << "four seconds of 48 kHz stereo";
    const std::vector<int16_t> reference = libxmp_render(read_entry("vkdata:guardian-dragon.mod"), 4 * 48000);
    const double loudness = rms(reference);
    ASSERT_GT(loudness, 500) << "the reference itself is not silent";
    EXPECT_NEAR(rms(ours), loudness, 0.01 * loudness);
    for (size_t w = 0; w < 8; ++w) {  // half-second windows: the same tune at the same time
        const size_t a = w * 48000, b = a + 48000;
        EXPECT_NEAR(rms(ours, a, b), rms(reference, a, b), 0.03 * rms(reference, a, b) + 1) << "window " << w;
    }
}

TEST_F(Music, TheLiveQueuePlaysTheMenuTuneWithoutAGap)
{
    // The same 20 s of menu music, written headless and played through the
    // live queue on a device that plays in console time.
    ui_stop_music();
    ui_start_music();
    ee_advance_time(20 * ns_per_second);
    ui_stop_music();
    const std::vector<int16_t> written = heard();
    ASSERT_EQ(written.size(), 2u * 20 * 48000);

    ee_kernel_reset();
    pcm_output_set_device(&timed_device_ops);
    pcm_output_set_live();
    amigamod_state = {};
    ui_tune_index = 0;
    ui_stop_music();
    ui_start_music();
    ASSERT_TRUE(pcm_output_live_open());
    ee_advance_time(20 * ns_per_second);
    timed_device_play();
    const uint64_t dropped = pcm_output_dropped_frames();
    const std::vector<uint64_t> gaps = timed_device.gaps;
    const std::vector<int16_t> played = timed_device.played;
    ui_stop_music();
    pcm_output_set_device(nullptr);

    EXPECT_EQ(dropped, 0u);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " gaps, the first at " << gaps.front() << " ns";
    // The device plays the tune sample for sample as it was written.
    ASSERT_GT(played.size(), 2u * 19 * 48000);
    const auto differ = std::mismatch(played.begin(), played.end(), written.begin());
    EXPECT_EQ(differ.first, played.end()) << "from sample " << (differ.first - played.begin());
}

TEST_F(Music, RequestsThatDoNotFitArePlayedNever)
{
    sif_rpc_client client;
    ASSERT_EQ(SifBindRpc(&client, amigamod_server_id, 0), 0);
    alignas(64) static uint32_t b[80];
    auto call = [&](int function, uint32_t word, int send) {
        b[0] = word;
        EXPECT_EQ(SifCallRpc(&client, function, 0, b, send, b, 64, nullptr, nullptr), 0);
        return static_cast<int32_t>(b[0]);
    };
    const uint32_t foreign = iop_alloc(4096);
    std::memset(iop_block_pointer(foreign, 4096), 0x5A, 4096);
    struct Case { const char* name; int function; uint32_t word; int send; };
    const Case cases[] = {
        {"no address", 0x20, foreign, 0},
        {"outside every block", 0x20, 0x00300000, 4},
        {"past the block's end", 0x20, foreign + 4096, 4},
        {"a foreign image", 0x20, foreign, 4},
        {"0x80 with no tune", 0x80, 1, 4},
        {"no such function", 0x123, 0, 4},
    };
    for (const auto& c : cases)
        EXPECT_LT(call(c.function, c.word, c.send), 0) << c.name;
    EXPECT_LT(SifCallRpc(&client, 0x900, 0, b, 300, b, 0, nullptr, nullptr), 0) << "past the buffer";
    ee_advance_time(ns_per_second / 2);
    EXPECT_TRUE(heard().empty());

    // A tune that fits plays; the status tells; volume 0 is silence.
    ui_start_music();
    call(0x110, 0, 4);
    call(0x210, 0, 4);
    EXPECT_EQ(std::vector<uint32_t>(b + 1, b + 3), (std::vector<uint32_t>{1, 0}));
    ee_advance_time(ns_per_second / 2);
    const std::vector<int16_t> silent = heard();
    EXPECT_EQ(silent.size(), 2u * 24000);
    EXPECT_EQ(rms(silent), 0.0);
    // Paused by 0x80 with 0: nothing more is heard.
    EXPECT_EQ(amigamod_request_80(0), 0);
    ee_advance_time(ns_per_second / 2);
    EXPECT_EQ(heard().size(), 2u * 24000);
}

TEST_F(Music, ReturningToTheMenusNeverUsesUpIopMemory)
{
    const uint32_t modules = iop_memory_used();
    uint64_t moved = 0;
    for (int i = 0; i < 60; ++i) {  // every tune several times: far more than the IOP's 2 MB
        ui_stop_music();
        const uint32_t size = static_cast<uint32_t>(read_entry(ui_tune_names[ui_tune_index]).size());
        ui_start_music();
        uint32_t status[4] = {};
        ASSERT_EQ(amigamod_get_status(status), 0);
        ASSERT_EQ(status[0], 1u) << "round " << i;
        ASSERT_EQ(iop_memory_used(), modules + ((size + 15) / 16 * 16 + 63) / 64 * 64) << "round " << i;
        moved += size;
    }
    EXPECT_GT(moved, 2u * iop_memory_size);
    EXPECT_EQ(amigamod_server_state.refused, 0u);
}

}  // namespace
