// The datafile on the EE side: the start-up check of the whole file, and the
// menu background and texts read from its entries through "vkdata:".  Every
// failure is a fatal error box.
#pragma once

#include <cstdint>

#include "frontend/text.h"

// The count of zero bytes the stored datafile must hold; console start-up sets
// it (to datafile_shipped_zeros()) before the check runs.
extern uint32_t datafile_expected_zeros;
// The count of the datafile that this build packed.
uint32_t datafile_shipped_zeros();

// The menu background: the whole picture of the entry "zevobg.iif" (320x240,
// header included) in a 16-byte aligned block kept for the life of the
// program, and whether it is loaded.  The error boxes and the menu screens
// draw it once it is.
struct ui_background_t {
    iif_image* picture;
    uint32_t loaded;
};
extern ui_background_t ui_background;

// The menu texts, zero-filled, each read from its entry and cut at its size.
inline constexpr int ui_scroller_capacity = 384;    // one line, 381 used
inline constexpr int ui_credits_capacity = 4200;    // 105 records of 40 bytes
inline constexpr int ui_disclaimer_capacity = 1600; // 40 records of 40 bytes, 38 shown
extern char ui_scroller_text[ui_scroller_capacity];
extern char ui_credits_text[ui_credits_capacity];
extern char ui_disclaimer_text[ui_disclaimer_capacity];

// Counts the zero bytes of "cdrom0:\ZEVO.DAT;1"; returns only when the count
// is datafile_expected_zeros.
void datafile_check();
// The number of bytes equal to 0 among the first length; 0 when length < 1.
uint32_t datafile_count_zeros(const uint8_t* bytes, int32_t length);
// Loads the menu pictures: ui_background from "vkdata:zevobg.iif", and in the
// second release the folder picture.
void datafile_load_pictures();
// Reads the whole IIF1 picture of a datafile entry (header included) into a
// 16-byte aligned block kept for the life of the program.  Only a whole
// picture of width x height counts: anything else is the fatal box `failed`
// ("Failed to allocate memory!\n" when there is no room).
iif_image* datafile_read_picture(const char* entry, uint32_t width, uint32_t height, const char* failed);
// ui_background, loaded once it is whole (the error boxes draw it from then on).
void datafile_load_background();
// Fills the three text buffers from their entries.
void datafile_load_texts();
