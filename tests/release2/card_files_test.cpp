// The second release's versioned files: the options file as byte tables
// (read, written, a first-release file deleted, stray bytes held to their
// ranges, the screen offsets applied at once), saved states of version 10
// carrying the region code with the machine, a first-release state refused
// while the game goes on, and the snapshot's layout against the first
// release's stored record.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "core/cpu68k.h"
#include "frontend/video.h"
#include "platform/gs.h"
#include "platform/gs_regs.h"
#include "release2/card_files.h"
#include "release2/release2.h"
#include "sound/sound.h"
#include "tests/card/state_fixture.h"
#include "z80/cpuz80.h"
#include "z80/z80.h"

using namespace card_test;

namespace {

using rc2 = snapshot_layout_release2;

uint32_t le32(const bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// The option words the file holds, in its byte order.
struct option_words {
    uint32_t region, automatic, default_region, renderer, sound, multimode, counter;
    uint32_t pal_x, pal_y, ntsc_x, ntsc_y;
    bool operator==(const option_words&) const = default;
};

option_words current_options()
{
    const frontend_options_t& o = frontend_options;
    const console_screen_offsets_t& s = console_screen_offsets;
    return {region_code, o.region_auto, region_default, o.renderer,  o.sound_on, o.multimode_tv,
            o.frame_counter, s.pal_x,   s.pal_y,        s.ntsc_x,    s.ntsc_y};
}

void set_options(const option_words& w)
{
    region_code = w.region;
    region_default = w.default_region;
    frontend_options.region_auto = w.automatic;
    frontend_options.renderer = w.renderer;
    frontend_options.sound_on = w.sound;
    frontend_options.multimode_tv = w.multimode;
    frontend_options.frame_counter = w.counter;
    console_screen_offsets = {w.pal_x, w.pal_y, w.ntsc_x, w.ntsc_y};
}

std::ostream& operator<<(std::ostream& os, const option_words& w)
{
    return os << w.region << ' ' << w.automatic << ' ' << w.default_region << ' ' << w.renderer << w.sound
              << w.multimode << w.counter << ' ' << w.pal_x << ',' << w.pal_y << ' ' << w.ntsc_x << ',' << w.ntsc_y;
}

// The built-in options of a console of the region letter given.
option_words built_in(char region_letter) { return {0, 1, region_letter == 'E' ? 3u : 2u, 0, 1, 0, 1, 80, 40, 80, 26}; }

// Where the GS shows the picture: DISPLAY1's x (in 320-pixel-mode pixels) and y.
std::pair<uint32_t, uint32_t> display_position()
{
    const uint64_t display = gs_priv_read64(gs::DISPLAY1);
    return {static_cast<uint32_t>(display & 0xFFF) / 8, static_cast<uint32_t>((display >> 12) & 0x7FF)};
}

class Release2Files : public state_fixture {
public:
    void SetUp() override
    {
        state_fixture::SetUp();
        set_options(built_in('A'));
    }
    void TearDown() override
    {
        region_code = 0;
        region_default = 2;
        console_screen_offsets = {};
        state_fixture::TearDown();
    }

    // A console of the region letter given, with the built-in options.
    static void console_start(char region_letter)
    {
        console_screen_offsets = {};
        state_fixture::console_start(region_letter);
        set_options(built_in(region_letter));
    }

    bytes snapshot_bytes() const { return {machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE}; }

    // Starts the demo cartridge in the region given (the automatic choice
    // off); false when the test programs were not built.
    bool start_demo_in(uint32_t region)
    {
        frontend_options.region_auto = 0;
        region_code = region;
        return start_demo();
    }
};

#define START_DEMO_OR_SKIP(region)                                                                                     \
    if (!start_demo_in(region))                                                                                           \
    GTEST_SKIP() << "demo.bin was not built (no m68k-linux-gnu toolchain)"

// Region Europe with the automatic choice on, default region Europe, Cell
// renderer, sound off, MultiMode TV on, frame counter off, offsets 80, 40,
// 80, 26.
const bytes example_file = {0x00, 0x0A, 0x07, 0x03, 0x01, 0x00, 0x01, 0x00, 0x50, 0x28, 0x50, 0x1A, 0, 0, 0, 0};
const option_words example_words = {3, 1, 3, 1, 0, 1, 0, 80, 40, 80, 26};

TEST_F(Release2Files, OptionsFileBothWays)
{
    put_card_file("options.cfg", example_file);
    card_load_options();
    EXPECT_EQ(current_options(), example_words);
    EXPECT_TRUE(shown.empty());

    fs::remove(folder() / "options.cfg");
    card_save_options();
    EXPECT_EQ(card_file("options.cfg"), example_file);

    // Offsets moved on the Options screen are written and read back.
    const option_words moved = {2, 0, 0, 0, 1, 0, 1, 0, 255, 91, 7};
    set_options(moved);
    card_save_options();
    EXPECT_EQ(card_file("options.cfg"), (bytes{0, 10, 2, 0, 0, 1, 0, 1, 0, 255, 91, 7, 0, 0, 0, 0}));
    set_options(built_in('A'));
    card_load_options();
    EXPECT_EQ(current_options(), moved);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Release2Files, OptionsFilesReadDeletedOrRefused)
{
    const auto with = [](std::initializer_list<std::pair<int, uint8_t>> changes) {
        bytes b = example_file;
        for (const auto& [at, value] : changes)
            b[static_cast<size_t>(at)] = value;
        return b;
    };
    struct Case {
        const char* what;
        bytes file; // empty: none
        option_words after;
        bool kept;
        messages said;
    } cases[] = {
        {"version 10", example_file, example_words, true, {}},
        {"version 11", with({{1, 11}}), example_words, true, {}},
        {"version 9 is deleted", with({{1, 9}}), built_in('A'), false, {}},
        {"a first-release file is deleted", {0, 0, 3, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, built_in('A'), false, {}},
        // Stray bytes are held to what the menus can set.
        {"region bits 1 and a wide flag", with({{2, 0xFD}}), {1, 1, 3, 1, 0, 1, 0, 80, 40, 80, 26}, true, {}},
        {"default region 1", with({{3, 1}}), {3, 1, 2, 1, 0, 1, 0, 80, 40, 80, 26}, true, {}},
        {"default region 200", with({{3, 200}, {4, 7}, {5, 9}}), {3, 1, 2, 1, 1, 1, 0, 80, 40, 80, 26}, true, {}},
        {"a short file", bytes(example_file.begin(), example_file.begin() + 10), built_in('A'), true,
         {"error: Failed to read configuration file!"}},
        {"no file", {}, built_in('A'), false, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder());
        if (!c.file.empty())
            put_card_file("options.cfg", c.file);
        set_options(built_in('A'));
        shown.clear();
        card_load_options();
        EXPECT_EQ(current_options(), c.after) << c.what;
        EXPECT_EQ(fs::exists(folder() / "options.cfg"), c.kept) << c.what;
        EXPECT_EQ(shown, c.said) << c.what;
    }
    // Without a card nothing is read and nothing said.
    put_card_file("options.cfg", example_file);
    set_card(0);
    set_options(built_in('A'));
    shown.clear();
    card_load_options();
    EXPECT_EQ(current_options(), built_in('A'));
    EXPECT_TRUE(shown.empty());
}

// The default region a file cannot name is the console's own, as at start-up.
TEST_F(Release2Files, StrayDefaultRegionOnAPalConsoleIsEurope)
{
    console_start('E');
    bytes file = example_file;
    file[3] = 4;
    put_card_file("options.cfg", file);
    region_default = 0;
    card_load_options();
    EXPECT_EQ(region_default, 3u);
}

// The offsets of the output mode in use move the picture as the file is read.
TEST_F(Release2Files, LoadedOffsetsMoveThePictureAtOnce)
{
    struct Case {
        char console;
        std::pair<uint32_t, uint32_t> shown_at;
    } cases[] = {{'E', {90, 45}}, {'A', {12, 34}}};
    for (const Case& c : cases) {
        console_start(c.console);
        bytes file = example_file;
        file[8] = 90;
        file[9] = 45;
        file[10] = 12;
        file[11] = 34;
        put_card_file("options.cfg", file);
        EXPECT_NE(display_position(), c.shown_at) << c.console;
        card_load_options();
        EXPECT_EQ(display_position(), c.shown_at) << c.console;
    }
}

TEST_F(Release2Files, StateCarriesTheRegionWithTheMachine)
{
    START_DEMO_OR_SKIP(3);
    run_frames(40, false);
    card_save_state();
    EXPECT_EQ(shown, (messages{"busy: Creating ZEVO save...", "busy: Compressing state...", "busy: Writing saved state..."}));
    const bytes saved = snapshot_bytes();
    const bytes file = card_file(state_name());
    ASSERT_GT(file.size(), 112u);
    EXPECT_EQ(file[1], 10);
    EXPECT_EQ(le32(file, 100), 140292u);
    EXPECT_EQ(saved[rc2::region_byte], 3);
    EXPECT_EQ(bytes(saved.begin() + rc2::size, saved.end()), bytes(SNAPSHOT_SIZE - rc2::size, 0));
    const std::vector<bytes> uninterrupted = run_frames(30);
    ASSERT_NE(uninterrupted.front(), uninterrupted.back()) << "the demo moves";

    // Elsewhere in another region (NTSC timing), then the state again.
    region_code = 0;
    machine_reset();
    run_frames(7, false);
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    ui_quick_slot_valid = 0;
    shown.clear();
    card_load_state();
    EXPECT_EQ(shown, messages{"busy: Loading saved state..."});
    EXPECT_EQ(region_code, 3u);
    EXPECT_EQ(vdp_timing.lines_per_frame, 312u) << "PAL timing with the region";
    EXPECT_EQ(ui_quick_slot_valid, 1u);
    EXPECT_EQ(snapshot_bytes(), saved) << "the quick slot holds the loaded state";
    const std::vector<bytes> replayed = run_frames(30);
    for (size_t i = 0; i < replayed.size(); ++i)
        EXPECT_TRUE(replayed[i] == uninterrupted[i]) << "frame " << i << " after the load";
}

// A state refused leaves the game, the quick slot and the card as they were,
// and the game goes on as if nothing had been asked.
TEST_F(Release2Files, RefusedStatesLeaveTheGameRunning)
{
    START_DEMO_OR_SKIP(2);
    run_frames(10, false);
    card_save_state();
    const bytes good = card_file(state_name());
    const bytes first_release = read_file(std::string(ZEVO_SOURCE_DIR) + "/tests/card/ref/demo_frame90.zvs");
    ASSERT_EQ(first_release.size() > 112 ? first_release[1] : 0, 8) << "the first release's stored state";
    struct Case {
        const char* what;
        bytes file;
        messages said;
    } cases[] = {
        {"a first-release state", first_release, {"busy: Loading saved state...", "wait: Incompatible saved state!"}},
        {"version 9", [&] { bytes b = good; b[1] = 9; return b; }(),
         {"busy: Loading saved state...", "wait: Incompatible saved state!"}},
        {"version 10 with the first release's length", [&] { bytes b = good; b[100] = 0x08; return b; }(),
         {"busy: Loading saved state...", "wait: Invalid saved state!"}},
        {"its stream cut short", bytes(good.begin(), good.end() - 64),
         {"busy: Loading saved state...", "wait: Invalid saved state!"}},
        {"larger than any state", [&] { bytes b = good; b.resize(140496, 0); return b; }(),
         {"wait: Invalid saved state!"}},
    };
    run_frames(5, false);
    snapshot_save();
    const bytes quick_slot = snapshot_bytes();
    for (const Case& c : cases) {
        // Two runs from the same moment: one asked to load the state.
        std::copy(quick_slot.begin(), quick_slot.end(), machine_snapshot.bytes);
        snapshot_load();
        const std::vector<bytes> untouched = run_frames(3);
        std::copy(quick_slot.begin(), quick_slot.end(), machine_snapshot.bytes);
        snapshot_load();
        put_card_file(state_name(), c.file);
        const card_files files = all_files();
        shown.clear();
        ui_quick_slot_valid = 0;
        card_load_state();
        EXPECT_EQ(shown, c.said) << c.what;
        EXPECT_EQ(snapshot_bytes(), quick_slot) << c.what;
        EXPECT_EQ(ui_quick_slot_valid, 0u) << c.what;
        EXPECT_EQ(region_code, 2u) << c.what;
        EXPECT_EQ(all_files(), files) << c.what << ": the file stays on the card";
        EXPECT_TRUE(run_frames(3) == untouched) << c.what << ": the game goes on unchanged";
    }
}

// The first release's stored record of the demo, moved field by field to
// this release's offsets (the PAL and overseas bytes become one region code,
// every later field moves up), loads into the same machine and saves back
// to the same bytes.
TEST_F(Release2Files, SnapshotLayoutAgainstTheFirstReleasesRecord)
{
    START_DEMO_OR_SKIP(0);
    const bytes packed = read_file(std::string(ZEVO_SOURCE_DIR) + "/tests/core/ref/snapshot_demo_frame90.zlib");
    ASSERT_FALSE(packed.empty());
    bytes first(SNAPSHOT_SIZE);
    uLongf size = SNAPSHOT_SIZE;
    ASSERT_EQ(uncompress(first.data(), &size, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(size, SNAPSHOT_SIZE);

    struct Span {
        const char* what;
        uint32_t first_at, at, size;
    } spans[] = {
        {"VRAM, CRAM, VSRAM, registers", 0x00000, 0x00000, 0x100E9},
        {"pending write, access code", 0x100EB, 0x100EA, 2},
        {"command words", 0x100EE, 0x100EC, 4},
        {"DMA count to the PSG", 0x100F4, 0x100F0, 0x22408 - 0x100F4},
    };
    bytes record(SNAPSHOT_SIZE, 0);
    for (const Span& s : spans)
        std::copy_n(first.begin() + s.first_at, s.size, record.begin() + s.at);
    const uint32_t region = first[0x100E9] | first[0x100EA] << 1;
    record[0x100E9] = static_cast<uint8_t>(region);

    run_frames(17, false);
    std::copy(record.begin(), record.end(), machine_snapshot.bytes);
    snapshot_load();
    EXPECT_EQ(region_code, region);
    EXPECT_EQ(cpu68k_regs.pc, le32(first, 0x200FC));
    EXPECT_EQ(cpu68k_regs.regs[15], le32(first, 0x200FC + 16 + 60));
    EXPECT_EQ(uint32_t(vdp_state.address), le32(first, 0x100F8) & 0xFFFF);
    EXPECT_EQ(vdp_state.dma_bytes_left, static_cast<int32_t>(le32(first, 0x100F4)));
    EXPECT_EQ(0, std::memcmp(cpu68k_work_ram, first.data() + 0x100FA, 0x10000));
    EXPECT_EQ(cpuz80_bus.bank_base, le32(first, 0x22154));
    EXPECT_EQ(z80_state.pc, le32(first, 0x22158 + 4));
    EXPECT_EQ(psg_state.saved_registers[0], le32(first, 0x223E8));

    snapshot_save();
    bytes again = snapshot_bytes();
    again[0x100EA] = record[0x100EA]; // the pending write is the running VDP's
    for (const Span& s : spans) {
        const auto end = record.begin() + s.at + s.size;
        const auto [differs, _] = std::mismatch(record.begin() + s.at, end, again.begin() + s.at);
        EXPECT_EQ(differs, end) << s.what << " differ first at 0x" << std::hex << (differs - record.begin());
    }
    EXPECT_EQ(again[0x100E9], region);
    run_frames(5, false); // and the game runs on
}

// A record from outside may hold any byte where the region is: only the two
// region bits are kept.
TEST_F(Release2Files, LoadedRegionHeldToItsBits)
{
    START_DEMO_OR_SKIP(0);
    run_frames(3, false);
    for (const uint8_t byte : {0x07, 0xFE, 0x41}) {
        snapshot_save();
        machine_snapshot.bytes[rc2::region_byte] = byte;
        snapshot_load();
        EXPECT_EQ(region_code, byte & 3u) << int(byte);
        EXPECT_EQ(vdp_timing.lines_per_frame, byte & 1 ? 312u : 262u) << int(byte);
        run_frames(1, false);
    }
}

} // namespace
