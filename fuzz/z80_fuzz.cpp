// Random Z80 programs run for a few frames with the bus released to the Z80,
// reaching the YM2612, the PSG, the VDP and the banked 68000 memory.
// Input: the options byte (machine_programs.h), then Z80 RAM from 0 (at
// most 8 KB).  The 68000 waits in a loop meanwhile.
#include <algorithm>
#include <cstring>

#include "core/cpu68k.h"
#include "fuzz/machine_programs.h"
#include "z80/cpuz80.h"

namespace fuzz {

namespace {

const bytes& idle_cartridge()
{
    static const uint8_t loop[] = {0x60, 0xFE}; // bra.s *
    static const bytes image = program_cartridge(loop, sizeof loop);
    return image;
}

bytes with_options(const uint8_t* ram, size_t size)
{
    bytes seed{0};
    seed.insert(seed.end(), ram, ram + std::min<size_t>(size, CPUZ80_RAM_SIZE));
    return seed;
}

} // namespace

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    // The sound drivers of the free cartridges as they stand after a second.
    start_console();
    for (const bytes& image : cartridges()) {
        start_image(image.data(), image.size());
        run_frames(60);
        if (std::any_of(cpuz80_ram, cpuz80_ram + CPUZ80_RAM_SIZE, [](uint8_t b) { return b != 0; }))
            out.push_back(with_options(cpuz80_ram, CPUZ80_RAM_SIZE));
    }
    for (const auto& p : files_in(build_dir() / "testroms", {".z80.bin"})) {
        const bytes program = read_file(p);
        out.push_back(with_options(program.data(), program.size()));
    }
    const bytes zex = read_file(testdata() / "zex" / "zexdoc.com");
    if (!zex.empty())
        out.push_back(with_options(zex.data(), zex.size()));
    out.push_back({0, 0x18, 0xFE}); // jr $
    return out;
}

void start() { start_console(); }

void run(const uint8_t* data, size_t size)
{
    run_program(data, size, [](const uint8_t* ram, size_t n) {
        start_image(idle_cartridge().data(), idle_cartridge().size());
        std::memcpy(cpuz80_ram, ram, std::min<size_t>(n, CPUZ80_RAM_SIZE));
        cpuz80_release_reset();
        cpuz80_bus_release();
    });
}

} // namespace fuzz
