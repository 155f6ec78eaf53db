// Makes the menus' own datafile entries at build time:
//
//   make_menu_assets OUT_DIR FONT_FILE TEXT_DIR
//
// writes into OUT_DIR
//   zevobg.iif          the 320x240 menu background (an IIF1 picture)
//   zevo-folder.iif     the 16x16 folder picture
//   main_menu_scroller  TEXT_DIR/main_menu_scroller.txt as one line of 381
//                       characters (padded with spaces)
//   credits             TEXT_DIR/credits.txt as 105 records of 40 bytes
//   credits-rc2         TEXT_DIR/credits-rc2.txt as 96 records of 40 bytes
//                       (the second release's credits)
//   disclaimer          TEXT_DIR/disclaimer.txt as 38 records of 40 bytes
//
// The titles are drawn with FONT_FILE (DejaVu Sans Bold).  A text line that
// does not fit its record, a character outside ASCII 32-126 or too many
// lines is an error (exit status 1).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct rgb {
    float r, g, b;
};

rgb mix(rgb a, rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct picture {
    int width, height;
    std::vector<rgb> pixels;
    std::vector<uint8_t> alpha;  // 0x80 opaque, 0 clear
    picture(int w, int h)
        : width(w), height(h), pixels(static_cast<size_t>(w * h), rgb{0, 0, 0}), alpha(pixels.size(), 0x80)
    {
    }
    rgb& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
    void blend(int x, int y, rgb c, float alpha)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0)
            return;
        at(x, y) = mix(at(x, y), c, std::min(alpha, 1.0f));
    }
    // IIF1: header, then R, G, B, A bytes.
    std::vector<uint8_t> iif() const
    {
        std::vector<uint8_t> out = {'I', 'I', 'F', '1'};
        for (const uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0u})
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (size_t i = 0; i < pixels.size(); ++i) {
            out.push_back(byte(pixels[i].r));
            out.push_back(byte(pixels[i].g));
            out.push_back(byte(pixels[i].b));
            out.push_back(alpha[i]);
        }
        return out;
    }
};

rgb hex(uint32_t v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f}; }

// The coverage of a line of text, with its pen at (0, baseline).
struct text_mask {
    int width = 0, height = 0, baseline = 0;
    std::vector<float> coverage;
};

text_mask render_text(FT_Face face, int pixel_size, const std::string& text, int spacing)
{
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    int width = 0;
    for (const char c : text) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6) + spacing;
    }
    text_mask m;
    m.width = width + 2;
    m.height = ascent + descent;
    m.baseline = ascent;
    m.coverage.assign(static_cast<size_t>(m.width * m.height), 0.0f);
    int pen = 1;
    for (const char c : text) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = pen + g->bitmap_left + static_cast<int>(col);
                const int y = m.baseline - g->bitmap_top + static_cast<int>(row);
                if (x >= 0 && y >= 0 && x < m.width && y < m.height) {
                    float& cov = m.coverage[static_cast<size_t>(y * m.width + x)];
                    cov = std::max(cov, g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f);
                }
            }
        pen += static_cast<int>(g->advance.x >> 6) + spacing;
    }
    return m;
}

float mask_at(const text_mask& m, int x, int y)
{
    return x < 0 || y < 0 || x >= m.width || y >= m.height ? 0.0f : m.coverage[static_cast<size_t>(y * m.width + x)];
}

// Draws a text centred at x = cx with its top at y: a soft glow, a shadow,
// then the letters filled with a vertical gradient.
void draw_title(picture& p, const text_mask& m, int cx, int top, rgb upper, rgb lower, rgb glow, float glow_strength)
{
    const int x0 = cx - m.width / 2;
    for (int y = -6; y < m.height + 6; ++y)
        for (int x = -6; x < m.width + 6; ++x) {
            float g = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    g += mask_at(m, x + dx, y + dy) * std::exp(-(dx * dx + dy * dy) / 8.0f);
            p.blend(x0 + x, top + y, glow, g / 25.0f * glow_strength);
        }
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            p.blend(x0 + x + 2, top + y + 2, hex(0x0A0418), mask_at(m, x, y) * 0.8f);
    for (int y = 0; y < m.height; ++y) {
        const rgb fill = mix(upper, lower, static_cast<float>(y) / static_cast<float>(m.height));
        for (int x = 0; x < m.width; ++x)
            p.blend(x0 + x, top + y, fill, mask_at(m, x, y));
    }
}

