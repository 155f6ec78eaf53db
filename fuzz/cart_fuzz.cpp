// Cartridge files: loaded through the console's file path (plain or
// interleaved), parsed, and run for a frame.
#include "core/cart.h"
#include "frontend/frontend.h"
#include "fuzz/harness.h"
#include "platform/fileio.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    std::vector<bytes> out = cartridges();
    // An interleaved copy of the first: a 512-byte header, then 16 KB blocks
    // holding the odd bytes before the even ones.
    if (!out.empty() && out[0].size() >= 0x4000) {
        const bytes& plain = out[0];
        bytes smd(512);
        smd[1] = 3;
        smd[8] = 0xAA;
        smd[9] = 0xBB;
        smd[10] = 0x06;
        for (size_t b = 0; b + 0x4000 <= plain.size(); b += 0x4000) {
            for (size_t k = 1; k < 0x4000; k += 2)
                smd.push_back(plain[b + k]);
            for (size_t k = 0; k < 0x4000; k += 2)
                smd.push_back(plain[b + k]);
        }
        out.push_back(std::move(smd));
    }
    return out;
}

void start()
{
    start_console();
    fio_set_device_root("cdfs", scratch().c_str());
}

void run(const uint8_t* data, size_t size)
{
    write_file(scratch() / "fuzz.bin", data, size);
    char path[] = "cdfs:fuzz.bin";
    try {
        cart_load_file(path);
    } catch (const EmulationError&) {
        return;
    }
    run_frames(1);
}

} // namespace fuzz
