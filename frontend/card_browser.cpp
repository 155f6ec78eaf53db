// The memory-card browser: the SRAM files and saved states of the card's
// save folder with their game names and sizes, the folder's usage and the
// card's free space, and deletion after a Yes/No question.
#include <cstdio>
#include <cstring>

#include "frontend/gfx.h"
#include "frontend/menus.h"
#include "frontend/text.h"
#include "platform/fileio.h"
#include "platform/pad.h"

// The listing, entries, totals, cursor and pad history that the functions below share; it is kept
// between openings of the browser.
ui_card_browser_state_t ui_card_browser_state;

namespace {

// The window's corners in UI units before `ui_px`; the rows and columns are drawn between the bars
// at 94 and 202.
constexpr int x0 = 20, y0 = 80, x1 = 300, y1 = 216;
constexpr uint32_t rows = 8;
// An SRAM file begins with its 64-byte header, which starts with the name. A saved state's name
// starts after its zero and version bytes, so reading 64 bytes from there runs into the overseas
// name.
constexpr int game_name_bytes = 64;        // read from the head of a file
constexpr int state_name_offset = 2;       // a saved state's game name

gif_packet_buffer* const b = &ui_packet_buffer;

// Text centred in the name column (messages and the question).
void draw_column_text(int y, uint32_t colour, const char* text)
{
    text_draw_centred(b, &text_font_small, ui_px(24), ui_px(230), ui_px(y), 4, colour, "%s", text);
}

// Matches the extension anywhere in the path, not only at its end.
card_file_type type_of(const char* path)
{
    if (std::strstr(path, ".zvr"))
        return CARD_FILE_SRAM;
    return std::strstr(path, ".zvs") ? CARD_FILE_STATE : CARD_FILE_OTHER;
}

// The game name at the head of a file, terminated; false when the file
// cannot be opened or is shorter than its header.
bool read_game_name(const char* path, card_file_type type, char (&name)[game_name_bytes + 1])
{
    const int fd = fioOpen(path, FIO_O_RDONLY);
    if (fd < 0)
        return false;
    if (type == CARD_FILE_STATE)
        fioLseek(fd, state_name_offset, FIO_SEEK_SET);
    const int got = fioRead(fd, name, game_name_bytes);
    fioClose(fd);
    // The 64 bytes need not contain a zero, so byte 65 ends the string.
    name[game_name_bytes] = 0;
    // A file shorter than 64 bytes from the read position counts as unreadable and is shown as
    // damaged.
    return got == game_name_bytes;
}

void fill_entry(card_file_entry& e, const mc_dir_entry& listed)
{
    // The card's name field need not end in a zero.
    std::snprintf(e.path, sizeof e.path, "mc0:/zevo/%.*s", static_cast<int>(sizeof listed.name), listed.name);
    e.type = type_of(e.path);
    // Whole kilobytes rounded down: 1500 bytes shows as 1, and `usage` adds up these rounded
    // figures.
    e.size = listed.size >> 10;
    char game[game_name_bytes + 1];
    if (!read_game_name(e.path, static_cast<card_file_type>(e.type), game))
        // Listed, so it can be deleted: shown by its file name.
        std::snprintf(e.name, sizeof e.name, "%.*s (damaged)", static_cast<int>(sizeof listed.name), listed.name);
    else if (e.type == CARD_FILE_SRAM)
        std::snprintf(e.name, sizeof e.name, "(SR) %.46s", game);
    else
        std::snprintf(e.name, sizeof e.name, "%.49s", game);
}

// A frame of the browser's window with its bars, columns and fixed texts.
void draw_window_frame()
{
    ui_draw_background();
    ui_card_draw_frame();
    ui_draw_menu_scroller();
}

} // namespace

int ui_card_read_list()
{
    ui_card_browser_state_t& s = ui_card_browser_state;
    int type = 0, free = 0, format = 0;
    // Only a result below -1 means no card; -1 is accepted here as it is in card.cpp's
    // `card_usable`.
    if (mcGetInfo(0, 0, &type, &free, &format) < -1) {
        ui_card_message("Failed to find memory card!");
        return -1;
    }
    // Lists at most `UI_CARD_FILES` files; a negative count stands for a missing folder.
    const int n = mcGetDir(0, 0, "/zevo/*.zv?", 0, UI_CARD_FILES, s.listing);
    if (n < 0) {
        ui_card_message("ZEVO save not found!");
        return -1;
    }
    s.usage = 0;
    s.free = free - 2;
    s.count = static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < s.count; ++i) {
        fill_entry(s.files[i], s.listing[i]);
        s.usage += s.files[i].size;
    }
    // Every read puts the cursor back on the first row, including the read after a deletion.
    s.cursor.selected = s.cursor.first = s.cursor.row = 0;
    return 0;
}

int ui_card_reload()
{
    // The waiting message is presented before the card is read, because the read blocks.
    draw_window_frame();
    draw_column_text(142, ui_colour::item, "Reading Memory Card...");
    ui_present();
    return ui_card_read_list();
}

