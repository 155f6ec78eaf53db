// Random 68000 programs run for a few frames with the VDP, sound and bus
// traffic they cause.  Input: the options byte (machine_programs.h), then
// the code placed at 0x200 (at most 64 KB).
#include <algorithm>

#include "fuzz/machine_programs.h"

namespace fuzz {

constexpr size_t code_max = 0x10000;

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    for (const bytes& image : cartridges()) {
        if (image.size() <= 0x200)
            continue;
        bytes seed{0};
        seed.insert(seed.end(), image.begin() + 0x200, image.begin() + std::min(image.size(), 0x200 + code_max));
        out.push_back(std::move(seed));
    }
    out.push_back({0, 0x60, 0xFE}); // bra.s *
    return out;
}

void start() { start_console(); }

void run(const uint8_t* data, size_t size)
{
    run_program(data, size, [](const uint8_t* code, size_t n) {
        const bytes image = program_cartridge(code, std::min(n, code_max));
        start_image(image.data(), image.size());
    });
}

} // namespace fuzz
