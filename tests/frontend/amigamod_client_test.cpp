// The MOD player client and the menu music against a scripted player.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "frontend/amigamod.h"
#include "frontend/music.h"
#include "platform/fileio.h"
#include "platform/iop_heap.h"
#include "scratch_folder.h"
#include "scripted_server.h"

namespace fs = std::filesystem;

namespace {

// The server id the client binds to. Every expected call below names it.
constexpr uint32_t player = 0x0BADCA11;

class AmigamodClient : public ScriptedServer {
protected:
    void SetUp() override
    {
        ScriptedServer::SetUp();
        // Each test starts with an uninitialised client and tune index 0.
        amigamod_state = {};
        ui_tune_index = 0;
        // The scripted player answers 0x20 with 7, 0x80 with twice its
        // argument and the status with the words 11-14.
        serve_as(player, [](int function, uint8_t* b, int) {
            uint32_t w0 = 0;
            // Word 0 of the request, read before the reply overwrites it.
            std::memcpy(&w0, b, 4);
            if (function == 0x20)
                put_word(b, 0, 7);
            if (function == 0x80)
                put_word(b, 0, 2 * w0);
            if (function == 0x210)
                for (uint32_t i = 1; i <= 4; ++i)
                    put_word(b, i, 10 + i);
        });
        // Names such as "vkdata:trainer2.mod" then read files that make_tune writes into the
        // scratch folder.
        ASSERT_EQ(fio_set_device_root("vkdata", tunes_.c_str()), 0);
    }
    void TearDown() override
    {
        fio_remove_device("vkdata");
        ScriptedServer::TearDown();
    }

    // A tune entry of size bytes, byte i = i * 7.
    std::vector<uint8_t> make_tune(const char* entry, size_t size)
    {
        // Byte i is i × 7 modulo 256, so neighbouring bytes differ and misplaced data shows up in
        // the comparisons.
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 7);
        std::ofstream(tunes_ / entry, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                              static_cast<std::streamsize>(size));
        return data;
    }

    // Declared before tunes_, so the folder exists before tunes_ is initialised from its path.
    const zevo_test::scratch_folder scratch_;
    const fs::path tunes_ = scratch_.path();
};

