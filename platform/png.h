// PNG files of pictures (8-bit RGBA) through libpng.
#pragma once

#include <string>

#include "platform/gs.h"

// Writes the picture as an 8-bit RGB PNG (alpha dropped); false on failure.
bool png_write(const std::string& path, const gs_picture& picture);
// Reads an 8-bit RGB or RGBA PNG (alpha set to 0xFF for RGB); false on failure.
bool png_read(const std::string& path, gs_picture& picture);
