// The machine snapshot: round trips on the running demo cartridge, the
// stored golden record, and damaged records from outside.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/frame_ring.h"
#include "core/sched.h"
#include "core/snapshot.h"
#include "frontend/frontend.h"
#include "tests/core/cart_fixture.h"
#include "z80/z80.h"

using namespace zevo_test;
using at = snapshot_layout;

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string golden_path = std::string(ZEVO_SOURCE_DIR) + "/tests/core/ref/snapshot_demo_frame90.zlib";

using record_bytes = std::vector<uint8_t>;

record_bytes saved()
{
    snapshot_save();
    return {machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE};
}

void put_record(const record_bytes& r) { std::copy(r.begin(), r.end(), machine_snapshot.bytes); }

uint32_t le32(const record_bytes& r, uint32_t offset)
{
    return r[offset] | r[offset + 1] << 8 | r[offset + 2] << 16 | uint32_t(r[offset + 3]) << 24;
}

// The spans of the record that a load puts back and a save writes again.
// Left out: the pending-control-word flag, which the running VDP keeps.
struct span {
    const char* name;
    uint32_t offset, size;
};
constexpr span restored_spans[] = {
    {"VRAM, CRAM, VSRAM, registers, region", at::vram, at::ctrl_pending - at::vram},
    {"VDP code, control words, DMA, address", at::code, at::work_ram - at::code},
    {"work RAM", at::work_ram, at::cpu68k - at::work_ram},
    {"68000 registers", at::cpu68k, at::z80_ram - at::cpu68k},
    {"Z80 RAM and bus", at::z80_ram, at::z80 - at::z80_ram},
    {"Z80 registers", at::z80, at::ym2612 - at::z80},
    {"YM2612 registers", at::ym2612, at::psg - at::ym2612},
    {"PSG registers", at::psg, SNAPSHOT_SIZE - at::psg},
};

void expect_same_restored_state(const record_bytes& want, const record_bytes& got, const char* when)
{
    for (const span& s : restored_spans) {
        uint32_t first_difference = ~0u;
        for (uint32_t i = s.offset; i < s.offset + s.size && first_difference == ~0u; ++i)
            if (want[i] != got[i])
                first_difference = i;
        EXPECT_EQ(first_difference, ~0u) << when << ": " << s.name << " differ first at record offset 0x" << std::hex
                                         << first_difference;
    }
}

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        image_ = read_file(std::string(ZEVO_TESTROMS) + "/demo.bin");
        if (image_.empty())
            GTEST_SKIP() << "demo.bin was not built (no m68k-linux-gnu toolchain)";
        frame_ring.draw = 0; // no display here: the frame glue draws nothing
        cart_.emplace(image_);
    }
    void TearDown() override { cart_.reset(); }

    static void run_frames(int n)
    {
        for (int i = 0; i < n; ++i)
            sched_run_frame();
    }

    std::vector<uint8_t> image_;
    std::optional<started_image> cart_;
};

TEST_F(Snapshot, LoadPutsBackWhatWasSavedAndTheRunGoesOnTheSame)
{
    run_frames(40);
    const record_bytes at40 = saved();
    run_frames(30);
    const record_bytes at70 = saved();
    ASSERT_NE(at40, at70) << "the demo changes the machine from frame to frame";

    put_record(at40);
    snapshot_load();
    expect_same_restored_state(at40, saved(), "saved again after the load");

    run_frames(30);
    expect_same_restored_state(at70, saved(), "30 frames after the load");
}

TEST_F(Snapshot, RecordLayoutIsLittleEndianFieldByField)
{
    run_frames(20);
    cpu68k_regs.pc = 0x00123456;
    cpu68k_regs.regs[3] = 0xA1B2C3D4;
    cpu68k_regs.pending_level = 5;
    vdp_state.dma_bytes_left = 0x01020304;
    vdp_state.ctrl_first = 0x4321;
    cpuz80_bus.bank_base = 0x3F8000;
    z80_state.hl2 = 0xBEEF;
    z80_state.entry_cycles_owed = 19;
    const record_bytes r = saved();
    EXPECT_EQ(le32(r, at::cpu68k + 0), 0x00123456u);
    EXPECT_EQ(le32(r, at::cpu68k + 16 + 4 * 3), 0xA1B2C3D4u);
    EXPECT_EQ(r[at::cpu68k + 80], 5);
    EXPECT_EQ(le32(r, at::dma_bytes_left), 0x01020304u);
    EXPECT_EQ(r[at::ctrl_first], 0x21);
    EXPECT_EQ(r[at::ctrl_first + 1], 0x43);
    EXPECT_EQ(le32(r, at::z80_bank), 0x3F8000u);
    EXPECT_EQ(le32(r, at::z80 + 0x30), 0xBEEFu);
    EXPECT_EQ(le32(r, at::z80 + 0x88), 19u);
    for (uint32_t i = 0x44; i < 0x88; ++i)
        EXPECT_EQ(r[at::z80 + i], 0) << "the Z80's routine references are not stored (offset " << i << ")";
    // CRAM and VRAM keep the 68000's byte order.
    EXPECT_EQ(r[at::cram + 2], reinterpret_cast<const uint8_t*>(&vdp_state.cram[1])[0]);
    EXPECT_EQ(r[at::vram + 0x20], vdp_state.vram[0x20]);
}

