// The 68000 memory map's hot path: one indexed indirect call per access.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/cart.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "tests/core/cart_fixture.h"

namespace {

// A 1 MB image with a plain header, started once.
void start_machine()
{
    // The image is static because the started machine keeps reading cartridge bytes from this
    // buffer for the whole process.
    static std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(0x100000 + CART_IMAGE_PAD);
        for (size_t i = 0; i < 0x100000; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        zevo_test::start_modules_once();
        machine_start_image(bytes.data(), 0x100000);
        return bytes;
    }();
    (void)image;
}

// Array selects one 4096-entry handler table, one handler per 4 KB page of the 24-bit bus. Base
// plus the masked address keeps each access inside one region and aligned; for example, 0xFFFFE
// gives even addresses within 1 MB.
template <mem68k_fetch_fn (mem68k_page_table_t::*Array)[4096], uint32_t Base, uint32_t Mask>
void fetch_loop(benchmark::State& state)
{
    start_machine();
    uint32_t address = 0, sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            const uint32_t a = Base + (address & Mask);
            sum += (mem68k_page_table.*Array)[a >> 12](a);
            // The 0x1F2 stride moves about half a page per access, so successive calls reach
            // different handler pages.
            address += 0x1F2;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

void BM_RomFetchWord(benchmark::State& s) { fetch_loop<&mem68k_page_table_t::fetch_word, 0, 0xFFFFE>(s); }
void BM_RamFetchLong(benchmark::State& s) { fetch_loop<&mem68k_page_table_t::fetch_long, 0xFF0000, 0xFFFC>(s); }
void BM_Z80AreaFetchByte(benchmark::State& s) { fetch_loop<&mem68k_page_table_t::fetch_byte, 0xA00000, 0x1FFF>(s); }

void BM_Z80WindowFetch(benchmark::State& state)
{
    start_machine();
    // With bank_base at 0, the reads of 0x8000 to 0x80FF all go through page 0x80 of the Z80's
    // 256-byte page table.
    cpuz80_bus.bank_base = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a = 0x8000; a < 0x8100; ++a)
            sum += memz80_page_table.fetch[a >> 8](static_cast<uint16_t>(a));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

} // namespace

BENCHMARK(BM_RomFetchWord);
BENCHMARK(BM_RamFetchLong);
BENCHMARK(BM_Z80AreaFetchByte);
BENCHMARK(BM_Z80WindowFetch);
