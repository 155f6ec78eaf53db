// The CD/DVD server's replies to the client: a find and a listing answered
// by a stand-in server that copies each reply from the input in turn.
#include <algorithm>
#include <cstring>

#include "frontend/cdvd.h"
#include "fuzz/harness.h"
#include "platform/iop_memory.h"
#include "platform/sif.h"

namespace fuzz {

namespace {

const uint8_t* reply_data;
size_t reply_left;
alignas(64) uint8_t server_buffer[sizeof cdvd_state.rpc_buffer];

// Each reply: a 2-byte length, then that many bytes over the buffer's start.
void* serve(int, void* buffer, int)
{
    size_t n = 0;
    if (reply_left >= 2) {
        n = std::min<size_t>(reply_data[0] | reply_data[1] << 8, reply_left - 2);
        n = std::min(n, sizeof server_buffer);
        std::memcpy(buffer, reply_data + 2, n);
        reply_data += 2 + n;
        reply_left -= 2 + n;
    } else {
        std::memset(buffer, 0, 4);
    }
    return buffer;
}

void put_reply(bytes& out, const void* data, uint16_t n)
{
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

} // namespace

std::vector<bytes> seeds()
{
    // A found file, then a listing of three entries in one chunk.
    bytes out;
    uint8_t found[1024 + sizeof(cdvd_toc_entry)] = {1};
    std::strcpy(reinterpret_cast<cdvd_toc_entry*>(found + 1024)->name, "SONIC.BIN");
    put_reply(out, found, sizeof found);
    const int32_t total = 3;
    put_reply(out, &total, 4);
    static uint8_t chunk[1024 + 3 * sizeof(cdvd_toc_entry)] = {3};
    for (int i = 0; i < 3; ++i) {
        auto* e = reinterpret_cast<cdvd_toc_entry*>(chunk + 1024 + i * sizeof(cdvd_toc_entry));
        e->flags = i == 0 ? cdvd_folder_flag : 0;
        std::strcpy(e->name, i == 0 ? "GAMES" : i == 1 ? "A.BIN" : "B.SMD");
    }
    put_reply(out, chunk, sizeof chunk);
    return {out};
}

void start()
{
    SifInitRpc(0);
    iop_memory_reset();
    sif_register_server(cdvd_file_system_id, serve, server_buffer, sizeof server_buffer);
    cdvd_state = {};
    cdvd_init();
}

void run(const uint8_t* data, size_t size)
{
    reply_data = data;
    reply_left = size;
    static cdvd_toc_entry table[1024];
    cdvd_toc_entry entry;
    cdvd_find_file("\\RoMs\\SONIC.BIN", &entry);
    cdvd_get_dir("/RoMs/", ".smd, .bin", table, 1024);
    cdvd_get_dir("/RoMs/GAMES/", nullptr, table, 7);
}

} // namespace fuzz
