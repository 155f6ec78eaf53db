// A game's start and stop and the recovery from an emulation error, against
// the calls that reach the console: the PCM output's and the MOD player's RPC
// calls, the SRAM file on the card, the console's output mode and the tunes.
#include "screens_support.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/cart.h"
#include "core/cart_fixture.h"
#include "core/snapshot.h"
#include "frontend/card.h"
#include "frontend/console.h"
#include "frontend/main_loop.h"
#include "frontend/music.h"
#include "platform/amigamod_server.h"
#include "platform/fileio.h"
#include "platform/iop_memory.h"
#include "platform/memcard.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"
#include "platform/trace.h"
#include "scratch_folder.h"
#include "sound/vkpcm.h"

using namespace screens_test;
namespace fs = std::filesystem;

namespace {

// The PCM output's functions as they reach its server.
constexpr int init = 2, play = 3, pause = 4, volume = 5, quit = 8;

// Fixture for game start and stop: each test gets its own scratch folder mounted as mc0, a present
// 8 MB card, running PCM and MOD RPC servers, tune index 0 and the console in NTSC mode.
class MainLoop : public ScreenTest {
protected:
    void SetUp() override
    {
        // The folder is mapped and the medium marked present before mcInit, so every card access
        // in these tests lands in the scratch folder.
        ASSERT_EQ(fio_set_device_root("mc0", card_.c_str()), 0);
        ASSERT_EQ(fio_set_medium("mc0", {true, 8192 * 1024, true}), 0);
        mcInit(0);
        start("");
        // IOP memory and SIF are reset before the servers start, so game_start's RPC calls find
        // both servers registered.
        iop_memory_reset();
        SifInitRpc(0);
        ASSERT_EQ(pcm_server_start(), 0);
        ASSERT_EQ(amigamod_server_start(), 0);
        // A known tune index and console mode let the tests check the next tune and the 60 Hz
        // refresh that comes back at stop.
        ui_tune_index = 0;
        console_pal = 0;
        console_set_ntsc_mode();
    }
    void TearDown() override
    {
        // Tracing is switched off before vkpcm_quit, so the quit call is not recorded.
        sif_trace_calls(nullptr);
        vkpcm_quit();
        amigamod_server_stop();
        // The cartridge and the game flags are cleared so the next test starts with no game, no
        // open SRAM file and no quick slot.
        game_.reset();
        game_running = 0;
        card_sram_open = 0;
        ui_quick_slot_valid = 0;
        ScreenTest::TearDown();
    }
    void load_game(bool sram)
    {
        std::vector<uint8_t> image = zevo_test::rom_image(0x1000);
        image[0x200] = 0x60; // a loop
        image[0x201] = 0xFE;
        // put_sram gives the header an SRAM range from 0x200001 to 0x203FFF, so the game opens an
        // SRAM file on the card.
        if (sram)
            zevo_test::put_sram(image, 0x200001, 0x203FFF);
        game_.emplace(image);
    }
    // The PCM functions called while `body` runs.
    template <typename F> std::vector<int> pcm_calls(F&& body)
    {
        // Records every SIF RPC call made by `body` and keeps, in call order, only the function
        // numbers sent to the PCM server.
        std::vector<sif_rpc_call> calls;
        sif_trace_calls(&calls);
        body();
        sif_trace_calls(nullptr);
        std::vector<int> functions;
        for (const sif_rpc_call& c : calls)
            if (c.server_id == vkpcm_server_id)
                functions.push_back(c.function);
        return functions;
    }

