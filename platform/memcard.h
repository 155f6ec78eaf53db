// The memory-card client, standing in for the console's: the card in port 0,
// slot 0 is the host folder of the file layer's "mc0:" device (see
// platform/fileio.h for its host options: folder, size, no card).  Every call
// is synchronous and answers at once.
//
// Results: 0 or a count on success; MC_NO_CARD for an empty slot or any other
// port or slot, MC_NOT_BOUND before mcInit, MC_NOT_FOUND for a missing file
// or folder.  All are below -1.
#pragma once

#include <cstdint>

enum : int {
    MC_NO_CARD = -10,
    MC_NOT_FOUND = -4,
    MC_NOT_BOUND = -100,
};

// Attribute bits of a directory entry.
enum : uint16_t {
    MC_ATTR_FILE = 0x0010,
    MC_ATTR_FOLDER = 0x0020,
};

// Time of a directory entry, local time of the host.
struct mc_time {
    uint8_t unused, second, minute, hour, day, month;
    uint16_t year;
};

// One 64-byte directory entry: the byte size at offset 16, the name at 32.
struct mc_dir_entry {
    mc_time created;
    mc_time modified;
    uint32_t size;
    uint16_t attributes;
    uint16_t unused0;
    uint32_t unused1[2];
    char name[32];
};
static_assert(sizeof(mc_dir_entry) == 64);

// Binds the memory-card server; the other calls answer MC_NOT_BOUND before.
int mcInit(int type);
// Card information: 0 with a card inserted (type 2, free space in KB of the
// card less what its files take, format 1); each output pointer may be null.
int mcGetInfo(int port, int slot, int* type, int* free, int* format);
// Lists the entries of one folder that match `name`'s last part ('*' any run
// of characters, '?' one character), at most max_entries of them, sorted by
// name.  "/zevo" asks for the folder itself.  Returns the count, MC_NOT_FOUND
// when the folder of the pattern is missing.  Mode must be 0.
int mcGetDir(int port, int slot, const char* name, unsigned mode, int max_entries, mc_dir_entry* table);
// Deletes a file or an empty folder given without the device prefix.
int mcDelete(int port, int slot, const char* name);
