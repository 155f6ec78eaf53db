/*
 * A remote-procedure client for the IOP module that finds and lists the CD's files. Each request
 * and reply uses the one buffer, cdvd_rpc_buffer: the path is in bytes 0-1023, the filter or the
 * entries start at byte 1024, and word 0 (little-endian) carries a count, an argument or the
 * module's result. cdvd_init must bind the client first. A listing is two steps:
 * cdvd_start_listing returns the number of entries, then cdvd_fetch_listing pulls them in chunks.
 */
#include "frontend/cdvd.h"

#include <algorithm>
#include <cstring>

// The one client and buffer every call here shares; cdvd_rpc_buffer in the header names this
// buffer.
cdvd_state_t cdvd_state;

namespace {

// The server's function numbers, counted from 1 in this order.
enum cdvd_request : int { CDVD_FIND = 1, CDVD_LIST, CDVD_CHUNK, CDVD_REQUEST_4, CDVD_REQUEST_5, CDVD_REQUEST_6 };

// A request's path takes bytes 0-1023 and its filter the 128 bytes after them. Replies place their
// entries from byte 1024, which is 1024 + 128 * 144 = 19456 bytes, the whole buffer for a full
// chunk.
constexpr int path_field = 1024;
constexpr int filter_field = 128;
constexpr int entries_at = 1024;

uint8_t* buffer() { return cdvd_rpc_buffer; }

// Assembled byte by byte, whatever the CPU's byte order. The top byte is widened to unsigned
// before its shift into bit 31; bytes 05 00 00 00 give 5, bytes FF FF FF FF give -1.
int32_t word0() { return static_cast<int32_t>(buffer()[0] | buffer()[1] << 8 | buffer()[2] << 16 |
                                              static_cast<uint32_t>(buffer()[3]) << 24); }

void set_word0(int32_t v)
{
    for (int i = 0; i < 4; ++i)
        buffer()[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The request and the reply share the buffer, so the reply overwrites what was sent; true when
// SifCallRpc returns 0 or more.
bool sent(int function, int send_size, int receive_size)
{
    return SifCallRpc(&cdvd_state.client, function, 0, cdvd_rpc_buffer, send_size, cdvd_rpc_buffer, receive_size,
                      nullptr, nullptr) >= 0;
}

// Word 0 of the reply; -1 when the call did not go through.
int call(int function, int send_size, int receive_size)
{
    return sent(function, send_size, receive_size) ? word0() : -1;
}

// Entries of the reply into place, each, its name terminated inside its field.
void take_entries(cdvd_toc_entry* to, int offset, int count)
{
    std::memcpy(to, buffer() + offset, static_cast<size_t>(count) * sizeof(cdvd_toc_entry));
    for (int i = 0; i < count; ++i)
        to[i].name[sizeof to[i].name - 1] = 0;
}

}  // namespace

int cdvd_init()
{
    auto& c = cdvd_state;
    if (SifBindRpc(&c.client, cdvd_file_system_id, 0) < 0)
        return -1;
    // A bind can return without a server while the module has not yet registered, so it is retried
    // after each busy pause; it never gives up.
    while (c.client.server == nullptr) {
        for (int i = 0x10000; i > 0; --i)
            asm volatile("");  // a pause before asking again
        SifBindRpc(&c.client, cdvd_file_system_id, 0);
    }
    c.initialised = 1;
    return 0;
}

int cdvd_find_file(const char* path, cdvd_toc_entry* entry)
{
    if (!cdvd_state.initialised)
        return -1;
    // strncpy pads the rest of the 1024-byte field with zeros.
    std::strncpy(reinterpret_cast<char*>(buffer()), path, path_field);
    if (!sent(CDVD_FIND, path_field, path_field + static_cast<int>(sizeof(cdvd_toc_entry))))
        return -1;
    // The entry is copied from byte 1024 whatever the result, so the caller must check the
    // returned word before using it.
    take_entries(entry, path_field, 1);
    return word0();
}

int cdvd_start_listing(const char* path, int path_at, const char* filter)
{
    char* request = reinterpret_cast<char*>(buffer());
    // Bytes before path_at are not touched and reach the module as the caller left them.
    const size_t room = static_cast<size_t>(path_field - path_at);
    std::strncpy(request + path_at, path, room);
    if (path_at > 0)
        request[path_field - 1] = 0; // a path that fills its field keeps its terminator
    if (filter != nullptr)
        std::strncpy(request + path_field, filter, filter_field);
    else
        std::memset(buffer() + path_field, 0, 4);
    // Sends the path and filter fields, 1152 bytes, and takes back only word 0.
    return call(CDVD_LIST, path_field + filter_field, 4);
}

void cdvd_set_request_word(int32_t value) { set_word0(value); }

int cdvd_fetch_listing(int total, cdvd_toc_entry* table, int max)
{
    // A negative total keeps the loop from running and is returned as is.
    const int n = std::min(total, max);
    int done = 0;
    while (done < n) {
        // Each round asks for up to 128 entries; the module's answer in word 0 is capped at 128
        // again. For total 300 and max 200, the first round places 128 and the second places 72 of
        // up to 128, so 200 are returned.
        set_word0(cdvd_chunk_max);
        const int k = std::min(call(CDVD_CHUNK, 4, static_cast<int>(sizeof cdvd_rpc_buffer)), cdvd_chunk_max);
        if (k <= 0)
            break;
        const int take = std::min(k, n - done);
        take_entries(table + done, entries_at, take);
        done += take;
    }
    return n < 0 ? n : done;
}

int cdvd_request_4()
{
    if (!cdvd_state.initialised)
        return -1;
    // The module's answer is ignored; no bytes go either way and 0 means only that the client is
    // bound.
    call(CDVD_REQUEST_4, 0, 0);
    return 0;
}

int cdvd_request_5()
{
    if (!cdvd_state.initialised)
        return -1;
    // Four bytes each way; returns the module's word 0, or -1 when the call fails.
    return call(CDVD_REQUEST_5, 4, 4);
}

int cdvd_request_6(int value)
{
    if (!cdvd_state.initialised)
        return -1;
    set_word0(value);
    return call(CDVD_REQUEST_6, 4, 4);
}
