// Emulated 68000 instructions per second on the compiled test programs
// (testroms/programs): each iteration runs one program from its entry to
// its end through the block cache, as a game's code runs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/core/cart_fixture.h"

namespace {

using namespace zevo_test;

constexpr uint32_t STATUS = 0xFFFFFC, DONE = 0x444F4E45;

std::vector<uint8_t> read_image(const std::string& name)
{
    std::ifstream in(std::string(ZEVO_TESTROMS) + "/program_" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Back to the entry with the start-up stack; the start-up code copies the
// data and clears the rest again.
void restart()
{
    write68k(4, STATUS, 0);
    cpu68k_regs.pc = read68k(4, 4);
    cpu68k_regs.regs[15] = read68k(4, 0);
    cpu68k_regs.sr = 0x2700;
}

void BM_Program(benchmark::State& state, const char* name)
{
    start_modules_once();
    std::vector<uint8_t> image = read_image(name);
    if (image.empty()) {
        state.SkipWithError("program not built (no m68k-linux-gnu toolchain)");
        return;
    }
    started_image cart(std::move(image));

    // The program's length in instructions, one step at a time.
    int64_t per_run = 0;
    while (read68k(4, STATUS) != DONE && per_run < 100000000) {
        reg68k_step();
        ++per_run;
    }
    // The idle loop after the end, run to the close of the last slice, is
    // not counted: the rate errs low by at most one slice.
    int64_t instructions = 0;
    for (auto _ : state) {
        restart();
        while (read68k(4, STATUS) != DONE)
            reg68k_run(2000);
        instructions += per_run;
    }
    state.counters["instructions"] = double(per_run);
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Program, arith, "arith");
BENCHMARK_CAPTURE(BM_Program, sort, "sort");
BENCHMARK_CAPTURE(BM_Program, crc32, "crc32");
BENCHMARK_CAPTURE(BM_Program, format, "format");

} // namespace