void ui_card_draw_frame()
{
    const ui_card_browser_state_t& s = ui_card_browser_state;
    gfx_draw_rect(b, ui_px(x0), ui_px(y0), ui_px(x1), ui_px(94), 2, ui_colour::bar);
    gfx_draw_rect(b, ui_px(x0), ui_px(94), ui_px(230), ui_px(202), 2, ui_colour::body);
    gfx_draw_rect(b, ui_px(232), ui_px(94), ui_px(x1), ui_px(202), 2, ui_colour::body);
    gfx_draw_rect(b, ui_px(x0), ui_px(202), ui_px(x1), ui_px(y1), 2, ui_colour::bar);
    gfx_draw_rect(b, ui_px(230), ui_px(94), ui_px(232), ui_px(202), 4, ui_colour::bar);
    gfx_draw_rect(b, ui_px(230), ui_px(94), ui_px(234), ui_px(202), 4, ui_colour::bar);
    const text_font* f = &text_font_small;
    text_draw(b, f, ui_px(20), ui_px(230), ui_px(80), 4, ui_colour::item, "Game Name");
    text_draw(b, f, ui_px(230), ui_px(300), ui_px(80), 4, ui_colour::item, "Size (kb)");
    text_draw(b, f, ui_px(20), ui_px(159), ui_px(202), 4, ui_colour::item, "ZEVO Usage: %u kb", s.usage);
    text_draw(b, f, ui_px(160), ui_px(300), ui_px(202), 4, ui_colour::item, "Total Free: %d kb", s.free);
}

void ui_card_draw_rows()
{
    const ui_card_browser_state_t& s = ui_card_browser_state;
    // Stops at `count`, so a short list leaves the lower rows empty.
    for (uint32_t row = 0; row < rows && s.cursor.first + row < s.count; ++row) {
        const card_file_entry& e = s.files[s.cursor.first + row];
        const int y = ui_px(94 + 13 * static_cast<int>(row));
        // Only the selected entry pulses.
        const uint32_t colour = s.cursor.first + row == s.cursor.selected ? s.pulse.colour() : ui_colour::item;
        text_draw(b, &text_font_small, ui_px(24), ui_px(230), y, 4, colour, "%s", e.name);
        text_draw(b, &text_font_small, ui_px(236), ui_px(300), y, 4, ui_colour::item, "%u", e.size);
    }
}

// Blocks until X is pressed, drawing nothing new while it waits.
void ui_card_message(const char* text)
{
    draw_window_frame();
    draw_column_text(142, ui_colour::item, text);
    draw_column_text(160, ui_colour::item, "Press X to continue");
    ui_present();
    // The pad is read once per vertical blank, as often as it changes.
    while (!(pad_read_menu() & ps2pad::cross))
        gfx_wait_vsync(1);
}

int ui_card_confirm_delete(const char* path, const char* name)
{
    ui_card_browser_state_t& s = ui_card_browser_state;
    bool yes = false;
    s.pulse.start();
    // The CROSS that asked the question is not its answer.
    s.question_previous = s.previous;
    for (;;) {
        // `pressed` holds only the buttons that were not down at the previous read, so a held
        // button acts once.
        const uint16_t word = pad_read_menu(), pressed = word & ~s.question_previous;
        // Left and right pressed together toggle the answer once.
        if (pressed & (ps2pad::left | ps2pad::right))
            yes = !yes;
        s.question_previous = word;
        // Tested after the toggle: left and X in the same read flip the answer and then confirm
        // it.
        if (pressed & ps2pad::cross)
            break;
        draw_window_frame();
        s.pulse.advance();
        s.pulse.bounce();
        draw_column_text(116, ui_colour::item, "Really delete saved state?");
        draw_column_text(142, ui_colour::item, name);
        text_draw_centred(b, &text_font_small, ui_px(77), ui_px(127), ui_px(168), 4,
                          yes ? s.pulse.colour() : ui_colour::item, "Yes");
        text_draw_centred(b, &text_font_small, ui_px(127), ui_px(177), ui_px(168), 4,
                          yes ? ui_colour::item : s.pulse.colour(), "No");
        ui_present();
    }
    // Answering No leaves the card and the listing untouched.
    if (!yes)
        return 0;
    // `mcDelete` takes a path on the card, so the device prefix that `fill_entry` put on is
    // removed.
    const char* name_on_card = std::strncmp(path, "mc0:", 4) == 0 ? path + 4 : path;
    ui_card_message(mcDelete(0, 0, name_on_card) < 0 ? "Error deleting file!" : "File deleted");
    // A failed reload returns -1, which makes `ui_card_browser` close.
    return ui_card_reload();
}

int ui_card_browser_input()
{
    ui_card_browser_state_t& s = ui_card_browser_state;
    const uint16_t word = pad_read_menu(), pressed = word & ~s.previous;
    s.previous = word;
    // X is tested before Triangle, so pressing both asks about deletion instead of closing.
    if (pressed & ps2pad::cross)
        return 1;
    if (pressed & ps2pad::triangle)
        return 2;
    // The repeat count is cleared only when `move` reports nothing and neither Up nor Down is
    // held.
    if (s.cursor.move(word, s.count, rows))
        return 0;
    if (!(word & (ps2pad::up | ps2pad::down)))
        s.cursor.repeats = 0;
    return 0;
}

void ui_card_browser()
{
    ui_card_browser_state_t& s = ui_card_browser_state;
    s.pulse.start();
    ui_upload_menu_pictures();
    ui_animate_window(ui_window_open, x0, y0, x1, y1, true);
    // If the first read fails, its message has already been shown, and the window closes at once.
    if (ui_card_reload() >= 0) {
        for (;;) {
            const int action = ui_card_browser_input();
            if (action == 2)
                break;
            // With an empty list, X does nothing.
            if (action == 1 && s.count > 0) {
                const card_file_entry& e = s.files[s.cursor.selected];
                if (ui_card_confirm_delete(e.path, e.name) < 0)
                    break;
            }
            // The frame is redrawn each pass after the input, and the pulse advances before the
            // selected row takes its colour.
            ui_draw_background();
            s.pulse.advance();
            ui_card_draw_frame();
            ui_draw_menu_scroller();
            s.pulse.bounce();
            ui_card_draw_rows();
            ui_present();
        }
    }
    ui_animate_window(ui_window_close, x0, y0, x1, y1, false);
}
