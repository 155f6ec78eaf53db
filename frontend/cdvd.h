// The client of the IOP's CD/DVD file-system module (server 0x0B001337): finds
// and lists the CD's files.  Every operation but cdvd_init returns -1 without
// sending anything while the client is not initialised.
#pragma once

#include <cstdint>

#include "platform/sif.h"

inline constexpr uint32_t cdvd_file_system_id = 0x0B001337;
inline constexpr int cdvd_chunk_max = 128;

// One directory entry as the module returns it.
struct cdvd_toc_entry {
    uint8_t module_data[8];
    uint8_t flags;  // bit 1: a folder
    uint8_t module_more[3];
    char name[132];  // zero-terminated
};
static_assert(sizeof(cdvd_toc_entry) == 144);
inline constexpr uint8_t cdvd_folder_flag = 0x02;

struct cdvd_state_t {
    sif_rpc_client client;
    alignas(64) uint8_t rpc_buffer[1024 + cdvd_chunk_max * sizeof(cdvd_toc_entry)];
    uint32_t initialised;
};
extern cdvd_state_t cdvd_state;
// The buffer of every request and reply under its own name.
inline auto& cdvd_rpc_buffer = cdvd_state.rpc_buffer;

// Binds, waiting for the server as long as it takes; -1 when binding fails.
int cdvd_init();
// Finds a file or folder: the module's result (> 0 found) with its entry.
int cdvd_find_file(const char* path, cdvd_toc_entry* entry);
// Lists a folder's subfolders and its files that match filter (".smd, .bin";
// null for all files) into table: the number of entries placed (at most max).
int cdvd_get_dir(const char* path, const char* filter, cdvd_toc_entry* table, int max);
int cdvd_request_4();
int cdvd_request_5();
int cdvd_request_6(int value);

// Starts a folder listing (function 2): the path from byte path_at of the
// request (what lies before it is the caller's), the filter at byte 1024 or a
// zero word for none.  The module's count of matching entries, -1 when the
// call does not go through.
int cdvd_start_listing(const char* path, int path_at, const char* filter);
// Word 0 of the next request.
void cdvd_set_request_word(int32_t value);

// The chunks of a listing that the module has started with total entries, at
// most max of them into table: the number of entries placed.  Each chunk
// counts as at most 128 entries, a chunk of none (or a negative count) ends
// the listing, and every name placed is terminated inside its field.
int cdvd_fetch_listing(int total, cdvd_toc_entry* table, int max);
