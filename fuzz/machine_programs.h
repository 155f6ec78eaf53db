// The machine targets' inputs: an options byte, then a program.  Options:
// bit 0 PAL timing, bit 1 the cell renderer, bit 2 the sound off.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cart.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "fuzz/harness.h"

namespace fuzz {

// Frames each program runs.
inline constexpr int program_frames = 2;

inline void apply_options(uint8_t options)
{
    machine_pal = options & 1;
    frontend_options.renderer = options >> 1 & 1;
    frontend_options.sound_on = (options >> 2 & 1) ^ 1;
}

// A cartridge whose code starts at 0x200: the stack at the top of work RAM,
// every other vector at an RTE in the header's last word.
inline bytes program_cartridge(const uint8_t* code, size_t size)
{
    bytes image(0x200 + size);
    const auto put_long = [&image](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put_long(0, 0x00FFFE00);
    put_long(4, 0x200);
    for (size_t at = 8; at < 0x100; at += 4)
        put_long(at, 0x1FE);
    std::memcpy(&image[0x100], "SEGA MEGA DRIVE ", 16);
    std::memcpy(&image[0x180], "GM", 2);
    std::memcpy(&image[0x1F0], "JUE", 3);
    image[0x1FE] = 0x4E; // RTE
    image[0x1FF] = 0x73;
    if (size)
        std::memcpy(&image[0x200], code, size);
    return image;
}

// Runs a program input: the options byte applied, the machine started by
// `load` on the bytes after it, then program_frames frames.
template <class Load> void run_program(const uint8_t* data, size_t size, Load load)
{
    if (size == 0)
        return;
    apply_options(data[0]);
    load(data + 1, size - 1);
    run_frames(program_frames);
}

} // namespace fuzz
