// Cartridge images built by the tests, and a machine started on them.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "core/memz80.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"

namespace zevo_test {

// A test program built by testroms/ (empty when it was not built).
inline std::vector<uint8_t> read_testrom(const std::string& name)
{
    std::ifstream in(std::string(ZEVO_TESTROMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain image: stack and entry vectors, "SEGA MEGA DRIVE " at 0x100, "GM",
// and a recognisable byte pattern from 0x200 on.
inline std::vector<uint8_t> rom_image(size_t size)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0x200; i < size; ++i)
        image[i] = static_cast<uint8_t>((i * 7 + (i >> 9)) & 0xFF);
    const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::memcpy(image.data(), vectors, sizeof vectors);
    std::memcpy(&image[0x100], "SEGA MEGA DRIVE ", 16);
    std::memcpy(&image[0x180], "GM", 2);
    return image;
}

inline void put_text(std::vector<uint8_t>& image, size_t at, const std::string& text)
{
    std::memcpy(&image[at], text.data(), text.size());
}

inline void put_be32(std::vector<uint8_t>& image, size_t at, uint32_t v)
{
    mem68k_put_be<4>(&image[at], v);
}

// The header of a cartridge with an SRAM window [start, end] (inclusive).
inline void put_sram(std::vector<uint8_t>& image, uint32_t start, uint32_t end)
{
    put_text(image, 0x1B0, "RA");
    put_be32(image, 0x1B4, start);
    put_be32(image, 0x1B8, end);
}

// Runs the six module initialisers once per test program.
inline void start_modules_once()
{
    static const bool started = [] {
        mem68k_init();
        memz80_init();
        vdp_init();
        cpu68k_init();
        cpuz80_init();
        sound_init();
        return true;
    }();
    (void)started;
}

// Starts the machine on an image that the test keeps; unloads it at the end.
class started_image {
public:
    explicit started_image(std::vector<uint8_t> image) : length_(static_cast<uint32_t>(image.size())), bytes_(std::move(image))
    {
        start_modules_once();
        bytes_.resize(bytes_.size() + CART_IMAGE_PAD);
        cart_sram.write_protected = 0;
        machine_start_image(bytes_.data(), length_);
    }
    ~started_image() { cart_unload(); }
    started_image(const started_image&) = delete;
    started_image& operator=(const started_image&) = delete;

    const uint8_t* bytes() const { return bytes_.data(); }

private:
    uint32_t length_;
    std::vector<uint8_t> bytes_;
};

// 68000 accesses through the page tables, size 1, 2 or 4.
inline uint32_t read68k(int size, uint32_t address)
{
    address &= 0xFFFFFF;
    const uint32_t page = address >> 12;
    switch (size) {
    case 1: return mem68k_page_table.fetch_byte[page](address);
    case 2: return mem68k_page_table.fetch_word[page](address);
    default: return mem68k_page_table.fetch_long[page](address);
    }
}

inline void write68k(int size, uint32_t address, uint32_t value)
{
    address &= 0xFFFFFF;
    const uint32_t page = address >> 12;
    switch (size) {
    case 1: mem68k_page_table.store_byte[page](address, value); break;
    case 2: mem68k_page_table.store_word[page](address, value); break;
    default: mem68k_page_table.store_long[page](address, value); break;
    }
}

} // namespace zevo_test
