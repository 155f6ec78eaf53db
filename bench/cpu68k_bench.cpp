// The 68000 engine's per-instruction path with the real handlers: running
// cached blocks and decoding them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/cpu68k.h"
#include "tests/m68k/flat_memory.h"

namespace {

// A loop of register and work-RAM moves: 12 instructions, 90 clocks.
void load_loop(zevo_test::flat_memory& memory)
{
    memory.put_words(0x1000, {0x7001,  // MOVEQ #1,D0
                              0x2200,  // MOVE.L D0,D1
                              0x3401,  // MOVE.W D1,D2
                              0x30C2,  // MOVE.W D2,(A0)+
                              0x3620,  // MOVE.W -(A0),D3
                              0x1803,  // MOVE.B D3,D4
                              0x2A04,  // MOVE.L D4,D5
                              0x2C28, 0x0010, // MOVE.L 16(A0),D6
                              0x4A46,  // TST.W D6
                              0x4E71,  // NOP
                              0x4E71,  // NOP
                              0x60E8}); // BRA to the MOVEQ
}

void BM_RunCachedBlocks(benchmark::State& state)
{
    cpu68k_init();
    zevo_test::flat_memory memory;
    load_loop(memory);
    cpu68k_flush_cache();
    cpu68k_regs = {};
    cpu68k_regs.sr = 0x2700;
    cpu68k_regs.regs[8] = 0xFF4000;
    cpu68k_regs.pc = 0x1000;
    int64_t instructions = 0;
    for (auto _ : state) {
        const int32_t budget = 262 * 487; // one NTSC frame
        const int32_t over = reg68k_run(budget);
        instructions += (budget + over) / 90 * 12;
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    cpu68k_flush_cache();
}
BENCHMARK(BM_RunCachedBlocks);

void BM_BuildBlock(benchmark::State& state)
{
    cpu68k_init();
    zevo_test::flat_memory memory;
    load_loop(memory);
    for (auto _ : state) {
        ipc_list* l = cpu68k_build_ipc_list(0x1000);
        benchmark::DoNotOptimize(l);
        std::free(l);
    }
}
BENCHMARK(BM_BuildBlock);

} // namespace
