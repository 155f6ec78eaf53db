// Reading and writing the reference pictures (8-bit palette-indexed PNGs).
#include <png.h>

#include <cstdio>
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace fixture {
namespace {

// The viewing palette of the stored pictures; only the indices are compared.
png_color view_colour(uint32_t i)
{
    static const uint8_t base[16][3] = {
        {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
        {170, 85, 0}, {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},
        {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    const uint32_t line = i >> 4 & 3;
    uint32_t rgb[3];
    for (int k = 0; k < 3; ++k)
        rgb[k] = (base[i & 15][k] * (8 - line) + (k == 0 ? 255u : 96u) * line) / 8;
    // Bits 6-7 pick the set: indices 64-127, the highlighted values, move halfway to 255; 128-191,
    // the shadowed ones, are halved; 192-255 all get one fixed colour; 0-63 keep the blend.
    switch (i >> 6) {
    case 1: for (auto& c : rgb) c = (c + 255) / 2; break;
    case 2: for (auto& c : rgb) c /= 2; break;
    case 3: rgb[0] = 255, rgb[1] = 0, rgb[2] = 255; break;
    }
    return {uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])};
}

std::string reference_path(const std::string& name)
{
    return std::string(ZEVO_SOURCE_DIR) + "/tests/vdp/ref/" + name + ".png";
}

} // namespace

bool read_reference(const std::string& name, Picture& out)
{
    FILE* f = std::fopen(reference_path(name).c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on a read error, and the structures are freed and the file closed
    // before failure is reported.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The identity transform keeps the stored indices instead of expanding them through the
    // palette, so the row bytes are the values compared.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // Any other format still sets width and height, but leaves pixels zeroed and returns false,
    // which expect_reference reports as a missing reference.
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                         png_get_bit_depth(png, info) == 8;
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.pixels.assign(size_t(out.width) * out.height, 0);
    png_bytepp rows = png_get_rows(png, info);
    for (uint32_t y = 0; indexed && y < out.height; ++y)
        std::memcpy(&out.pixels[size_t(y) * out.width], rows[y], out.width);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return indexed;
}

void write_picture(const std::string& path, const Picture& picture)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // All 256 indices get a colour, so any byte the renderer writes can be viewed.
    png_color colours[256];
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = view_colour(i);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture.height; ++y)
        png_write_row(png, &picture.pixels[size_t(y) * picture.width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void expect_reference(const std::string& name, const std::vector<uint8_t>& pixels, uint32_t width,
                      uint32_t height)
{
    Picture expected;
    ASSERT_TRUE(read_reference(name, expected)) << "missing reference " << reference_path(name);
    ASSERT_EQ(expected.width, width) << name;
    ASSERT_EQ(expected.height, height) << name;
    // Only the first difference is reported and the picture written once; e.g. i = 650 at width
    // 320 is pixel (10, 2).
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] != expected.pixels[i]) {
            // The name has no directory, so fopen places the file in the current working
            // directory.
            write_picture(name + ".actual.png", {width, height, pixels});
            ADD_FAILURE() << name << ": first difference at (" << i % width << ", " << i / width
                          << "): " << int(pixels[i]) << ", expected " << int(expected.pixels[i])
                          << " (picture written to " << name << ".actual.png)";
            return;
        }
    }
}

} // namespace fixture
