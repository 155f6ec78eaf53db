// The CD/DVD server's replies to the client: a find and two listings.
#include "fuzz/cdvd_host.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    // A found file, then a listing of three entries in one chunk.
    bytes out;
    uint8_t found[1024 + sizeof(cdvd_toc_entry)] = {1};
    std::strcpy(reinterpret_cast<cdvd_toc_entry*>(found + 1024)->name, "SONIC.BIN");
    put_reply(out, found, sizeof found);
    put_listing(out, {"GAMES/", "A.BIN", "B.SMD"});
    return {out};
}

void start() { start_cdvd_host(); }

void run(const uint8_t* data, size_t size)
{
    cdvd_host_replies(data, size);
    static cdvd_toc_entry table[1024];
    cdvd_toc_entry entry;
    cdvd_find_file("\\RoMs\\SONIC.BIN", &entry);
    cdvd_get_dir("/RoMs/", ".smd, .bin", table, 1024);
    cdvd_get_dir("/RoMs/GAMES/", nullptr, table, 7);
}

} // namespace fuzz
