// Cartridge images: loading a plain (.bin) or interleaved (.smd) file, the
// cartridge header and the battery-backed RAM (SRAM) window it announces.
#pragma once

#include <cstdint>

// Bytes of zeros kept after every image, so that word and long reads that
// start inside the image may run past its end.
constexpr uint32_t CART_IMAGE_PAD = 16;

// The loaded image, in 68000 byte order: 68000 address a is data[a].
struct cart_image_t {
    uint8_t* data;    // null when no image is loaded
    uint32_t length;  // in bytes
    uint32_t owned;   // 1: allocated by the loader, freed at the next load
};
extern cart_image_t cart_image;

enum cart_kind : uint32_t { CART_KIND_OTHER = 0, CART_KIND_GAME = 1, CART_KIND_AI = 2 };

// The parsed header (image offsets 0x100-0x1FF); text fields are cleaned and
// NUL-terminated.
struct cart_info_t {
    char console[17];       // 0x100
    char copyright[17];     // 0x110, publisher and date
    char name_domestic[49]; // 0x120
    char name_overseas[49]; // 0x150
    uint32_t kind;          // 0x180: "GM" or "AI"
    char product_code[13];  // 0x182
    uint16_t checksum;      // computed over the image after its header
    char memo[29];          // 0x1C8
    char country[17];       // 0x1F0 without zeros and spaces
    uint8_t japan, usa, europe;
};
extern cart_info_t cart_info;

// The header that starts the SRAM buffer (and the cartridge's SRAM file);
// the SRAM bytes follow it.
struct sram_file_header {
    char name_domestic[64];  // at most 49 bytes, zero-padded
};
constexpr uint32_t SRAM_FILE_HEADER_SIZE = sizeof(sram_file_header);

// The SRAM window: 68000 address a in [start, end) is data[a - start].
struct cart_sram_t {
    uint8_t* buffer;          // 16-byte aligned, header + length bytes; null without SRAM
    uint8_t* data;            // buffer + SRAM_FILE_HEADER_SIZE
    uint32_t start;           // even
    uint32_t end;             // exclusive, even, at most 0x1000000
    uint32_t length;          // end - start; 0 = no SRAM
    uint32_t mapped;          // 1: the SRAM handlers sit on the window's pages
    uint32_t write_protected; // 1: writes are dropped
};
extern cart_sram_t cart_sram;

// Loads, parses and starts the image in the file `path` (which may be
// rewritten: '/' becomes '\').  Returns 0; every failure ends in
// ui_emulation_error.
int cart_load_file(char* path);
// Fills cart_info from cart_image and sets up cart_sram.
void cart_parse_header();

// The pieces of cart_load_file and cart_parse_header that both releases
// share: reading the file at `path` (as given) into cart_image, detected and
// de-interleaved; the header parse with the country letters J, U and E; the
// log line of a loaded image.
void cart_read_file(const char* path);
void cart_parse_header_common();
void cart_log_loaded();
// Copies and cleans a header text field of n bytes into dst (n + 1 bytes).
void cart_clean_text(char* dst, const uint8_t* src, int n);
// The 16-bit sum of the big-endian words of the buffer.
uint16_t cart_checksum(const uint8_t* data, uint32_t length);
// Frees the image (when owned) and the SRAM buffer; nothing is loaded after.
void cart_unload();
