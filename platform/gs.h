// The Graphics Synthesizer stand-in: 4 MB of local memory, the privileged
// and general registers, the GIF's tag unpacking (PACKED, REGLIST, IMAGE),
// image transfers, and a software rasteriser for every primitive.
//
// Local memory keeps each buffer linear (pixel (x, y) of a buffer of width
// w at base + (y x w + x) x bytes per pixel) instead of the GS's block
// arrangement; pictures that the program keeps apart stay apart, so only a
// program that reads one format through another could tell the difference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t GS_LOCAL_MEMORY_SIZE = 4u << 20;

// A picture read out of the GS: width x height pixels, each the bytes
// R, G, B, A (R in the low byte of the word).
struct gs_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

// Quadwords arriving from GIF path 3 (the GIF DMA channel), 16 bytes each.
void gs_gif_write(const uint8_t* quadwords, uint32_t count);

void gs_priv_write64(uint32_t address, uint64_t value);
uint64_t gs_priv_read64(uint32_t address);

// The host side of a local-to-host transfer (TRXDIR 1): copies up to bytes
// of the rectangle into out (zeros past its end); returns the bytes copied.
uint32_t gs_download_read(uint8_t* out, uint32_t bytes);
// The GIF's status word: OPH (bit 9, a tag's data under way) and DIR
// (bit 12, the bus direction of BUSDIR).
uint32_t gs_gif_stat();

// The whole local memory (GS_LOCAL_MEMORY_SIZE bytes).
uint8_t* gs_local_memory();

// Reads a rectangle of a buffer at a GS byte address, buffer width in pixels
// and pixel format, converted to 8-bit RGBA (16-bit colours widened by a
// shift of 3; 8- and 4-bit indices returned as grey levels; depth formats as
// their value in the low bits).
gs_picture gs_read_buffer(uint32_t address, uint32_t buffer_width, uint32_t format,
                          uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// What the display circuits show now: the frame buffer chosen by DISPFB1 and
// DISPLAY1 (read circuit 1), merged over BGCOLOR as PMODE says, at its own
// resolution (DW + 1) / (MAGH + 1) x (DH + 1) / (MAGV + 1).  Alpha is 0xFF.
gs_picture gs_read_display();

// Power-on state: registers cleared and local memory zeroed.
void gs_power_on();

// Counters for tests and diagnostics.
struct gs_stats_t {
    uint64_t primitives;       // primitives drawn
    uint64_t transfer_qwords;  // image quadwords received
    uint32_t resets;           // CSR resets
};
const gs_stats_t& gs_stats();