    const zevo_test::scratch_folder scratch_;
    const fs::path card_ = scratch_.path();
    std::optional<zevo_test::started_image> game_;
};

// Sound off drops play and pause but keeps init, volume and quit. 50 Hz comes only with MultiMode
// TV and a PAL game together; a PAL game alone stays at 60.
TEST_F(MainLoop, GameStartAndStop)
{
    struct Case {
        uint32_t sound, sram, multimode, game_pal;
        std::vector<int> start_calls, stop_calls;
        uint32_t refresh_in_game;
    };
    const Case cases[] = {
        {1, 0, 0, 0, {init, volume, play}, {pause, volume, quit}, 60},
        {0, 0, 0, 0, {init, volume}, {volume, quit}, 60},
        {1, 1, 0, 0, {init, volume, play}, {pause, volume, quit}, 60},
        {1, 0, 1, 1, {init, volume, play}, {pause, volume, quit}, 50}, // MultiMode TV: a PAL game in PAL
        {1, 0, 0, 1, {init, volume, play}, {pause, volume, quit}, 60},
    };
    for (const Case& c : cases) {
        const std::string what = "sound " + std::to_string(c.sound) + " sram " + std::to_string(c.sram) +
                                 " multimode " + std::to_string(c.multimode) + " pal " + std::to_string(c.game_pal);
        frontend_options.sound_on = c.sound;
        frontend_options.multimode_tv = c.multimode;
        machine_pal = c.game_pal;
        // Removing the folder makes the closing file check depend on this case alone.
        fs::remove_all(card_ / "zevo");
        load_game(c.sram);
        console_apply_game_video_mode();
        const uint32_t tune = ui_tune_index;
        EXPECT_EQ(pcm_calls([] { game_start(); }), c.start_calls) << what;
        EXPECT_EQ(game_running, 1u) << what;
        // For example, with the count at 4 and the index at 3, the start must set it to 0.
        EXPECT_EQ(ui_tune_index, (tune + 1) % ui_tune_count) << what << ": the tune index moves on at the start";
        EXPECT_EQ(card_sram_open, c.sram) << what << ": the SRAM file is opened only for a cartridge with SRAM";
        EXPECT_EQ(console_video_mode.refresh, c.refresh_in_game) << what;
        // Setting the quick slot and clearing game_running, as the loop does when a game is left,
        // lets the checks show that game_stop clears the slot.
        ui_quick_slot_valid = 1;
        game_running = 0;
        EXPECT_EQ(pcm_calls([] { game_stop(); }), c.stop_calls) << what;
        EXPECT_EQ(card_sram_open, 0u) << what;
        EXPECT_EQ(ui_quick_slot_valid, 0u) << what;
        EXPECT_EQ(console_video_mode.refresh, 60u) << what << ": the console's own mode comes back";
        // The SRAM file is named after the cartridge checksum with the .zvr extension.
        EXPECT_EQ(fs::exists(card_ / "zevo" / (std::to_string(cart_info.checksum) + ".zvr")), c.sram != 0) << what;
        machine_pal = 0;
    }
}

TEST_F(MainLoop, SramIsWrittenBackAtGameStop)
{
    load_game(true);
    game_start();
    // Writing to the odd address 0x200001 must land at file offset SRAM_FILE_HEADER_SIZE + 1,
    // right after the header.
    zevo_test::write68k(1, 0x200001, 0x5A);
    game_running = 0;
    game_stop();
    const fs::path file = card_ / "zevo" / (std::to_string(cart_info.checksum) + ".zvr");
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), SRAM_FILE_HEADER_SIZE);
    EXPECT_EQ(bytes[SRAM_FILE_HEADER_SIZE + 1], 0x5A) << "the odd byte of the first word";
}

TEST_F(MainLoop, FirstTuneAfterPowerOnIsTuneOneAndTheNextGameMovesOn)
{
    // The main menu's opening fade ends the run.
    ee_host.end_after_vblanks = blanks() + 5;
    EXPECT_TRUE(run([] { ui_main_loop(); }));
    EXPECT_EQ(ui_tune_index, 1u);
    EXPECT_EQ(ui_recovery_point_set, 1u);
    load_game(false);
    game_start();
    game_running = 0;
    game_stop();
    EXPECT_EQ(ui_tune_index, 2u);
    // Cleared so later tests do not start with a recovery point already set.
    ui_recovery_point_set = 0;
}

TEST_F(MainLoop, AnEmulationErrorForgetsTheGame)
{
    // A game with SRAM and a quick save runs; then the emulation fails (here
    // at the loop's first call to the console, as a cartridge's undefined
    // instruction would).  The box waits for START; the main menu then ends
    // the run.
    drive_pad("20:START");
    load_game(true);
    game_start();
    ui_quick_slot_valid = 1;
    // Two queued frames show that the recovery empties the frame ring.
    frame_ring.queued = 2;
    ee_host.end_after_vblanks = blanks() + 60;
    bool failed = false;
    uint32_t tune_at_error = 0;
    // The `failed` flag raises the error only on the first SifCallRpc, so RPC calls made during
    // recovery go through normally. The tune index is recorded at that moment.
    platform_set_trace_hook([&](const platform_call& call) {
        if (call.name == "SifCallRpc" && !failed) {
            failed = true;
            tune_at_error = ui_tune_index;
            ui_emulation_error("%s", "Illegal instruction");
        }
    });
    EXPECT_TRUE(run([] { ui_main_loop(); }));
    // The hook is removed so later calls are not traced.
    platform_set_trace_hook({});
    EXPECT_EQ(ee_host.last_box, "Illegal instruction");
    EXPECT_EQ(card_sram_open, 0u) << "no SRAM flag points at the next cartridge";
    EXPECT_EQ(ui_quick_slot_valid, 0u) << "the next game cannot load this game's machine";
    EXPECT_EQ(game_running, 0u);
    EXPECT_EQ(frame_ring.queued, 0);
    EXPECT_EQ(ui_tune_index, tune_at_error + 1) << "the next tune after the error";
    ui_recovery_point_set = 0;
}

// The header names are stored in upper case but printed with only the first letter capitalised.
// The region line reads USA while "Region 2" prints the raw "UE". The checksum is printed as 0x
// followed by upper-case hex.
TEST_F(MainLoop, RomInfoPrint)
{
    std::vector<uint8_t> image = zevo_test::rom_image(0x1000);
    zevo_test::put_text(image, 0x120, "DOMESTIC");
    zevo_test::put_text(image, 0x150, "OVERSEAS");
    zevo_test::put_text(image, 0x1F0, "UE");
    zevo_test::put_sram(image, 0x200001, 0x203FFF);
    game_.emplace(image);
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "0x%X", cart_info.checksum);
    ::testing::internal::CaptureStdout();
    game_print_rom_info();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("\n\nNames:\t\t\"Domestic\" / \"Overseas\"\nChecksum:\t") + checksum +
                  "\nRegion:\t\tUSA\nRegion 2:\tUE\nSRAM Active:\t" + std::to_string(cart_sram.mapped) + "\n\n");
}

} // namespace
