// The first release's ROM list: the images of the ROM folder alone, listed
// once at start-up in one flat table, and its screen: ten entries at a time,
// moved through with the d-pad (held directions repeat, LEFT and RIGHT page
// by ten), CROSS choosing the highlighted cartridge and TRIANGLE going back.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/cdvd.h"
#include "frontend/frontend.h"
#include "frontend/menus.h"
#include "frontend/rom_list.h"
#include "platform/ee_memory.h"
#include "platform/pad.h"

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

int ui_rom_list_input()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    const uint16_t word = s.word = pad_read_menu();
    if (word & ps2pad::cross)
        return 1;
    if (word & ps2pad::triangle)
        return 2;
    ui_list_cursor& c = s.cursor;
    const auto count = static_cast<int64_t>(ui_rom_list.count);
    if (c.move(word, ui_rom_list.count, UI_ROM_LIST_ROWS))
        return 0;
    const bool left = word & ps2pad::left && c.countdown == 0 && c.first >= 11;
    const bool right = !left && word & ps2pad::right && c.countdown == 0 && c.first < count - 16 &&
                       c.selected + 10 < count;
    if (left || right) {
        // A page of ten; the cursor keeps its row.
        c.first = left ? c.first - 10 : c.first + 10;
        c.selected = left ? c.selected - 10 : c.selected + 10;
        c.repeat_step();
        return 0;
    }
    if (!(word & (ps2pad::up | ps2pad::down)))
        c.repeats = 0;
    return 0;
}

const char* ui_rom_list_screen()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    s.pulse.start();
    ui_upload_menu_pictures();
    ui_rom_list_window(ui_window_open);
    for (;;) {
        const int action = ui_rom_list_input();
        if (action == 1 && ui_rom_list.count > 0) {
            s.reopen = 1;
            break;
        }
        if (action == 2) {
            s.reopen = 0;
            break;
        }
        ui_rom_list_draw_window();
        for (uint32_t row = 0; row < UI_ROM_LIST_ROWS && s.cursor.first + row < ui_rom_list.count; ++row) {
            const uint32_t entry = s.cursor.first + row;
            ui_rom_list_draw_row(row, 26, ui_rom_list.table[entry].name, entry == s.cursor.selected);
        }
        ui_present();
    }
    ui_rom_list_window(ui_window_close);
    if (!s.reopen)
        return nullptr;
    ui_rom_list_show_loading();
    return ui_rom_list.table[s.cursor.selected].path;
}
