/*
 * Writes and reads pictures through libpng, whose errors longjmp back to the setjmp in each
 * function; file_ptr closes the file on every return. Pixels are packed with red in the low byte,
 * then green, blue and alpha.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// unique_ptr calls this only for a non-null file.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

} // namespace

bool png_write(const std::string& path, const gs_picture& picture)
{
    // An empty picture fails before any file is created.
    if (picture.width == 0 || picture.height == 0)
        return false;
    file_ptr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so a longjmp lands where the row already exists, and its memory is freed
    // on return.
    std::vector<png_byte> row(size_t{picture.width} * 3);
    // Any libpng error lands here: both structs are freed and false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            // c = 0x80402010 writes 0x10, 0x20, 0x40; the alpha byte 0x80 is dropped.
            const uint32_t c = picture.at(x, y);
            row[x * 3] = static_cast<png_byte>(c);
            row[x * 3 + 1] = static_cast<png_byte>(c >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(c >> 16);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool png_read(const std::string& path, gs_picture& picture)
{
    file_ptr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    // Only 8-bit RGB or RGBA of at most 8192 on each side is read; anything else fails, with no
    // conversion tried.
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA) ||
        width == 0 || height == 0 || width > 8192 || height > 8192) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const uint32_t channels = type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    row.resize(size_t{width} * channels);
    // The picture is replaced only after the header has passed these checks.
    picture = gs_picture{width, height, std::vector<uint32_t>(size_t{width} * height)};
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (uint32_t x = 0; x < width; ++x) {
            const png_byte* p = &row[x * channels];
            const uint32_t a = channels == 4 ? p[3] : 0xFF;
            // An RGB pixel of 0x10, 0x20, 0x40 packs to 0xFF402010.
            picture.pixels[size_t{y} * width + x] = p[0] | p[1] << 8 | p[2] << 16 | a << 24;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
