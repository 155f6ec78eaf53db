// A cartridge's SRAM file on the card, opened into a cartridge with an SRAM
// window that a program then reads and writes for a frame before the file
// is written back.
#include <filesystem>

#include "core/cart.h"
#include "fuzz/card_host.h"
#include "fuzz/machine_programs.h"

namespace fuzz {

namespace {

// Copies 256 words from the SRAM window to work RAM and back, inverted.
const bytes& sram_cartridge()
{
    static const bytes image = [] {
        static const uint8_t code[] = {
            0x41, 0xF9, 0x00, 0x20, 0x00, 0x00, // lea 0x200000,a0
            0x43, 0xF9, 0x00, 0xFF, 0x00, 0x00, // lea 0xFF0000,a1
            0x30, 0x3C, 0x00, 0xFF,             // move.w #255,d0
            0x32, 0xD0,                         // loop: move.w (a0),(a1)+
            0x46, 0x58,                         // not.w (a0)+
            0x51, 0xC8, 0xFF, 0xFA,             // dbf d0,loop
            0x60, 0xFE,                         // bra.s *
        };
        bytes b = program_cartridge(code, sizeof code);
        const uint8_t window[] = {'R', 'A', 0xF8, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x3F, 0xFF};
        std::memcpy(&b[0x1B0], window, sizeof window);
        return b;
    }();
    return image;
}

std::filesystem::path sram_file() { return card_folder() / "zevo" / (std::to_string(cart_info.checksum) + ".zvr"); }

} // namespace

std::vector<bytes> seeds()
{
    start_console();
    start_card();
    start_image(sram_cartridge().data(), sram_cartridge().size());
    std::filesystem::remove(sram_file());
    card_sram_open = 0;
    card_open_sram();
    run_frames(1);
    card_flush_sram();
    return {read_file(sram_file())};
}

void start()
{
    start_console();
    start_card();
    start_image(sram_cartridge().data(), sram_cartridge().size());
}

void run(const uint8_t* data, size_t size)
{
    reset_machine();
    write_file(sram_file(), data, size);
    card_sram_open = 0;
    card_open_sram();
    run_frames(1);
    card_flush_sram();
}

} // namespace fuzz
