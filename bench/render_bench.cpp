// The line renderer over a busy screen: both planes full of opaque and
// transparent cells of both priorities, a window, per-line scrolling and a
// chain of 80 sprites; and the same screen with the sprite links of 20
// sprites against 256 links, where the cost of following the links shows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vdp/render.h"
#include "vdp/vdp_regs.h"

namespace {

void put_word(uint32_t address, uint16_t value)
{
    vdp_state.vram[address] = uint8_t(value >> 8);
    vdp_state.vram[address + 1] = uint8_t(value);
}

void busy_screen()
{
    std::memset(&vdp_state, 0, sizeof vdp_state);
    vdp_set_register(1, 0x44); // display on
    vdp_set_register(2, 0x30); // plane A at 0xC000
    vdp_set_register(3, 0x2C); // window at 0xB000
    vdp_set_register(4, 0x07); // plane B at 0xE000
    vdp_set_register(5, 0x6C); // sprites at 0xD800
    vdp_set_register(11, 0x03); // per-line horizontal scroll
    vdp_set_register(12, 0x01); // 40 cells
    vdp_set_register(13, 0x37); // horizontal scroll at 0xDC00
    vdp_set_register(16, 0x01); // 64 x 32 cells
    vdp_set_register(17, 0x03); // window on the left, 6 cells
    vdp_set_register(18, 0x02); // and over the top 2 cell rows
    // 512 patterns of pseudo-random pixels, a quarter of them transparent.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 512 * 32; ++i) {
        seed = seed * 1103515245 + 12345;
        vdp_state.vram[i] = uint8_t(seed >> 16);
    }
    for (uint32_t i = 0; i < 64 * 32; ++i) {
        put_word(0xC000 + 2 * i, uint16_t((i * 7 % 512) | ((i & 3) << 13) | ((i % 3 == 0) << 15)));
        put_word(0xE000 + 2 * i, uint16_t((i * 13 % 512) | ((i % 5 == 0) << 15) | ((i & 1) << 11)));
        put_word(0xB000 + 2 * i, uint16_t(i % 512));
    }
    for (uint32_t line = 0; line < 240; ++line) {
        put_word(0xDC00 + 4 * line, uint16_t(line * 3));
        put_word(0xDC00 + 4 * line + 2, uint16_t(0x10000 - line));
    }
    for (uint32_t s = 0; s < 80; ++s) {
        const uint32_t a = 0xD800 + 8 * s;
        put_word(a, uint16_t(128 + (s * 37) % 224));
        vdp_state.vram[a + 2] = uint8_t(s & 15);
        vdp_state.vram[a + 3] = uint8_t(s + 1 < 80 ? s + 1 : 0);
        put_word(a + 4, uint16_t((s * 16) | ((s & 1) << 15)));
        put_word(a + 6, uint16_t(128 + (s * 53) % 320));
    }
}

void BM_LineRendererFrame(benchmark::State& state)
{
    busy_screen();
    std::vector<uint8_t> slot(512 * 256);
    for (auto _ : state) {
        for (int32_t row = 0; row < 224; ++row)
            vdp_line_render(slot.data(), 512, row);
        benchmark::DoNotOptimize(slot.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineRendererFrame);

// The first 20 sprites of the busy screen, their chain either ending there
// or running on through the 60 sprites after them, parked above the picture
// as games park unused sprites, which link in a loop until 256 links cut it.
void BM_LineRendererSpriteLinks(benchmark::State& state)
{
    busy_screen();
    const bool loop = state.range(0) == 256;
    vdp_state.vram[0xD800 + 8 * 19 + 3] = loop ? 20 : 0;
    for (uint32_t s = 20; s < 80; ++s) {
        put_word(0xD800 + 8 * s, 0);
        vdp_state.vram[0xD800 + 8 * s + 3] = uint8_t(s + 1 < 80 ? s + 1 : 20);
    }
    std::vector<uint8_t> slot(512 * 256);
    for (auto _ : state) {
        for (int32_t row = 0; row < 224; ++row)
            vdp_line_render(slot.data(), 512, row);
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineRendererSpriteLinks)->Arg(20)->Arg(256);

void BM_CellRendererFrame(benchmark::State& state)
{
    busy_screen();
    std::vector<uint8_t> slot(512 * 256);
    for (auto _ : state) {
        vdp_cell_render_frame(slot.data(), 512);
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellRendererFrame);

} // namespace