// A dusk over a grid running to the horizon, a striped sun, stars, and the
// program's name.  The band at the bottom stays dark for the scroller.
picture make_background(FT_Face face)
{
    constexpr int w = 320, h = 240, horizon = 150;
    picture p(w, h);
    const rgb sky_top = hex(0x070720), sky_mid = hex(0x2A0F4A), sky_low = hex(0x8A2A6A);
    for (int y = 0; y < horizon; ++y) {
        const float t = static_cast<float>(y) / horizon;
        const rgb c = t < 0.6f ? mix(sky_top, sky_mid, t / 0.6f) : mix(sky_mid, sky_low, (t - 0.6f) / 0.4f);
        for (int x = 0; x < w; ++x)
            p.at(x, y) = c;
    }
    // Stars: a fixed pseudo-random field, fainter towards the horizon.
    uint32_t seed = 0x2545F491;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 140; ++i) {
        const int x = static_cast<int>(next() % w), y = static_cast<int>(next() % (horizon - 20));
        const float b = 0.35f + static_cast<float>(next() % 65) / 100.0f;
        p.blend(x, y, hex(0xFFFFFF), b * (1.0f - static_cast<float>(y) / horizon));
    }
    // The sun, sinking behind the horizon, cut by bands that widen downwards.
    const float sx = 160, sy = 118, radius = 52;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(x + 0.5f - sx, y + 0.5f - sy);
            const float t = std::clamp((y - (sy - radius)) / (2 * radius), 0.0f, 1.0f);
            const rgb sun = mix(hex(0xFFE36A), hex(0xFF3C7E), t);
            // A halo around the disc.
            if (d > radius)
                p.blend(x, y, hex(0xFF5C8A), 0.35f * std::exp(-(d - radius) / 14.0f));
            float edge = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            const float rel = y - sy;
            if (rel > 0) {
                const float period = 11.0f;
                const float gap = 1.0f + rel / radius * 4.0f;
                if (std::fmod(rel, period) > period - gap)
                    edge = 0;
            }
            p.blend(x, y, sun, edge);
        }
    // The ground: dark, with a grid of lines towards a vanishing point.
    for (int y = horizon; y < h; ++y) {
        const float t = static_cast<float>(y - horizon) / (h - horizon);
        for (int x = 0; x < w; ++x)
            p.at(x, y) = mix(hex(0x1C0833), hex(0x06020E), t);
    }
    const rgb grid = hex(0xFF4FD8), grid_far = hex(0x6A3BFF);
    for (int y = horizon; y < h; ++y) {
        const float depth = static_cast<float>(y - horizon + 1);
        const float fade = std::min(1.0f, depth / 30.0f) * (y > 216 ? 0.45f : 1.0f);
        const rgb c = mix(grid_far, grid, std::min(1.0f, depth / (h - horizon)));
        // Vertical lines fan out from the vanishing point (160, horizon).
        for (int k = -12; k <= 12; ++k) {
            const float x = 160 + k * 28.0f * depth / 40.0f;
            const int xi = static_cast<int>(std::floor(x));
            const float frac = x - static_cast<float>(xi);
            p.blend(xi, y, c, (1 - frac) * 0.9f * fade);
            p.blend(xi + 1, y, c, frac * 0.9f * fade);
        }
    }
    // Horizontal lines, closer together towards the horizon.
    for (int k = 1; k < 30; ++k) {
        const float y = horizon + 100.0f / (1.0f + 0.5f * static_cast<float>(k));
        const int yi = static_cast<int>(std::floor(y));
        const float frac = y - static_cast<float>(yi);
        const float fade = std::min(1.0f, (y - horizon) / 30.0f) * (y > 216 ? 0.45f : 1.0f);
        const rgb c = mix(grid_far, grid, std::min(1.0f, (y - horizon) / (h - horizon)));
        for (int x = 0; x < w; ++x) {
            p.blend(x, yi, c, (1 - frac) * 0.8f * fade);
            p.blend(x, yi + 1, c, frac * 0.8f * fade);
        }
    }
    // The horizon glows.
    for (int y = horizon - 3; y < horizon + 4; ++y)
        for (int x = 0; x < w; ++x)
            p.blend(x, y, hex(0xFF7AC0), 0.5f * std::exp(-std::abs(y - horizon) / 1.5f));
    // A darker band under the scroller line.
    for (int y = 219; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.blend(x, y, hex(0x05010C), 0.55f);

    draw_title(p, render_text(face, 52, "ZEVO", 4), 160, 6, hex(0xE8FBFF), hex(0x39D6FF), hex(0x39D6FF), 1.4f);
    draw_title(p, render_text(face, 11, "GENESIS / MEGA DRIVE EMULATOR", 1), 160, 64, hex(0xFFE9F6), hex(0xFFB8E0),
               hex(0xFF4FD8), 0.6f);
    return p;
}

