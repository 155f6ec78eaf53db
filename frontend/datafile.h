// The datafile's pictures and texts on the EE side.
#pragma once

#include <cstdint>

#include "frontend/text.h"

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
