// The second release's ROM list: a browser of the folders below "/RoMs".
// Ten rows at a time; the cursor wraps around both ends, L1 and L2 jump to
// the first and the last row, LEFT and RIGHT page by ten; CROSS on a folder
// enters it (".." goes back up), on an image chooses it; TRIANGLE goes back
// to the main menu, which finds the same folder and row next time.
#include "release2/browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "platform/ee_memory.h"
#include "platform/gs_regs.h"
#include "platform/pad.h"

ui_rom_browser_t ui_rom_browser;

namespace {

constexpr const char* filter = ".smd, .bin";
constexpr int listing_mode = 1;
constexpr uint32_t folder_size = 16;

// All drawing in this file goes through the shared menu packet buffer.
gif_packet_buffer* const b = &ui_packet_buffer;

// Allocates ROM_DIR_ENTRIES elements of T, 16-byte aligned, the first time only. Later calls
// return the same block, and a null result goes back for the caller to test.
template <typename T> T* allocate_table(T*& table)
{
    if (table == nullptr)
        table = static_cast<T*>(ee_alloc(ROM_DIR_ENTRIES * sizeof(T), 16));
    return table;
}

// No bound is checked here. The invariant is one row per listing entry plus "..", which
// ui_list_rom_dir keeps within ROM_DIR_ENTRIES by asking for one entry less below the root.
rom_dir_entry& add_row(uint32_t directory)
{
    rom_dir_entry& e = ui_rom_browser.table[ui_rom_browser.count++];
    e.directory = directory;
    return e;
}

bool is_folder(const cdvd_toc_entry& e) { return (e.flags & cdvd_folder_flag) != 0; }

// Needs count above 0. With 25 rows and ten shown, selected becomes 24, first 15 and row 9; with 7
// rows, first is 0 and row 6.
void cursor_to_last(ui_list_cursor& c, uint32_t count)
{
    c.selected = count - 1;
    c.first = count < UI_ROM_LIST_ROWS + 1 ? 0 : count - UI_ROM_LIST_ROWS;
    c.row = c.selected - c.first;
}

void cursor_to_first(ui_list_cursor& c) { c.selected = c.first = c.row = 0; }

} // namespace

// Any failure shows an error: the allocations, a missing "/RoMs" or an empty root. The listing
// fetched here is fetched again by ui_list_rom_dir(0) at start-up.
void ui_build_rom_list()
{
    ui_rom_browser_t& br = ui_rom_browser;
    if (allocate_table(br.listing) == nullptr || allocate_table(br.table) == nullptr)
        ui_show_error("Failed to allocate memory", 1);
    if (cdvd_find_file("/RoMs", br.listing) < 1)
        ui_show_error("Failed to find rom directory", 1);
    // The folder's name as the CD spells it (a name of at most 131 characters).
    std::snprintf(br.path, sizeof br.path, "/%s", br.listing[0].name);
    br.depth = 0;
    if (cdvd_get_dir(br.path, filter, listing_mode, br.listing, ROM_DIR_ENTRIES) < 1)
        ui_show_error("No roms found on CD", 1);
}

void ui_list_rom_dir(int depth)
{
    ui_rom_browser_t& br = ui_rom_browser;
    // Below the root ".." takes one row: the listing keeps one less.
    const int n = std::max(cdvd_get_dir(br.path, filter, listing_mode, br.listing, ROM_DIR_ENTRIES - (depth != 0)), 0);
    br.count = 0;
    if (depth != 0) {
        rom_dir_entry& up = add_row(1);
        std::strcpy(up.name, "..");
        up.path[0] = 0;
    }
    // The listing is scanned twice, folders first and then images, so each group keeps the CD's
    // order.
    for (int i = 0; i < n; ++i) {
        const cdvd_toc_entry& e = br.listing[i];
        if (!is_folder(e))
            continue;
        rom_dir_entry& row = add_row(1);
        // The display name is cut to 63 characters. A folder row's path holds only its own name,
        // which ui_rom_browser_enter appends to the current path.
        std::snprintf(row.name, sizeof row.name, "%.*s", static_cast<int>(sizeof row.name - 1), e.name);
        std::snprintf(row.path, sizeof row.path, "%s", e.name);
    }
    const size_t folder_length = std::strlen(br.path);
    for (int i = 0; i < n; ++i) {
        const cdvd_toc_entry& e = br.listing[i];
        // An image whose whole path does not fit could not be opened.
        const size_t name_length = std::strlen(e.name);
        // The test leaves room for the NUL. "/RoMs" (5) plus '/' plus a 10-character name is 16
        // characters, so the image is kept only when rom_path_size is at least 17.
        if (is_folder(e) || folder_length + 1 + name_length >= rom_path_size)
            continue;
        rom_dir_entry& row = add_row(0);
        std::memcpy(row.path, br.path, folder_length);
        row.path[folder_length] = '/';
        std::memcpy(row.path + folder_length + 1, e.name, name_length + 1);
        rom_display_name(row.name, sizeof row.name, e.name);
    }
}

