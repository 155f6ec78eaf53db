// Renders the two built-in fonts from DejaVu Sans (fonts-dejavu-core) with
// FreeType and writes their glyph coverage as assets/fonts.inc, which the
// program builds into its font pictures.  Not part of the build; run by hand
// after changing the artwork:
//
//   g++ -std=c++20 -O2 assets/make_fonts.cpp $(pkg-config --cflags --libs freetype2) -o /tmp/make_fonts
//   /tmp/make_fonts /usr/share/fonts/truetype/dejavu assets/fonts.inc
//
// Glyph c sits in cell (c mod 16, c / 16).  It must fit the advance of the
// font's fixed width table, so each glyph is centred in its advance and
// narrowed when it is wider.  A glyph's sprite is width + 1 texels wide, so
// a glyph as wide as its cell (M, W) reads the first column of the next cell
// and a tab several cells: those texels stay empty, the glyphs there start
// right of them (the rows a small-font sprite reads below its cell are kept
// empty in the same way by starting every glyph one row down).  The big
// font draws lower case as small capitals (its width table gives lower case
// the widths of the capitals).  Coverage is 0 to 0x7F.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../frontend/font_widths.h"

namespace {

// Windows-1252 codes 0x80-0x9F; 0 where the code has no character.
const uint16_t cp1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

uint32_t unicode_of(int c)
{
    if (c >= 0x80 && c < 0xA0)
        return cp1252_high[c - 0x80];
    return static_cast<uint32_t>(c);
}

struct font_spec {
    const char* name;
    int picture;        // picture size in pixels
    int cell;
    int pixel_size;     // FreeType pixel size of capitals
    int small_caps_size;
    int baseline;       // row of the baseline inside the cell
    int top;            // first row a glyph may use
    bool small_caps;
    uint8_t widths[256];
};

void copy_widths(uint8_t* w, const font_widths_t& widths) { std::copy(widths.begin(), widths.end(), w); }

// Codes drawn as the hollow box of a missing character.
bool is_box(const font_spec& f, int c)
{
    if (f.small_caps) // the big font leaves its control codes empty
        return false;
    if (c == 9 || c == 10 || c == 13)
        return false;
    return c < 32 || c == 127 || c == 128 || c == 129 || c == 141 || c == 143 || c == 144 || c == 157;
}

// The columns at the start of each cell that the sprites of the cells left
// of it in its row read.
std::vector<int> columns_read_from_the_left(const font_spec& f)
{
    std::vector<int> read(256, 0);
    for (int c = 0; c < 256; ++c) {
        const int end = c % 16 * f.cell + f.widths[c] + 1; // the sprite's right edge
        for (int n = c + 1; n < (c / 16 + 1) * 16; ++n)
            read[n] = std::max(read[n], std::min(end - n % 16 * f.cell, f.cell));
    }
    return read;
}

void render(FT_Face face, const font_spec& f, std::vector<uint8_t>& alpha)
{
    alpha.assign(size_t(f.picture) * f.picture, 0);
    const std::vector<int> read = columns_read_from_the_left(f);
    for (int c = 0; c < 256; ++c) {
        const int left = read[c];
        const int box = f.widths[c] - left; // the columns the glyph may use, from `left` on
        const int cx = (c % 16) * f.cell + left, cy = (c / 16) * f.cell;
        auto put = [&](int x, int y, int v) {
            if (x < 0 || left + x >= f.cell || y < f.top || y >= f.cell)
                return;
            uint8_t& a = alpha[size_t(cy + y) * f.picture + cx + x];
            a = static_cast<uint8_t>(std::max<int>(a, v * 0x7F / 255));
        };
        if (box <= 0)
            continue;
        if (is_box(f, c)) {
            const int x0 = 1, x1 = box - 1, y0 = f.baseline - (f.cell * 2) / 3, y1 = f.baseline - 1;
            for (int x = x0; x <= x1; ++x)
                put(x, y0, 255), put(x, y1, 255);
            for (int y = y0; y <= y1; ++y)
                put(x0, y, 255), put(x1, y, 255);
            continue;
        }
        uint32_t code = unicode_of(c);
        if (code < 33 || code == 127 || (c >= 128 && c < 160 && code == 0))
            continue;
        int size = f.pixel_size;
        if (f.small_caps && c >= 'a' && c <= 'z') {
            code = static_cast<uint32_t>(c - 32);
            size = f.small_caps_size;
        }
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (w == 0 || h == 0)
            continue;
        // Narrow the glyph to the advance when it is wider (box filter).
        const int out_w = std::min(w, std::max(box, 1));
        const int x_off = (box - out_w) / 2;
        const int y_off = f.baseline - face->glyph->bitmap_top;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < out_w; ++x) {
                const double from = double(x) * w / out_w, to = double(x + 1) * w / out_w;
                double sum = 0;
                for (int sx = int(from); sx < w && sx < to; ++sx) {
                    const double cover = std::min<double>(sx + 1, to) - std::max<double>(sx, from);
                    sum += cover * bm.buffer[y * bm.pitch + sx];
                }
                put(x_off + x, y_off + y, static_cast<int>(sum / (to - from) + 0.5));
            }
    }
}

void write_array(FILE* out, const char* name, const font_spec& f, const std::vector<uint8_t>& alpha)
{
    std::fprintf(out, "// %s: %dx%d, %dx%d cells, coverage 0-0x7F, rows top to bottom.\n", name, f.picture, f.picture,
                 f.cell, f.cell);
    std::fprintf(out, "static const uint8_t %s[%d] = {\n", name, f.picture * f.picture);
    for (int y = 0; y < f.picture; ++y) {
        std::string line;
        for (int x = 0; x < f.picture; ++x)
            line += std::to_string(alpha[size_t(y) * f.picture + x]) + ",";
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fprintf(out, "};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fonts DEJAVU_DIR OUTPUT.inc\n");
        return 2;
    }
    FT_Library lib;
    FT_Face bold, regular;
    const std::string dir = argv[1];
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, (dir + "/DejaVuSans-Bold.ttf").c_str(), 0, &bold) ||
        FT_New_Face(lib, (dir + "/DejaVuSans.ttf").c_str(), 0, &regular)) {
        std::fprintf(stderr, "make_fonts: cannot load DejaVu Sans from %s\n", argv[1]);
        return 1;
    }
    font_spec big{"font_big_coverage", 256, 16, 15, 12, 13, 1, true, {}};
    copy_widths(big.widths, font_big_widths());
    font_spec small{"font_small_coverage", 192, 12, 10, 10, 10, 1, false, {}};
    font_widths_t small_table = font_small_widths();
    for (uint8_t& w : small_table)
        w = font_small_scaled(w);
    copy_widths(small.widths, small_table);
    std::vector<uint8_t> big_alpha, small_alpha;
    render(bold, big, big_alpha);
    render(regular, small, small_alpha);
    FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Generated by assets/make_fonts.cpp from DejaVu Sans; do not edit.\n");
    write_array(out, big.name, big, big_alpha);
    write_array(out, small.name, small, small_alpha);
    std::fclose(out);
    FT_Done_FreeType(lib);
    return 0;
}
