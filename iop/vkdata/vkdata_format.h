// The datafile's layout, shared by the driver and the tools that build and
// read datafiles.  All integers are 32-bit little endian.
//
//   0   "VKDF"
//   4   entry count n (signed)
//   8   8 bytes, zero
//   16  n entries of 64 bytes: the stored name (56 bytes), the data size, the
//       data offset from the start of the file
//
// A stored name is the name's bytes and its terminating zero, each plus
// vkdata_name_constant (modulo 256), then zeros up to the end of the field.
// An entry's data is stored as a running XOR chain restarting at each entry:
// stored[0] = plain[0], stored[k] = plain[k] ^ stored[k - 1].
#pragma once

#include <cstdint>

inline constexpr char vkdata_magic[4] = {'V', 'K', 'D', 'F'};
inline constexpr uint8_t vkdata_name_constant = 0x5A;
inline constexpr uint32_t vkdata_header_size = 16;
inline constexpr uint32_t vkdata_entry_size = 64;
inline constexpr uint32_t vkdata_name_field = 56;
// A name leaves room for its stored terminator and one zero byte.
inline constexpr uint32_t vkdata_max_name = vkdata_name_field - 2;

// The file's first 16 bytes (its integers little endian, as the IOP holds them).
struct datafile_header {
    char magic[4];          // vkdata_magic
    int32_t count;          // entries in the table
    uint8_t reserved[8];    // zero, not read
};
static_assert(sizeof(datafile_header) == vkdata_header_size);

// One entry of the table that follows the header.
struct datafile_entry {
    char name[vkdata_name_field];  // stored name
    uint32_t size;                 // data size in bytes
    uint32_t offset;               // data offset from the start of the file
};
static_assert(sizeof(datafile_entry) == vkdata_entry_size);
