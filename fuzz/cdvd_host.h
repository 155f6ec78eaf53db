// The listing targets' CD/DVD server: a stand-in registered under the CD/DVD
// module's number that copies each reply the client asks for from the input
// in turn, each a 2-byte little-endian length, then that many bytes laid over
// the reply buffer's start (a missing reply reads as a count of 0).
#pragma once

#include <algorithm>
#include <cstring>

#include "frontend/cdvd.h"
#include "fuzz/harness.h"
#include "platform/iop_memory.h"
#include "platform/sif.h"

namespace fuzz {

struct cdvd_host_t {
    const uint8_t* data; // the replies not yet given
    size_t left;
};
inline cdvd_host_t cdvd_host;
alignas(64) inline uint8_t cdvd_host_buffer[sizeof cdvd_rpc_buffer];

inline void* cdvd_host_serve(int, void* buffer, int)
{
    size_t n = 0;
    if (cdvd_host.left >= 2) {
        n = std::min<size_t>(cdvd_host.data[0] | cdvd_host.data[1] << 8, cdvd_host.left - 2);
        n = std::min(n, sizeof cdvd_host_buffer);
        std::memcpy(buffer, cdvd_host.data + 2, n);
        cdvd_host.data += 2 + n;
        cdvd_host.left -= 2 + n;
    } else {
        std::memset(buffer, 0, 4);
    }
    return buffer;
}

// The server registered and the client bound to it.
inline void start_cdvd_host()
{
    SifInitRpc(0);
    iop_memory_reset();
    sif_register_server(cdvd_file_system_id, cdvd_host_serve, cdvd_host_buffer, sizeof cdvd_host_buffer);
    cdvd_state = {};
    cdvd_init();
}

// The next replies: the input's bytes.
inline void cdvd_host_replies(const uint8_t* data, size_t size) { cdvd_host = {data, size}; }

// Appends one reply to a seed.
inline void put_reply(bytes& out, const void* data, uint16_t n)
{
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// Appends a listing's replies: its number of entries, then one chunk holding
// them (folders flagged by a trailing '/', which is not part of the name).
inline void put_listing(bytes& out, std::initializer_list<const char*> names)
{
    const int32_t total = static_cast<int32_t>(names.size());
    put_reply(out, &total, 4);
    bytes chunk(1024 + names.size() * sizeof(cdvd_toc_entry));
    std::memcpy(chunk.data(), &total, 4);
    auto* e = reinterpret_cast<cdvd_toc_entry*>(chunk.data() + 1024);
    for (const char* name : names) {
        size_t n = std::strlen(name);
        if (n > 0 && name[n - 1] == '/') {
            e->flags = cdvd_folder_flag;
            --n;
        }
        std::memcpy(e->name, name, std::min(n, sizeof e->name - 1));
        ++e;
    }
    put_reply(out, chunk.data(), static_cast<uint16_t>(chunk.size()));
}

} // namespace fuzz