TEST_F(Snapshot, LoadLeavesThePendingControlWordAndTheZ80DevicesAlone)
{
    run_frames(10);
    record_bytes r = saved();
    r[at::ctrl_pending] = 1;
    for (uint32_t i = 0x3B; i < 0x88; ++i)
        r[at::z80 + i] = static_cast<uint8_t>(0xA5 ^ i);
    vdp_state.ctrl_pending = 0;
    const z80_state_t before = z80_state;
    put_record(r);
    snapshot_load();
    EXPECT_EQ(vdp_state.ctrl_pending, 0);
    EXPECT_EQ(z80_state.device_count, before.device_count);
    EXPECT_EQ(z80_state.request_device, before.request_device);
    EXPECT_EQ(z80_state.service_device, before.service_device);
    EXPECT_EQ(0, std::memcmp(z80_state.device_state, before.device_state, sizeof before.device_state));
    EXPECT_EQ(0, std::memcmp(z80_state.devices, before.devices, sizeof before.devices));
    EXPECT_EQ(z80_state.irq_ack, before.irq_ack);
}

// A record of the other region brings that region's timing; the frame then
// starts from its first line, even when an emulation error had left the
// line counter past the end of the new region's shorter frame.
TEST_F(Snapshot, RecordOfTheOtherRegionBringsItsTimingAndTheFrameEnds)
{
    run_frames(5);
    const record_bytes ntsc = saved();
    record_bytes pal = ntsc;
    pal[at::pal] = 1;
    put_record(pal);
    snapshot_load();
    EXPECT_EQ(machine_pal, 1u);
    EXPECT_EQ(vdp_timing.lines_per_frame, 312u);
    run_frames(1);

    sched_state.line = 300; // an emulation error in a late line of a PAL frame
    put_record(ntsc);
    snapshot_load();
    EXPECT_EQ(machine_pal, 0u);
    EXPECT_EQ(vdp_timing.lines_per_frame, 262u);
    ASSERT_LT(sched_state.line, vdp_timing.lines_per_frame) << "the frame would never end";
    const uint32_t frame = sched_state.frame;
    run_frames(1);
    EXPECT_EQ(sched_state.frame, frame + 1);
}

// The sound chips run from the master clock: after a record of the other
// region they sound as on a machine started in that region.
TEST_F(Snapshot, RecordOfTheOtherRegionSoundsAtThatRegionsClocks)
{
    const uint32_t sound_was = frontend_options.sound_on;
    frontend_options.sound_on = 1;
    run_frames(5);
    // A PSG tone on channel 0, and an FM note of channel 0 with every
    // operator an output at full level.
    for (const uint8_t b : {0x8E, 0x1F, 0x90})
        sound_psg_write(b);
    const uint8_t fm_note[][2] = {{0xB0, 0x07}, {0xB4, 0xC0}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01},
                                  {0x3C, 0x01}, {0x40, 0x00}, {0x44, 0x00}, {0x48, 0x00}, {0x4C, 0x00},
                                  {0x50, 0x1F}, {0x54, 0x1F}, {0x58, 0x1F}, {0x5C, 0x1F}, {0xA4, 0x22},
                                  {0xA0, 0x69}, {0x28, 0xF0}};
    for (const auto& [r, v] : fm_note) {
        sound_ym2612_write(0, r);
        sound_ym2612_write(1, v);
    }
    record_bytes pal = saved();
    pal[at::pal] = 1;
    const auto frame_after_load = [&pal] {
        put_record(pal);
        snapshot_load();
        run_frames(1);
        return std::vector<int16_t>(sound_state.clip_buffers[0], sound_state.clip_buffers[0] + sound_state.samples_per_frame);
    };

    ASSERT_EQ(machine_pal, 0u);
    const std::vector<int16_t> loaded_into_ntsc = frame_after_load();
    machine_pal = 1;
    machine_reset();
    ASSERT_EQ(vdp_timing.lines_per_frame, 312u) << "a machine started in PAL";
    const std::vector<int16_t> loaded_into_pal = frame_after_load();
    frontend_options.sound_on = sound_was;

    ASSERT_TRUE(std::any_of(loaded_into_pal.begin(), loaded_into_pal.end(), [](int16_t v) { return v != 0; }));
    EXPECT_EQ(loaded_into_ntsc, loaded_into_pal);
}

