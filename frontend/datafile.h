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
