// Z80 interpreter speed: zexdoc's first groups, run in the slices that the
// bus glue would give (one line of 228 cycles at a time).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/z80/flat_memory.h"

using z80_test::flat_memory;

namespace {

constexpr int64_t slice = 228;
constexpr int64_t run_length = 20'000'000; // T-states per iteration

bool load_zexdoc()
{
    std::ifstream in(std::string(ZEVO_TESTDATA) + "/zex/zexdoc.com", std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), {});
    flat_memory::reset();
    std::copy(program.begin(), program.end(), flat_memory::bytes.begin() + 0x100);
    flat_memory::load(0x0000, {0x76});
    flat_memory::load(0x0005, {0xC3, 0x00, 0xFF});
    flat_memory::load(0xFF00, {0xC9}); // the console output is dropped
    z80_state.pc = 0x100;
    z80_state.sp = 0xFF00;
    return true;
}

// Instructions in the workload, counted once by stepping through it.
int64_t count_instructions()
{
    load_zexdoc();
    int64_t n = 0;
    for (int64_t t = 0; t < run_length; ++n)
        t += z80_run(1);
    return n;
}

void BM_Z80Zexdoc(benchmark::State& state)
{
    if (!load_zexdoc()) {
        state.SkipWithError("zexdoc.com is absent");
        return;
    }
    const int64_t instructions = count_instructions();
    for (auto _ : state) {
        state.PauseTiming();
        load_zexdoc();
        state.ResumeTiming();
        for (int64_t t = 0; t < run_length;)
            t += z80_run(slice);
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["T-states/s"] =
        benchmark::Counter(static_cast<double>(run_length * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Zexdoc)->Unit(benchmark::kMillisecond);

} // namespace