// A closed yellow folder with a tab, outlined, on a clear ground.  The list
// draws the top-left 14 x 12 texels of the 16 x 16 picture, so the folder
// fills just that part.
picture make_folder()
{
    static const char* const rows[16] = {
        " ####           ", "#YYYY#          ", "#yyyyy########  ", "#YYYYYYYYYYYY#  ",
        "#yyyyyyyyyyyy#  ", "#yyyyyyyyyyyy#  ", "#yyyyyyyyyyyy#  ", "#yyyyyyyyyyyy#  ",
        "#yyyyyyyyyyyy#  ", "#yyyyyyyyyyyy#  ", "#oooooooooooo#  ", "##############  ",
        "                ", "                ", "                ", "                "};
    picture p(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            switch (rows[y][x]) {
            case '#': p.at(x, y) = hex(0x5A3A08); break;
            case 'y': p.at(x, y) = hex(0xF2C14A); break;
            case 'Y': p.at(x, y) = hex(0xFFE08A); break;
            case 'o': p.at(x, y) = hex(0xC8922A); break;
            default: p.alpha[static_cast<size_t>(y * 16 + x)] = 0; break;
            }
        }
    return p;
}

bool read_lines(const fs::path& path, std::vector<std::string>& lines, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (const char c : line)
            if (c < 32 || c > 126) {
                error = path.string() + ": a character outside ASCII 32-126 in \"" + line + "\"";
                return false;
            }
        lines.push_back(line);
    }
    return true;
}

// Lines as records of 40 bytes, each a zero-terminated line.
bool make_records(const fs::path& source, size_t count, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<std::string> lines;
    if (!read_lines(source, lines, error))
        return false;
    if (lines.size() > count) {
        error = source.string() + ": " + std::to_string(lines.size()) + " lines, at most " + std::to_string(count);
        return false;
    }
    out.assign(count * 40, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > 39) {
            error = source.string() + ": line " + std::to_string(i + 1) + " is longer than 39 characters";
            return false;
        }
        std::copy(lines[i].begin(), lines[i].end(), out.begin() + static_cast<long>(i * 40));
    }
    return true;
}

bool make_scroller(const fs::path& source, std::vector<uint8_t>& out, std::string& error)
{
    constexpr size_t length = 381;
    std::vector<std::string> lines;
    if (!read_lines(source, lines, error))
        return false;
    std::string text;
    for (const auto& l : lines)
        text += (text.empty() || l.empty() ? "" : " ") + l;
    if (text.size() > length) {
        error = source.string() + ": " + std::to_string(text.size()) + " characters, at most 381";
        return false;
    }
    text.resize(length, ' ');
    out.assign(text.begin(), text.end());
    return true;
}

bool write_file(const fs::path& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_menu_assets OUT_DIR FONT_FILE TEXT_DIR\n");
        return 1;
    }
    const fs::path out = argv[1], texts = argv[3];
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[2], 0, &face) != 0) {
        std::fprintf(stderr, "make_menu_assets: cannot load the font %s\n", argv[2]);
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    std::string error;
    std::vector<uint8_t> scroller, credits, credits_rc2, disclaimer;
    if (!make_scroller(texts / "main_menu_scroller.txt", scroller, error) ||
        !make_records(texts / "credits.txt", 105, credits, error) ||
        !make_records(texts / "credits-rc2.txt", 96, credits_rc2, error) ||
        !make_records(texts / "disclaimer.txt", 38, disclaimer, error)) {
        std::fprintf(stderr, "make_menu_assets: %s\n", error.c_str());
        return 1;
    }
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } files[] = {
        {"zevobg.iif", make_background(face).iif()},
        {"zevo-folder.iif", make_folder().iif()},
        {"main_menu_scroller", scroller},
        {"credits", credits},
        {"credits-rc2", credits_rc2},
        {"disclaimer", disclaimer},
    };
    for (const auto& f : files)
        if (!write_file(out / f.name, f.data)) {
            std::fprintf(stderr, "make_menu_assets: cannot write %s\n", (out / f.name).c_str());
            return 1;
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
