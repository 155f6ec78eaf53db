// Saving and loading a state: LZARI over one real machine snapshot (the
// user waits on "Compressing state..." for the encode).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/machine.h"
#include "core/sched.h"
#include "core/snapshot.h"
#include "frontend/frontend.h"
#include "frontend/lzari.h"
#include "tests/core/cart_fixture.h"

namespace {

// The snapshot of a free game after five seconds of play, taken once; empty
// when the cartridge is missing.
const std::vector<uint8_t>& game_snapshot()
{
    // The lambda runs once, on first use, and both benchmarks share its result. An empty vector
    // stands for "no snapshot", whether the image file is missing or the emulation throws.
    static const std::vector<uint8_t> snapshot = []() -> std::vector<uint8_t> {
        std::ifstream in(std::string(ZEVO_TESTDATA) + "/roms/witch.bin", std::ios::binary);
        std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (image.empty())
            return {};
        // The length is taken before padding. The machine is given the real image size, while the
        // buffer carries CART_IMAGE_PAD spare bytes after it.
        const auto length = static_cast<uint32_t>(image.size());
        image.resize(image.size() + CART_IMAGE_PAD);
        zevo_test::start_modules_once();
        frame_ring.draw = 0;
        machine_start_image(image.data(), length);
        try {
            // 300 frames are the five seconds of play, at 60 frames a second.
            for (int i = 0; i < 300; ++i)
                sched_run_frame();
        } catch (const EmulationError&) {
            return {};
        }
        snapshot_save();
        // The cartridge image is dropped once the snapshot is saved. The returned copy is
        // SNAPSHOT_SIZE bytes of machine_snapshot.
        cart_image = {};
        return {machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE};
    }();
    return snapshot;
}

void BM_LzariEncodeSnapshot(benchmark::State& state)
{
    const std::vector<uint8_t>& in = game_snapshot();
    if (in.empty()) {
        state.SkipWithError("no free cartridge witch.bin in the test data");
        return;
    }
    // The output buffer holds 64 bytes more than the snapshot, in case the stream grows past the
    // input.
    std::vector<uint8_t> out(SNAPSHOT_SIZE + 64);
    int32_t n = 0;
    for (auto _ : state) {
        // Resetting in every iteration rebinds input and output, so each pass encodes the whole
        // snapshot from the start. n keeps the last pass's stream length.
        lzari_reset(in.data(), SNAPSHOT_SIZE, out.data(), SNAPSHOT_SIZE + 64);
        n = lzari_encode(SNAPSHOT_SIZE);
        benchmark::DoNotOptimize(n);
    }
    state.counters["stream_bytes"] = n;
    state.SetBytesProcessed(state.iterations() * SNAPSHOT_SIZE);
}
BENCHMARK(BM_LzariEncodeSnapshot)->Unit(benchmark::kMillisecond);

void BM_LzariDecodeSnapshot(benchmark::State& state)
{
    const std::vector<uint8_t>& in = game_snapshot();
    if (in.empty()) {
        state.SkipWithError("no free cartridge witch.bin in the test data");
        return;
    }
    std::vector<uint8_t> stream(SNAPSHOT_SIZE + 64), out(SNAPSHOT_SIZE);
    // The encode runs once, outside the timing. The stream is then cut to the returned length, so
    // the decoder reads only real stream bytes.
    lzari_reset(in.data(), SNAPSHOT_SIZE, stream.data(), SNAPSHOT_SIZE + 64);
    stream.resize(static_cast<size_t>(lzari_encode(SNAPSHOT_SIZE)));
    for (auto _ : state) {
        lzari_reset(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), SNAPSHOT_SIZE);
        lzari_decode(SNAPSHOT_SIZE);
        benchmark::DoNotOptimize(out.data());
    }
    // out holds the last iteration's decode, and it must equal the original snapshot.
    if (out != in)
        state.SkipWithError("the decoded snapshot differs");
    state.SetBytesProcessed(state.iterations() * SNAPSHOT_SIZE);
}
BENCHMARK(BM_LzariDecodeSnapshot)->Unit(benchmark::kMillisecond);

} // namespace