bool ui_rom_browser_enter(const rom_dir_entry& folder)
{
    ui_rom_browser_t& br = ui_rom_browser;
    // An empty path marks "..". It cuts the path at its last '/' unless that slash is the leading
    // one, so "/RoMs" itself is never cut.
    if (folder.path[0] == 0) {
        if (br.depth == 0)
            return false;
        if (char* slash = std::strrchr(br.path, '/'); slash != nullptr && slash != br.path)
            *slash = 0;
        --br.depth;
    } else {
        const size_t length = std::strlen(br.path);
        // Appending "B" to "/RoMs/A" gives "/RoMs/A/B" and depth 2. Anything whose result would
        // reach 256 bytes is refused before the path changes.
        if (length + 1 + std::strlen(folder.path) >= sizeof br.path)
            return false;
        br.path[length] = '/';
        std::strcpy(br.path + length + 1, folder.path);
        ++br.depth;
    }
    ui_list_rom_dir(static_cast<int>(br.depth));
    cursor_to_first(ui_rom_list_screen_state.cursor);
    return true;
}

void ui_draw_folder_image(int x, int y)
{
    gfx_set_texture(b, GS_PICTURE_SLOT, 64, folder_size, folder_size, gs::PSMCT32, 0, 0, 0);
    // ui_px turns pixels into the 12.4 units; the sprite takes 14 x 12 of the 16 x 16 picture.
    gfx_draw_textured_sprite(b, x, y, 0, 0, x + ui_px(14), y + ui_px(12), ui_px(14), ui_px(12), 5, ui_colour::picture);
}

int ui_rom_list_input()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    // pressed holds only new presses, for CROSS and TRIANGLE. Movement uses the held word, gated
    // by the countdown.
    const uint16_t word = s.word = pad_read_menu();
    const uint16_t pressed = word & ~s.previous;
    s.previous = word;
    if (pressed & ps2pad::cross)
        return 1;
    if (pressed & ps2pad::triangle)
        return 2;
    ui_list_cursor& c = s.cursor;
    if (c.countdown > 0)
        --c.countdown;
    const uint32_t count = ui_rom_browser.count;
    const auto signed_count = static_cast<int64_t>(count);
    const bool due = c.countdown == 0 && count > 0;
    // L2 and L1 act on every call while held, without the countdown.
    if (word & ps2pad::l2) {
        if (count > 0)
            cursor_to_last(c, count);
    } else if (word & ps2pad::l1) {
        cursor_to_first(c);
    } else if (word & ps2pad::down && due) {
        if (c.selected + 1 < count) {
            ++c.selected;
            if (c.row < UI_ROM_LIST_ROWS - 1)
                ++c.row;
            if (c.selected > c.first + UI_ROM_LIST_ROWS - 1)
                ++c.first;
        } else {
            cursor_to_first(c);
        }
        c.repeat_step();
    } else if (word & ps2pad::up && due) {
        if (c.selected > 0) {
            --c.selected;
            if (c.row > 0)
                --c.row;
            if (c.selected < c.first)
                --c.first;
        } else {
            cursor_to_last(c, count);
        }
        c.repeat_step();
    } else if (word & ps2pad::left && due && c.first >= 11) {
        // A page of ten; the cursor keeps its row.
        c.first -= 10;
        c.selected -= 10;
        c.repeat_step();
    } else if (word & ps2pad::right && due && c.first < signed_count - 20) {
        c.first += 10;
        c.selected += 10;
        c.repeat_step();
    }
    if (!(word & (ps2pad::up | ps2pad::down)))
        c.repeats = 0;
    return 0;
}

const char* ui_rom_list_screen()
{
    ui_rom_list_screen_t& s = ui_rom_list_screen_state;
    ui_rom_browser_t& br = ui_rom_browser;
    s.pulse.start();
    ui_upload_menu_pictures();
    if (ui_folder_picture != nullptr)
        gfx_upload_image(b, GS_PICTURE_SLOT, 64, 0, 0, gs::PSMCT32, ui_folder_picture->pixels(), folder_size,
                         folder_size);
    ui_rom_list_window(ui_window_open);
    for (;;) {
        const int action = ui_rom_list_input();
        // The bound check makes CROSS in an empty folder do nothing.
        if (action == 1 && s.cursor.selected < br.count) {
            const rom_dir_entry& chosen = br.table[s.cursor.selected];
            if (!chosen.directory) {
                s.reopen = 1;
                break;
            }
            // A refused folder, whose path is too long, leaves the browser where it is. Entering
            // skips that pass's drawing.
            ui_rom_browser_enter(chosen);
            continue;
        }
        if (action == 2) {
            s.reopen = 0;
            break;
        }
        ui_rom_list_draw_window();
        for (uint32_t row = 0; row < UI_ROM_LIST_ROWS && s.cursor.first + row < br.count; ++row) {
            const uint32_t entry = s.cursor.first + row;
            const rom_dir_entry& e = br.table[entry];
            if (e.directory)
                ui_draw_folder_image(ui_px(25), ui_px(ui_rom_list_row_y(row)));
            // Folder rows draw the picture at 25 and their text at 42; image rows start their text
            // at 26.
            ui_rom_list_draw_row(row, e.directory ? 42 : 26, e.name, entry == s.cursor.selected);
        }
        ui_present();
    }
    ui_rom_list_window(ui_window_close);
    if (!s.reopen)
        return nullptr;
    ui_rom_list_show_loading();
    // The chosen row's path and the cursor stay in the globals, so the next call reopens at the
    // same folder and row.
    return br.table[s.cursor.selected].path;
}
