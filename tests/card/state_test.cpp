// Saved states on the card: a running cartridge saved and loaded gives the
// same machine and the same pictures, the file's layout and padding, the
// stored golden state, real snapshots through the coder, and every refusal
// and failure with its message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/frame_ring.h"
#include "core/sched.h"
#include "core/snapshot.h"
#include "frontend/frame_render.h"
#include "frontend/lzari.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "tests/card/state_fixture.h"
#include "tests/core/cart_fixture.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"
#include "z80/z80.h"

using namespace card_test;

namespace {

using bytes = std::vector<uint8_t>;

// Read by StoredGoldenStateLoads; when ZEVO_UPDATE_REFS is set, that test writes this file instead
// of checking it.
const std::string golden_path = std::string(ZEVO_SOURCE_DIR) + "/tests/card/ref/demo_frame90.zvs";

// Little-endian 32-bit read: bytes 01 02 03 04 give 0x04030201. The top byte is cast to uint32_t
// first so that its shift by 24 stays unsigned.
uint32_t le32(const bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// A copy of the whole quick-slot record as it stands, for comparing before and after.
bytes snapshot_bytes() { return {machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE}; }

// Decodes a state file the way a load does: the stream starts after the 112-byte header. The
// decoder's input runs to the file's end, padding included, and its output is exactly one
// snapshot.
bytes decode_state(const bytes& file)
{
    bytes out(SNAPSHOT_SIZE);
    lzari_reset(file.data() + 112, static_cast<uint32_t>(file.size() - 112), out.data(), SNAPSHOT_SIZE);
    lzari_decode(SNAPSHOT_SIZE);
    return out;
}

// The compressed length of the machine as it stands.
int32_t compressed_length()
{
    // Saves the machine into the record first, so the length is that of the current machine and
    // not of a stale record.
    snapshot_save();
    // The output room is 64 bytes past the snapshot. An incompressible record gets -1 here, as
    // SavesThatCannotBeWritten asserts.
    bytes out(SNAPSHOT_SIZE + 64);
    lzari_reset(machine_snapshot.bytes, SNAPSHOT_SIZE, out.data(), SNAPSHOT_SIZE + 64);
    return lzari_encode(SNAPSHOT_SIZE);
}

using CardState = state_fixture;

// Expands to a bare if statement, so it must stand as its own statement. Without demo.bin a test
// is skipped rather than failed.
#define START_DEMO_OR_SKIP()                                                                                           \
    if (!start_demo())                                                                                                 \
    GTEST_SKIP() << "demo.bin was not built (no m68k-linux-gnu toolchain)"

TEST_F(CardState, SaveThenLoadGivesTheSameMachineAndPictures)
{
    START_DEMO_OR_SKIP();
    // Runs 40 frames without drawing, so the saved machine is well past start-up.
    run_frames(40, false);
    card_save_state();
    EXPECT_EQ(shown, (messages{"busy: Creating ZEVO save...", "busy: Compressing state...", "busy: Writing saved state..."}));
    EXPECT_EQ(ui_quick_slot_valid, 1u);
    // card_save_state leaves this record in the quick slot; the load below must bring it back byte
    // for byte.
    const bytes saved = snapshot_bytes();
    const std::vector<bytes> uninterrupted = run_frames(30);
    // If the demo did not move, matching replayed pictures would prove nothing.
    ASSERT_NE(uninterrupted.front(), uninterrupted.back()) << "the demo moves";

    shown.clear();
    ui_quick_slot_valid = 0;
    // The record is zeroed so that the check at 167 can pass only if the load refilled it from the
    // card.
    std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    card_load_state();
    EXPECT_EQ(shown, messages{"busy: Loading saved state..."});
    EXPECT_EQ(ui_quick_slot_valid, 1u);
    EXPECT_EQ(snapshot_bytes(), saved) << "the quick slot holds the loaded state";
    // The same 30 frames after the load must match the uninterrupted run, picture and palette.
    const std::vector<bytes> replayed = run_frames(30);
    for (size_t i = 0; i < replayed.size(); ++i)
        EXPECT_TRUE(replayed[i] == uninterrupted[i]) << "frame " << i << " after the load";
}

TEST_F(CardState, FileLayout)
{
    START_DEMO_OR_SKIP();
    run_frames(25, false);
    card_save_state();
    const bytes file = card_file(state_name());
    // The first 112 bytes are the header; the compressed stream follows them.
    ASSERT_GT(file.size(), 112u);
    EXPECT_EQ(file.size() % 16, 0u);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[1], 8);
    // The names are read as zero-terminated strings from offsets 2 and 51 of the header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[2])), cart_info.name_domestic);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[51])), cart_info.name_overseas);
    // The length field at offset 100 holds the decoded size, not the stream's.
    EXPECT_EQ(le32(file, 100), SNAPSHOT_SIZE);
    EXPECT_EQ(bytes(file.begin() + 104, file.begin() + 112), bytes(8, 0));
    EXPECT_EQ(decode_state(file), snapshot_bytes());
    // The stream then its padding: encoding again gives the file's bytes.
    const bytes snapshot = snapshot_bytes();
    bytes stream(SNAPSHOT_SIZE + 64);
    lzari_reset(snapshot.data(), SNAPSHOT_SIZE, stream.data(), SNAPSHOT_SIZE + 64);
    const int32_t n = lzari_encode(SNAPSHOT_SIZE);
    stream.resize(static_cast<size_t>(n));
    // Pads header plus stream to a multiple of 16. A 1000-byte stream gives (112+1000+15)/16*16 =
    // 1120, so 1008 bytes with 8 zeros.
    stream.resize((112 + stream.size() + 15) / 16 * 16 - 112, 0);
    EXPECT_EQ(bytes(file.begin() + 112, file.end()), stream);
}

// Streams of 1000 and 1001 bytes both give 1120-byte files.  A snapshot
// never compresses below about 2.9 KB (the distance model is static), so the
// test takes 3000 and 3001, which pad the same way (3000 = 1000 mod 16).
TEST_F(CardState, PaddingToSixteenBytes)
{
    // Uses a generated image instead of demo.bin, so this test never skips.
    std::vector<uint8_t> image = zevo_test::rom_image(0x4000);
    cart_.emplace(std::move(image));
    // With VRAM and both RAMs cleared, the record is mostly zeros, and the noise below controls
    // the stream's length.
    std::memset(vdp_state.vram, 0, sizeof vdp_state.vram);
    std::memset(cpu68k_work_ram, 0, 0x10000);
    std::memset(cpuz80_ram, 0, 0x2000);
    bytes noise(4096);
    // k random bytes at the start of work RAM lengthen the stream by about k.
    const auto length_with = [&](int32_t k) {
        std::memset(cpu68k_work_ram, 0, 0x10000);
        std::copy(noise.begin(), noise.begin() + k, cpu68k_work_ram);
        return compressed_length();
    };
    // 3000 gives (3112+15)/16*16 = 3120 and 3001 gives 3128/16*16 = 3120. The padding shrinks from
    // 8 bytes to 7.
    for (const int32_t target : {3000, 3001}) {
        int32_t n = -1;
        // Up to seven noise patterns are tried, because one pattern may have no k whose stream is
        // exactly the target.
        for (uint32_t seed = 1; seed < 8 && n != target; ++seed) {
            std::mt19937 rng(seed);
            for (auto& b : noise)
                b = static_cast<uint8_t>(rng());
            // The bracket needs no noise to fall short of the target and all 4096 bytes to pass
            // it; otherwise the search below has nothing to find.
            int32_t below = 0, above = static_cast<int32_t>(noise.size());
            ASSERT_LT(length_with(below), target);
            ASSERT_GT(length_with(above), target);
            // Bisection keeps length(below) < target <= length(above). Length is not strictly
            // monotone in k, so 228 then tries each k within 4 of the boundary.
            while (above - below > 1) {
                const int32_t mid = (below + above) / 2;
                (length_with(mid) < target ? below : above) = mid;
            }
            for (int32_t k = std::max(0, above - 4); k <= std::min(above + 4, 4096) && n != target; ++k)
                n = length_with(k);
        }
        // Fails only if no seed produced an exact hit.
        ASSERT_EQ(n, target);
        card_save_state();
        const bytes file = card_file(state_name());
        EXPECT_EQ(file.size(), 3120u) << "a stream of " << target;
        // The bytes after the stream are all zeros: 8 for 3000, 7 for 3001.
        EXPECT_EQ(bytes(file.begin() + 112 + target, file.end()), bytes(3120 - 112 - target, 0));
    }
}

TEST_F(CardState, RefusedStatesChangeNothing)
{
    START_DEMO_OR_SKIP();
    run_frames(10, false);
    card_save_state();
    const bytes good = card_file(state_name());
    // The assert in LongestStreamStillLoads holds only if SNAPSHOT_SIZE is 140296 (0x22408).
    // Setting byte 100 to 0x04 therefore gives 140292, and 140496 exceeds the largest save of
    // 140480.
    struct Case {
        const char* what;
        std::function<bytes(bytes)> damage; // empty result: no file
        const char* said;
    } cases[] = {
        {"no state", [](bytes) { return bytes{}; }, "wait: Saved state not found!"},
        {"length field 140292", [](bytes b) { b[100] = 0x04; return b; }, "wait: Invalid saved state!"},
        {"shorter than its header", [](bytes b) { b.resize(60); return b; }, "wait: Invalid saved state!"},
        {"one byte short of its header", [](bytes b) { b.resize(111); return b; }, "wait: Invalid saved state!"},
        {"larger than any state", [](bytes b) { b.resize(140496, 0); return b; }, "wait: Invalid saved state!"},
        {"its stream cut short", [](bytes b) { b.resize(b.size() - 64); return b; }, "wait: Invalid saved state!"},
    };
    // The machine moves on from the saved file, so any load that went through would change the
    // record or pc.
    run_frames(5, false);
    for (const auto& c : cases) {
        // Each case starts with no state file; cases that return bytes write their own.
        fs::remove(folder() / state_name());
        const bytes damaged = c.damage(good);
        if (!damaged.empty())
            put_card_file(state_name(), damaged);
        // Saves first, so `before` is the current machine and not the record of the earlier save.
        snapshot_save();
        const bytes before = snapshot_bytes();
        const card_files files = all_files();
        const uint32_t pc = cpu68k_regs.pc;
        shown.clear();
        ui_quick_slot_valid = 0;
        card_load_state();
        // Only the last message is checked, since a busy message may come before the refusal.
        EXPECT_EQ(shown.back(), c.said) << c.what;
        EXPECT_EQ(snapshot_bytes(), before) << c.what;
        EXPECT_EQ(cpu68k_regs.pc, pc) << c.what;
        EXPECT_EQ(ui_quick_slot_valid, 0u) << c.what;
        EXPECT_EQ(all_files(), files) << c.what;
    }
    // With no card at all, a load reports a missing state just as an absent file does.
    set_card(0);
    shown.clear();
    card_load_state();
    EXPECT_EQ(shown, messages{"wait: Saved state not found!"});
}

TEST_F(CardState, LongestStreamStillLoads)
{
    // A state whose stream is longer than the snapshot: the decoder's input is
    // the file, bounded by the file's size.
    START_DEMO_OR_SKIP();
    // Captures the demo at power-on as the state the hand-built file must restore.
    const bytes snapshot = [] { snapshot_save(); return snapshot_bytes(); }();
    // The header is built by hand: byte 1 is 8, and the length field at 100 is little-endian, with
    // byte 103 left zero.
    bytes file(112, 0);
    file[1] = 8;
    file[100] = SNAPSHOT_SIZE & 0xFF;
    file[101] = (SNAPSHOT_SIZE >> 8) & 0xFF;
    file[102] = SNAPSHOT_SIZE >> 16;
    bytes stream(SNAPSHOT_SIZE + 64);
    lzari_reset(snapshot.data(), SNAPSHOT_SIZE, stream.data(), SNAPSHOT_SIZE + 64);
    stream.resize(static_cast<size_t>(lzari_encode(SNAPSHOT_SIZE)));
    file.insert(file.end(), stream.begin(), stream.end());
    // Pad the stream out to the largest file a save can write.
    file.resize(112 + SNAPSHOT_SIZE + 64 + 8, 0);
    ASSERT_EQ(file.size(), 140480u);
    put_card_file(state_name(), file);
    // The machine is moved on, so equality at 304 shows the load took effect.
    run_frames(3, false);
    card_load_state();
    EXPECT_EQ(shown, messages{"busy: Loading saved state..."});
    EXPECT_EQ(snapshot_bytes(), snapshot);
}

TEST_F(CardState, SavesThatCannotBeWritten)
{
    START_DEMO_OR_SKIP();
    run_frames(10, false);
    card_save_state();
    const bytes machine = snapshot_bytes();
    const card_files saved = all_files();
    // The card's use after the first save, in kilobytes; the full-card case shrinks the card to 2
    // KB below it.
    const uint64_t used_kb = fio_device_usage("mc0") / 1024;
    struct Case {
        const char* what;
        std::function<void(CardState&)> prepare;
        messages said;
        bool keeps_old_state;
    } cases[] = {
        {"a state that does not compress into its room",
         [](CardState&) {
             // A machine loaded from a random record is incompressible.
             std::mt19937 rng(11);
             // Random bytes are loaded into the machine, so the next save's record cannot compress
             // into its room.
             for (auto& b : machine_snapshot.bytes) b = static_cast<uint8_t>(rng());
             snapshot_load();
             // A failing ASSERT here returns only from this lambda, not from the test.
             ASSERT_EQ(compressed_length(), -1);
         },
         {"busy: Compressing state...", "wait: Unable to write saved state!"}, true},
        {"a full card", [=](CardState&) { set_card(used_kb - 2); }, {"busy: Compressing state...", "busy: Writing saved state...", "wait: Unable to write saved state!"}, false},
        {"no card", [](CardState&) { set_card(0); }, {"busy: Compressing state...", "wait: Unable to write saved state!"}, true},
    };
    for (const auto& c : cases) {
        // Each case restores a roomy card, the first save's files and the saved machine, so no
        // case sees another's leftovers.
        set_card(8192);
        for (const auto& [name, content] : saved)
            write_file(root_ / name, content);
        std::copy(machine.begin(), machine.end(), machine_snapshot.bytes);
        snapshot_load();
        c.prepare(*this);
        shown.clear();
        ui_quick_slot_valid = 0;
        card_save_state(); // returns: the game goes on
        EXPECT_EQ(shown, c.said) << c.what;
        // The quick slot is filled even when the card write fails.
        EXPECT_EQ(ui_quick_slot_valid, 1u) << c.what;
        // Enlarges the card again so every file can be read back for the check.
        set_card(8192);
        const card_files after = all_files();
        for (const auto& [name, content] : saved) {
            // A full card may lose the old .zvs (keeps_old_state is false), but every other file
            // must stay unchanged.
            if (c.keeps_old_state || name.find(".zvs") == std::string::npos) {
                EXPECT_EQ(after.at(name), content) << c.what << ": " << name;
            }
        }
    }
}

TEST_F(CardState, ASaveWithoutRoomKeepsThePreviousState)
{
    START_DEMO_OR_SKIP();
    run_frames(10, false);
    card_save_state();
    // The previous state is a small one; the card has no free kilobyte left
    // for a larger one.
    const std::string state = std::to_string(cart_info.checksum) + ".zvs";
    const std::vector<uint8_t> previous(CARD_STATE_HEADER_SIZE + 16, 0x5A);
    put_card_file(state, previous);
    // The card's size is set to exactly what it uses, so no kilobyte is free for the new state.
    set_card(fio_device_usage("mc0") / 1024);
    shown.clear();
    card_save_state();
    // The refusal comes before any "Writing" message, so the old file is never touched.
    EXPECT_EQ(shown, (messages{"busy: Compressing state...", "wait: Unable to write saved state!"}));
    set_card(8192);
    EXPECT_EQ(card_file(state), previous) << "the previous state is still there";
}

TEST_F(CardState, ReadOnlyFolder)
{
    START_DEMO_OR_SKIP();
    // The folder must exist before its write permission is taken away.
    ASSERT_GE(card_create_save_folder(), 0);
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    const card_files before = all_files();
    EXPECT_TRUE(as_unprivileged([] {
        card_save_state();
        return shown == messages{"busy: Compressing state...", "wait: Unable to write saved state!"};
    }));
    // A refused save leaves every card file as it was.
    EXPECT_EQ(all_files(), before);
}

// A state file written by an earlier build (the demo at frame 90) loads, and
// saving the loaded machine writes the same bytes again.
TEST_F(CardState, StoredGoldenStateLoads)
{
    START_DEMO_OR_SKIP();
    // Set ZEVO_UPDATE_REFS to regenerate the golden file from 90 frames of the demo instead of
    // checking it.
    if (std::getenv("ZEVO_UPDATE_REFS")) {
        run_frames(90, false);
        card_save_state();
        fs::create_directories(fs::path(golden_path).parent_path());
        write_file(golden_path, card_file(state_name()));
        GTEST_SKIP() << "golden state written: " << golden_path;
    }
    const bytes golden = read_file(golden_path);
    ASSERT_FALSE(golden.empty()) << "no golden state " << golden_path;
    // Runs 17 frames so the machine differs from frame 90 before the load.
    run_frames(17, false);
    put_card_file(state_name(), golden);
    card_load_state();
    EXPECT_EQ(shown, messages{"busy: Loading saved state..."});
    const bytes record = decode_state(golden);
    // Saves the loaded machine so its VRAM, work RAM and pc can be compared with the decoded
    // golden record.
    snapshot_save();
    EXPECT_EQ(0, std::memcmp(vdp_state.vram, record.data() + snapshot_layout::vram, 65536));
    EXPECT_EQ(0, std::memcmp(cpu68k_work_ram, record.data() + snapshot_layout::work_ram, 65536));
    // The first 32-bit word of the record's cpu68k block is compared with the 68000's pc.
    EXPECT_EQ(le32(record, snapshot_layout::cpu68k), cpu68k_regs.pc);
    // The old file is removed so the save below writes a new one, which must equal the golden
    // bytes.
    fs::remove(folder() / state_name());
    card_save_state();
    EXPECT_TRUE(card_file(state_name()) == golden) << "the loaded machine saves to the same file";
    run_frames(5); // and runs on
}

// Snapshots of real programs go through the coder and back unchanged.
TEST_F(CardState, RealSnapshotsRoundTrip)
{
    const char* roms[] = {"witch.bin", "sgdk-hello-world.bin", "sgdk-cube-3D.bin", "minimusic-sample.bin"};
    int checked = 0;
    for (const char* rom : roms) {
        // Cartridges that are absent are passed over; the test skips only if none was found.
        if (!start(std::string(ZEVO_TESTDATA) + "/roms/" + rom))
            continue;
        run_frames(120, false);
        snapshot_save();
        const bytes snapshot = snapshot_bytes();
        bytes stream(SNAPSHOT_SIZE + 64);
        lzari_reset(snapshot.data(), SNAPSHOT_SIZE, stream.data(), SNAPSHOT_SIZE + 64);
        const int32_t n = lzari_encode(SNAPSHOT_SIZE);
        // A result of -1 would mean the stream did not fit into SNAPSHOT_SIZE + 64.
        ASSERT_GT(n, 0) << rom;
        stream.resize(static_cast<size_t>(n));
        bytes back(SNAPSHOT_SIZE);
        // The decoder gets exactly the n stream bytes, with no padding after them.
        lzari_reset(stream.data(), static_cast<uint32_t>(n), back.data(), SNAPSHOT_SIZE);
        lzari_decode(SNAPSHOT_SIZE);
        EXPECT_TRUE(back == snapshot) << rom << " (" << n << " bytes)";
        // The cartridge is released before the next one starts.
        cart_.reset();
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no free cartridges in " << ZEVO_TESTDATA;
}

} // namespace