TEST_F(AmigamodClient, NothingIsSentBeforeInit)
{
    uint32_t words[4] = {};
    const uint8_t data[252] = {};
    const uint8_t tune[16] = {};
    struct Case { const char* name; std::function<int()> op; int result; };
    // Before init, request_900 is the only operation that returns 0 rather than -1, and none of
    // them sends a call.
    const Case cases[] = {
        {"play", [&] { return amigamod_play(tune, 16); }, -1},
        {"0x80", [] { return amigamod_request_80(1); }, -1},
        {"0x90", [] { return amigamod_request_90(); }, -1},
        {"volume", [] { return amigamod_set_volume(100); }, -1},
        {"status", [&] { return amigamod_get_status(words); }, -1},
        {"quit", [] { return amigamod_quit(); }, -1},
        {"0x900", [&] { return amigamod_request_900(data); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.op(), c.result) << c.name;
    // After a quit the client is not initialised again.
    ASSERT_EQ(amigamod_init(1), 0);
    ASSERT_EQ(amigamod_quit(), 0);
    // Only calls made after the quit are checked.
    calls.clear();
    for (const auto& c : cases)
        EXPECT_EQ(c.op(), c.result) << c.name << " after quit";
    EXPECT_TRUE(calls.empty());
    // Init followed by quit leaves no IOP memory in use.
    EXPECT_EQ(iop_memory_used(), 0u);
}

TEST_F(AmigamodClient, InitGreetsOnceAndASecondInitSendsNothing)
{
    ASSERT_EQ(amigamod_init(0), 0);
    // A greeting is one 0x10 call whose 16 bytes are the text below padded with two zeros.
    ASSERT_EQ(calls, (std::vector<sif_rpc_call>{{player, 0x10, 0, 16, 64}}));
    EXPECT_EQ(requests[0].bytes, std::vector<uint8_t>({'a', 'm', 'i', 'g', 'a', 'M', 'o', 'd', 'I', 'n', 'i', 't', ' ',
                                                       '!', 0, 0}));
    // A second init, with either argument, returns -1 and sends nothing more.
    EXPECT_EQ(amigamod_init(0), -1);
    EXPECT_EQ(amigamod_init(1), -1);
    EXPECT_EQ(calls.size(), 1u);

    // Quiet: bound, nothing sent.  No player: -1, not initialised.
    amigamod_state = {};
    calls.clear();
    // With argument 1 the client binds but sends no greeting.
    EXPECT_EQ(amigamod_init(1), 0);
    EXPECT_TRUE(calls.empty());
    amigamod_state = {};
    sif_remove_server(player);
    // With no server registered, init fails and the client stays uninitialised.
    EXPECT_EQ(amigamod_init(0), -1);
    EXPECT_EQ(amigamod_state.initialised, 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AmigamodClient, EveryRequestHasItsShape)
{
    ASSERT_EQ(amigamod_init(1), 0);
    uint32_t words[4] = {};
    uint8_t data[252];
    for (int i = 0; i < 252; ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        const char* name;
        std::function<int()> op;
        sif_rpc_call call;
        uint32_t word0;  // sent
        int result;
    };
    const Case cases[] = {
        {"0x80", [] { return amigamod_request_80(21); }, {player, 0x80, 0, 4, 16}, 21, 42},
        {"0x90", [] { return amigamod_request_90(); }, {player, 0x90, 1, 4, 0}, 0, 0},
        {"volume", [] { return amigamod_set_volume(16383); }, {player, 0x110, 0, 4, 0}, 16383, 0},
        {"volume masked", [] { return amigamod_set_volume(0x1FFFF); }, {player, 0x110, 0, 4, 0}, 0x3FFF, 0},
        {"volume 0", [] { return amigamod_set_volume(0); }, {player, 0x110, 0, 4, 0}, 0, 0},
        {"status", [&] { return amigamod_get_status(words); }, {player, 0x210, 0, 4, 64}, 0, 0},
        {"0x900", [&] { return amigamod_request_900(data); }, {player, 0x900, 1, 252, 0}, 0x04030201, 0},
        {"quit", [] { return amigamod_quit(); }, {player, 0x810, 1, 4, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        calls.clear();
        requests.clear();
        // A case that does not write word 0 then sends 0, not the previous case's value.
        amigamod_rpc_buffer[0] = 0;
        EXPECT_EQ(c.op(), c.result) << c.name;
        // Exactly one call per operation, with the expected function and sizes.
        ASSERT_EQ(calls, std::vector<sif_rpc_call>{c.call}) << c.name;
        // The 0x80 case sends 21 and gets 42 back, because the scripted player doubles it. Volume
        // 0x1FFFF goes out as 0x3FFF, its low 14 bits. For 0x900 the first four data bytes 1, 2,
        // 3, 4 read as 0x04030201.
        EXPECT_EQ(requests[0].word(0), c.word0) << c.name;
        if (c.call.function == 0x900) {
            EXPECT_EQ(requests[0].bytes, std::vector<uint8_t>(data, data + 252));
        }
    }
    // The status call copied reply words 1 to 4, which the script set to 11 to 14.
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), (std::vector<uint32_t>{11, 12, 13, 14}));
    // Quit is the last case, and it leaves the client uninitialised.
    EXPECT_EQ(amigamod_state.initialised, 0u);
}

TEST_F(AmigamodClient, PlayPlacesTheTuneInIopMemoryAndFreesTheLastOne)
{
    ASSERT_EQ(amigamod_init(1), 0);
    std::vector<uint8_t> tune(4096);
    for (size_t i = 0; i < tune.size(); ++i)
        tune[i] = static_cast<uint8_t>(i ^ 0x5A);
    // Three rounds: each play allocates a new block and frees the previous one, so usage stays at
    // one tune's 4096 bytes.
    for (int round = 0; round < 3; ++round) {
        calls.clear();
        requests.clear();
        // The returned 7 is the scripted player's answer to 0x20.
        ASSERT_EQ(amigamod_play(tune.data(), 4096), 7);  // the player's reply word
        ASSERT_EQ(calls, (std::vector<sif_rpc_call>{{player, 0x20, 0, 4, 64}}));
        // The play request carries the IOP address of the copied tune.
        const uint32_t address = requests[0].word(0);
        EXPECT_EQ(address, amigamod_state.iop_tune);
        const uint8_t* placed = iop_block_pointer(address, 4096);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(placed, placed + 4096), tune);
        EXPECT_EQ(iop_memory_used(), 4096u) << "the previous tune's block is given back";
    }
    // No room in IOP memory: -1, no transfer and no play request.
    calls.clear();
    // Asks for more than all IOP memory, so the block cannot be allocated.
    EXPECT_EQ(amigamod_play(tune.data(), static_cast<int>(iop_memory_size) + 64), -1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(amigamod_state.iop_tune, 0u);
    // The earlier tune's block has also been given back, since usage drops from 4096 to 0.
    EXPECT_EQ(iop_memory_used(), 0u);
}

TEST_F(AmigamodClient, StartMusicRoundsTheTuneAndSendsTheSequence)
{
    const std::vector<uint8_t> data = make_tune("guardian-dragon.mod", 1001);
    // Index 1 is guardian-dragon.mod.
    ui_tune_index = 1;
    ui_start_music();
    // Starting sends a greeting, then 0x90, the play request, 0x80 with 1, and the volume 16383.
    const std::vector<sif_rpc_call> expected = {
        {player, 0x10, 0, 16, 64}, {player, 0x90, 1, 4, 0}, {player, 0x20, 0, 4, 64},
        {player, 0x80, 0, 4, 16},  {player, 0x110, 0, 4, 0},
    };
    ASSERT_EQ(calls, expected);
    EXPECT_EQ(requests[3].word(0), 1u);
    EXPECT_EQ(requests[4].word(0), 16383u);
    const uint32_t address = requests[2].word(0);
    // The size is rounded up to a multiple of 16: 1001 becomes 1008, and the 7 extra bytes are
    // zero.
    EXPECT_EQ(iop_block_span(address), 1008u) << "1001 bytes go over as 1008";
    const uint8_t* placed = iop_block_pointer(address, 1008);
    EXPECT_EQ(std::vector<uint8_t>(placed, placed + 1001), data);
    EXPECT_EQ(std::vector<uint8_t>(placed + 1001, placed + 1008), std::vector<uint8_t>(7, 0));

    calls.clear();
    ui_stop_music();
    // Stopping sets the volume and quits, then moves the index from 1 to 2.
    EXPECT_EQ(calls, (std::vector<sif_rpc_call>{{player, 0x110, 0, 4, 0}, {player, 0x810, 1, 4, 0}}));
    EXPECT_EQ(ui_tune_index, 2u);
}

TEST_F(AmigamodClient, TheFirstTuneHeardIsTuneOneAndTheIndexWraps)
{
    for (const char* name : ui_tune_names)
        make_tune(std::string(name).substr(7).c_str(), 64 + std::strlen(name));
    // The main loop stops the music before its first start: nothing is sent.
    ui_stop_music();
    EXPECT_TRUE(calls.empty());
    std::vector<uint32_t> sizes;
    for (int i = 0; i < 10; ++i) {
        ui_start_music();
        sizes.push_back(iop_block_span(amigamod_state.iop_tune));
        ui_stop_music();
    }
    // Each tune is known by its size: 64 + the length of its name, rounded up to 16.
    std::vector<uint32_t> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(static_cast<uint32_t>((64 + std::strlen(ui_tune_names[(1 + i) % 9]) + 15) & ~size_t{15}));
    EXPECT_EQ(sizes, expected);
    EXPECT_STREQ(ui_tune_names[1], "vkdata:guardian-dragon.mod");
    EXPECT_STREQ(ui_tune_names[8], "vkdata:trainer2.mod");
    EXPECT_EQ(ui_tune_index, 2u);
}

// A tune entry that cannot be opened or sized leaves the menus silent: no
// request, no allocation, no error box (a fatal one would end this test).
TEST_F(AmigamodClient, AnUnreadableTuneLeavesTheMenusSilent)
{
    make_tune("demotune.mod", 0);
    fs::create_directory(tunes_ / "demons.mod");  // opens fail
    // Index 0 is the zero-byte demotune.mod and index 1 has no file. None of the three reaches the
    // player.
    for (uint32_t index : {0u, 1u, 2u}) {  // empty, missing, a folder
        ui_tune_index = index;
        ui_start_music();
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(iop_memory_used(), 0u);
    EXPECT_EQ(amigamod_state.initialised, 0u);
}

}  // namespace
