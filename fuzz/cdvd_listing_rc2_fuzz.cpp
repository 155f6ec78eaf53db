// The second release's folder listings: the CD/DVD server's replies made into
// the browser's rows, at the root, in a folder entered from it, and back.
#include <algorithm>
#include <cstdlib>

#include "fuzz/cdvd_host.h"
#include "release2/browser.h"

namespace fuzz {

namespace {

rom_dir_entry rows[ROM_DIR_ENTRIES];
alignas(16) cdvd_toc_entry listing[ROM_DIR_ENTRIES];

// Every row within the table and its texts terminated.
void check_rows()
{
    const ui_rom_browser_t& br = ui_rom_browser;
    if (br.count > ROM_DIR_ENTRIES)
        std::abort();
    for (uint32_t i = 0; i < br.count; ++i)
        if (!std::memchr(rows[i].name, 0, sizeof rows[i].name) || !std::memchr(rows[i].path, 0, sizeof rows[i].path))
            std::abort();
}

} // namespace

std::vector<bytes> seeds()
{
    // The root with two folders and two images, then "Pads" with a folder
    // and an image, then the root again.
    bytes out;
    put_listing(out, {"Pads/", "Tests/", "Sonic.bin", "Road_Race_2.smd"});
    put_listing(out, {"Six/", "sixbutton_show.bin"});
    put_listing(out, {"Pads/", "Tests/", "Sonic.bin", "Road_Race_2.smd"});
    return {out};
}

void start()
{
    start_cdvd_host();
    ui_rom_browser.table = rows;
    ui_rom_browser.listing = listing;
}

void run(const uint8_t* data, size_t size)
{
    cdvd_host_replies(data, size);
    ui_rom_browser_t& br = ui_rom_browser;
    std::strcpy(br.path, "/RoMs");
    br.depth = 0;
    ui_list_rom_dir(0);
    check_rows();
    // Into the first folder listed, then up again.
    const rom_dir_entry* first =
        std::find_if(rows, rows + br.count, [](const rom_dir_entry& r) { return r.directory != 0; });
    if (first == rows + br.count)
        return;
    const rom_dir_entry folder = *first; // the listing rewrites the rows
    if (!ui_rom_browser_enter(folder))
        return;
    check_rows();
    if (br.count == 0 || rows[0].path[0] != 0 || !ui_rom_browser_enter(rows[0]))
        std::abort(); // ".." leads every folder below the root
    check_rows();
}

} // namespace fuzz
