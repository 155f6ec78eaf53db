// The second release's ROM browser: the folders below the CD's "/RoMs", each
// listed with its subfolders (under a small folder picture) before its
// cartridge images, ".." leading back up from any folder below the root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/cdvd.h"
#include "frontend/rom_list.h"
#include "frontend/text.h"

// One row of the browser.
struct rom_dir_entry {
    char name[64];            // display name: a folder's name, or an image's name less its extension
    char path[rom_path_size]; // an image's whole CD path; a folder's own name; empty for ".."
    uint32_t directory;       // 1 folder (".." included), 0 cartridge image
};

// Rows of one folder; a folder below the root keeps at most one less of its
// listing, for "..".
inline constexpr int ROM_DIR_ENTRIES = 4000;
// The current folder's path: at most 255 characters.
inline constexpr size_t ROM_DIR_PATH_SIZE = 256;

struct ui_rom_browser_t {
    rom_dir_entry* table;          // ROM_DIR_ENTRIES rows, allocated at start-up
    uint32_t count;                // rows of the current folder
    cdvd_toc_entry* listing;       // the CD/DVD module's listing, ROM_DIR_ENTRIES entries, 16-byte aligned
    char path[ROM_DIR_PATH_SIZE];  // the current folder: "/RoMs" as the CD spells it, then "/" and each folder entered
    uint32_t depth;                // folders entered below the root
};
extern ui_rom_browser_t ui_rom_browser;

// The folder picture: the datafile's "zevo-folder.iif", 16 x 16, header
// included, in a 16-byte aligned block kept for the life of the program.
extern iif_image* ui_folder_picture;

// Lists a folder's subfolders and its files that match filter; mode 1 asks
// for the listing the browser shows.  The number of entries placed in table
// (at most max), -1 when the client is not initialised.
int cdvd_get_dir(const char* path, const char* filter, int mode, cdvd_toc_entry* table, int max);

// Rebuilds the rows for the current folder: ".." first when depth is not 0,
// then its folders, then the images whose whole path fits a row (the path
// "cdfs:" opens), each group in the CD's order.
void ui_list_rom_dir(int depth);
// Moves the browser into the folder of a row (".." to the parent) and lists
// it with the cursor on its first row; false when the path of the folder
// would pass 255 characters (nothing changes then).
bool ui_rom_browser_enter(const rom_dir_entry& folder);
// Draws the folder picture's 14 x 12 texels at (x, y), in 12.4 fixed point.
void ui_draw_folder_image(int x, int y);
