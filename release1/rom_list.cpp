// The first release's start-up listing: the images of the ROM folder alone,
// in one flat table.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/cdvd.h"
#include "frontend/frontend.h"
#include "frontend/rom_list.h"
#include "platform/ee_memory.h"

namespace {

constexpr int listing_max = 1024;

// A cartridge image that can be opened from the list: a file whose path fits.
bool listable(const cdvd_toc_entry& e, size_t folder_length)
{
    return (e.flags & cdvd_folder_flag) == 0 && folder_length + std::strlen(e.name) < rom_path_size;
}

void fill_entry(rom_entry& e, const char* folder, const char* file)
{
    std::snprintf(e.path, sizeof e.path, "%s%s", folder, file);
    rom_display_name(e.name, sizeof e.name, file);
}

} // namespace

void ui_build_rom_list()
{
    auto* listing = static_cast<cdvd_toc_entry*>(ee_alloc(listing_max * sizeof(cdvd_toc_entry), 16));
    if (listing == nullptr)
        ui_show_error("Failed to allocate memory", 1);
    if (cdvd_find_file("\\RoMs", listing) < 1)
        ui_show_error("Failed to find rom directory", 1);
    char folder[sizeof listing->name + 2];
    std::snprintf(folder, sizeof folder, "/%s/", listing->name);

    const size_t folder_length = std::strlen(folder);
    const int total = cdvd_get_dir(folder, ".smd, .bin", listing, listing_max);
    // Subfolders come in the listing too: only files count.
    const int files = static_cast<int>(std::count_if(listing, listing + std::max(total, 0),
                                                     [&](const cdvd_toc_entry& e) { return listable(e, folder_length); }));
    if (files < 1)
        ui_show_error("No roms found on CD", 1);

    auto* table = static_cast<rom_entry*>(ee_alloc(static_cast<size_t>(files) * sizeof(rom_entry), 16));
    if (table == nullptr)
        ui_show_error("Failed to allocate memory", 1);
    uint32_t count = 0;
    for (int i = 0; i < total; ++i)
        if (listable(listing[i], folder_length))
            fill_entry(table[count++], folder, listing[i].name);
    ui_rom_list = {table, count};
    ee_free(listing);
}
