// The CD/DVD file-system module of the IOP in the stand-in: an RPC server that
// finds and lists the CD's files, and the device "cdfs:" that reads them.  The
// CD is a host folder; names match case-insensitively, as on a CD, and every
// listing comes in the order a CD directory keeps its names (by name, then by
// extension, upper case, the shorter padded with spaces), the same on every
// machine.
//
// Directory entry (144 bytes): bytes 4-7 the file's size (0 for a folder),
// byte 8 flags (bit 1 set for a folder), bytes 12-143 the name, zero-terminated
// (host names too long for it are left out of listings).
//
// Functions (32-bit little-endian words):
//   1  find: the path in bytes 0-1023; reply word 0 = 1 found, 0 not found,
//      bytes 1024-1167 the entry
//   2  start a listing: either the folder path from byte 0, or a mode word
//      below 32 at byte 0 and the path from byte 4; a filter of
//      comma-separated extensions in bytes 1024-1151 (".smd, .bin"), or a
//      zero word for none; reply word 0 = entries in the listing (the
//      folder's subfolders and its files that match), -1 for no such folder
//   3  next chunk: at most word 0 (up to 128) entries; reply word 0 = their
//      count, the entries from byte 1024
//   4, 5, 6  answered without effect (word 0 = 0)
// A path without its terminator inside its field is refused with -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t cdvd_server_id = 0x0B001337;
inline constexpr uint32_t cdvd_entry_size = 144;
inline constexpr uint32_t cdvd_entry_name_size = 132;
inline constexpr uint32_t cdvd_chunk_entries = 128;
inline constexpr uint32_t cdvd_buffer_size = 1024 + cdvd_chunk_entries * cdvd_entry_size;

// Host side: the folder that stands in for the CD (ZEVO_CDFS_ROOT, default
// "cd" in the working directory), read when the module starts.
struct cdvd_host_t {
    std::string root;
};
extern cdvd_host_t cdvd_host;

struct cdvd_entry_bytes {
    uint8_t bytes[cdvd_entry_size];
};

struct cdvd_server_state_t {
    alignas(64) uint8_t buffer[cdvd_buffer_size];
    std::string root;
    std::vector<cdvd_entry_bytes> listing;  // the listing being fetched
    size_t next;                            // its next entry
    std::vector<int> files;                 // host descriptors of open "cdfs:" files, -1 = free
    uint32_t refused;
};
extern cdvd_server_state_t cdvd_server_state;

// The module's start: registers the server and the device "cdfs:" over
// cdvd_host.root.  0, or negative when either cannot be registered.
int cdvd_server_start();
// What an IOP reboot does to the module: the server and the device are gone,
// its open files closed.
void cdvd_server_stop();