// Records from outside: every field that the machine indexes with or counts
// on comes back in range, and the machine runs on (or stops with an
// emulation error) without crashing.
TEST_F(Snapshot, DamagedRecordsLoadInRange)
{
    run_frames(10);
    const record_bytes good = saved();
    std::mt19937 random(2026);
    for (int trial = 0; trial < 6; ++trial) {
        record_bytes r = good;
        if (trial == 0) {
            std::fill(r.begin(), r.end(), 0xFF);
        } else {
            // Noise over every register block, and random bytes scattered anywhere.
            for (uint32_t i = at::vdp_regs; i < at::work_ram; ++i)
                r[i] = static_cast<uint8_t>(random());
            for (uint32_t i = at::cpu68k; i < at::z80_ram; ++i)
                r[i] = static_cast<uint8_t>(random());
            for (uint32_t i = at::z80_running; i < SNAPSHOT_SIZE; ++i)
                r[i] = static_cast<uint8_t>(random());
            for (int k = 0; k < 2000; ++k)
                r[random() % SNAPSHOT_SIZE] = static_cast<uint8_t>(random());
        }
        put_record(r);
        snapshot_load();
        SCOPED_TRACE("trial " + std::to_string(trial));
        for (const uint32_t word : {z80_state.pc, z80_state.sp, z80_state.af, z80_state.bc, z80_state.de,
                                    z80_state.hl, z80_state.ix, z80_state.iy, z80_state.af2, z80_state.bc2,
                                    z80_state.de2, z80_state.hl2})
            EXPECT_LE(word, 0xFFFFu);
        EXPECT_TRUE(z80_state.prev_pc <= 0xFFFF || z80_state.prev_pc == 0xFFFFFFFFu);
        EXPECT_GE(z80_state.entry_cycles_owed, 0);
        EXPECT_LE(z80_state.entry_cycles_owed, 64);
        EXPECT_LE(z80_state.im, 2);
        for (const uint32_t f : {uint32_t(z80_state.iff1), uint32_t(z80_state.iff2), uint32_t(z80_state.halt),
                                 uint32_t(cpu68k_regs.stopped), machine_pal, machine_overseas, z80_after_ei,
                                 uint32_t(cpuz80_bus.running), uint32_t(cpuz80_bus.reset_held)})
            EXPECT_LE(f, 1u);
        EXPECT_LE(cpu68k_regs.pending_level, 7);
        EXPECT_EQ(cpu68k_regs.pc & ~0xFFFFFEu, 0u);
        EXPECT_EQ(cpu68k_regs.sr & ~0xA71Fu, 0u);
        EXPECT_EQ(cpuz80_bus.bank_base & ~0xFF8000u, 0u);
        EXPECT_GE(vdp_state.dma_bytes_left, 0);
        EXPECT_LE(vdp_state.code, 0x3Fu);
        try {
            run_frames(3);
        } catch (const EmulationError&) {
            // A damaged program may stop the emulation; it must not crash it.
        }
        put_record(good);
        snapshot_load();
    }
}

// A record saved by an earlier build (the demo cartridge at frame 90) must
// still load into the same machine state.
TEST_F(Snapshot, StoredGoldenRecordStillLoads)
{
    run_frames(90);
    const record_bytes now = saved();
    if (std::getenv("ZEVO_UPDATE_REFS")) {
        std::vector<uint8_t> packed(compressBound(SNAPSHOT_SIZE));
        uLongf packed_size = packed.size();
        ASSERT_EQ(compress2(packed.data(), &packed_size, now.data(), SNAPSHOT_SIZE, 9), Z_OK);
        std::filesystem::create_directories(std::filesystem::path(golden_path).parent_path());
        std::ofstream(golden_path, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                           static_cast<std::streamsize>(packed_size));
        GTEST_SKIP() << "golden snapshot written: " << golden_path;
    }
    const std::vector<uint8_t> packed = read_file(golden_path);
    ASSERT_FALSE(packed.empty()) << "no golden snapshot " << golden_path;
    record_bytes golden(SNAPSHOT_SIZE);
    uLongf size = SNAPSHOT_SIZE;
    ASSERT_EQ(uncompress(golden.data(), &size, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(size, SNAPSHOT_SIZE);

    // Start from another moment, then load the golden record.
    run_frames(17);
    put_record(golden);
    snapshot_load();
    expect_same_restored_state(golden, saved(), "golden record saved again");
    EXPECT_EQ(le32(golden, at::cpu68k), cpu68k_regs.pc);
    EXPECT_EQ(0, std::memcmp(vdp_state.vram, golden.data() + at::vram, 65536));
    EXPECT_EQ(0, std::memcmp(cpu68k_work_ram, golden.data() + at::work_ram, 65536));
}

} // namespace
