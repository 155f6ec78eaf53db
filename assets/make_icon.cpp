// Builds the save folder's icon "zozaz.ico": a small game cartridge in the
// console's 3D icon format, one shape of 1794 vertices (598 triangles), one
// animation frame and an uncompressed 128x128 texture of 16-bit texels.
// Run by the build:
//
//   make_icon <zozaz.ico> <card_icon.cpp> [texture.ppm]
//
// writes the icon file, a C++ source holding its bytes as `card_icon`, and
// optionally the texture as a picture to look at.
//
// Model space: 4096 = 1.0, y grows downwards, the cartridge stands on y = 0.
// Texture coordinates: 4096 = the whole texture.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int tex_size = 128;
constexpr int vertex_count = 1794;
constexpr size_t icon_size = 75888;

struct vec3 {
    float x, y, z;
};

struct vertex {
    vec3 position, normal;
    float u, v; // texels
};

struct rect {
    float u0, v0, u1, v1; // texels
};

// Texture regions.
constexpr rect label_art{2, 2, 94, 62};
constexpr rect shell_front{96, 0, 128, 64};
constexpr rect shell_side{100, 4, 124, 60};
constexpr rect contacts{0, 64, 128, 96};
constexpr rect shell_back{0, 96, 128, 128};

std::vector<vertex> mesh;

// One face: corner a, edges along e1 (n1 cells) and e2 (n2 cells), mapped
// onto the texture rect r; two triangles per cell, facing `normal`.
void add_face(vec3 a, vec3 e1, vec3 e2, int n1, int n2, rect r, vec3 normal)
{
    auto at = [&](int i, int j) {
        const float s = float(i) / n1, t = float(j) / n2;
        return vertex{{a.x + e1.x * s + e2.x * t, a.y + e1.y * s + e2.y * t, a.z + e1.z * s + e2.z * t},
                      normal,
                      r.u0 + (r.u1 - r.u0) * s,
                      r.v0 + (r.v1 - r.v0) * t};
    };
    for (int j = 0; j < n2; ++j)
        for (int i = 0; i < n1; ++i) {
            const vertex p = at(i, j), q = at(i + 1, j), w = at(i, j + 1), z = at(i + 1, j + 1);
            mesh.insert(mesh.end(), {p, q, w, q, z, w});
        }
}

struct box_faces {
    int front[2], back[2], side[2], top[2], bottom[2]; // cells along the two edges; 0 leaves the face out
    rect front_tex, back_tex, side_tex, top_tex, bottom_tex;
    bool has_back = true, has_top = true;
};

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1); the front is at z0
// (towards the viewer), the top at y0.
void add_box(vec3 lo, vec3 hi, const box_faces& f)
{
    const float w = hi.x - lo.x, h = hi.y - lo.y, d = hi.z - lo.z;
    add_face({lo.x, lo.y, lo.z}, {w, 0, 0}, {0, h, 0}, f.front[0], f.front[1], f.front_tex, {0, 0, -1});
    if (f.has_back)
        add_face({hi.x, lo.y, hi.z}, {-w, 0, 0}, {0, h, 0}, f.back[0], f.back[1], f.back_tex, {0, 0, 1});
    add_face({lo.x, lo.y, hi.z}, {0, 0, -d}, {0, h, 0}, f.side[0], f.side[1], f.side_tex, {-1, 0, 0});
    add_face({hi.x, lo.y, lo.z}, {0, 0, d}, {0, h, 0}, f.side[0], f.side[1], f.side_tex, {1, 0, 0});
    if (f.has_top)
        add_face({lo.x, lo.y, hi.z}, {w, 0, 0}, {0, 0, -d}, f.top[0], f.top[1], f.top_tex, {0, -1, 0});
    add_face({lo.x, hi.y, lo.z}, {w, 0, 0}, {0, 0, d}, f.bottom[0], f.bottom[1], f.bottom_tex, {0, 1, 0});
}

void build_model()
{
    // The shell: 1.6 wide, 2.0 high, 0.5 deep, finely divided so that the
    // console's lighting shades it smoothly.
    box_faces shell{{8, 12}, {8, 12}, {2, 12}, {8, 2}, {8, 2}, shell_front, shell_back, shell_side, shell_side, shell_side};
    add_box({-0.8f, -2.2f, -0.25f}, {0.8f, -0.2f, 0.25f}, shell);
    // The edge connector below the shell, with its gold contacts.
    box_faces edge{{6, 1}, {6, 1}, {1, 1}, {0, 0}, {6, 1}, contacts, contacts, contacts, contacts, contacts};
    edge.has_top = false;
    add_box({-0.6f, -0.2f, -0.1f}, {0.6f, 0.0f, 0.1f}, edge);
    // The label, standing slightly proud of the front.
    box_faces label{{3, 1}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, label_art, label_art, shell_side, shell_side, shell_side};
    label.has_back = false;
    add_box({-0.66f, -2.0f, -0.29f}, {0.66f, -0.9f, -0.25f}, label);
}

// --- texture -------------------------------------------------------------

struct rgb {
    int r, g, b;
};

std::array<rgb, tex_size * tex_size> texture;

void fill(int x0, int y0, int x1, int y1, rgb c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            texture[y * tex_size + x] = c;
}

// 5x7 capitals of the label.
const char* glyph(char c)
{
    switch (c) {
    case 'Z': return "11111000010001000100010001000011111";
    case 'E': return "11111100001000011110100001000011111";
    case 'V': return "10001100011000110001100010101000100";
    case 'O': return "01110100011000110001100011000101110";
    default: return "00000000000000000000000000000000000";
    }
}

void draw_text(const char* text, int x, int y, int scale, rgb c)
{
    for (; *text; ++text, x += 6 * scale) {
        const char* g = glyph(*text);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (g[gy * 5 + gx] == '1')
                    fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c);
    }
}

void build_texture()
{
    const rgb shell{40, 42, 48}, shell_light{62, 64, 72}, shell_dark{24, 25, 30};
    fill(0, 0, tex_size, tex_size, shell);
    // Label: a night-blue field, a sunset band and the name.
    for (int y = 0; y < 64; ++y) {
        const int t = y * 255 / 63;
        fill(0, y, 96, y + 1, {20 + t / 10, 30 + t / 8, 90 + t / 3});
    }
    for (int y = 40; y < 52; ++y)
        fill(0, y, 96, y + 1, {230, 90 + (y - 40) * 10, 40});
    fill(0, 52, 96, 54, {250, 220, 120});
    draw_text("ZEVO", 12, 10, 3, {0, 0, 0});
    draw_text("ZEVO", 10, 8, 3, {250, 250, 250});
    // Shell front: grip ridges near the top.
    for (int y = 4; y < 20; y += 4) {
        fill(96, y, 128, y + 1, shell_light);
        fill(96, y + 1, 128, y + 2, shell_dark);
    }
    // Edge connector: gold contacts on a green board.
    fill(0, 64, 128, 96, {20, 90, 40});
    for (int x = 2; x < 128; x += 6)
        fill(x, 66, x + 4, 94, {220, 180, 60});
    // Back: a plain shell with a recessed panel.
    fill(16, 102, 112, 122, shell_dark);
    fill(18, 104, 110, 120, shell_light);
}

// --- file ------------------------------------------------------------------

std::vector<uint8_t> out;

void put16(int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(uint32_t v)
{
    put16(static_cast<int>(v & 0xFFFF));
    put16(static_cast<int>(v >> 16));
}
void put_float(float f)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, 4);
    put32(bits);
}
int fixed(float f) { return static_cast<int>(std::lround(f * 4096.0f)); }

std::vector<uint8_t> build_file()
{
    put32(0x00010000); // format
    put32(1);          // shapes
    put32(0x07);       // uncompressed texture
    put32(0x3F800000);
    put32(vertex_count);
    for (const vertex& v : mesh) {
        put16(fixed(v.position.x));
        put16(fixed(v.position.y));
        put16(fixed(v.position.z));
        put16(0);
        put16(fixed(v.normal.x));
        put16(fixed(v.normal.y));
        put16(fixed(v.normal.z));
        put16(0);
        put16(fixed(v.u / tex_size));
        put16(fixed(v.v / tex_size));
        put32(0x80808080); // RGBA, full intensity
    }
    // Animation: one frame of one key.
    put32(1);
    put32(1);         // frame length
    put_float(1.0f);  // speed
    put32(0);         // play offset
    put32(1);         // frames
    put32(0);         // frame header: shape 0
    put32(1);         // keys
    put32(1);
    put32(0);
    put_float(0.0f);  // key: time and value
    put_float(1.0f);
    // Texture: A1 B5 G5 R5.
    for (const rgb& c : texture)
        put16(0x8000 | (c.b >> 3) << 10 | (c.g >> 3) << 5 | (c.r >> 3));
    return out;
}

bool write_bytes(const char* path, const void* data, size_t n, const char* mode = "wb")
{
    FILE* f = std::fopen(path, mode);
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s zozaz.ico card_icon.cpp [texture.ppm]\n", argv[0]);
        return 2;
    }
    build_model();
    build_texture();
    if (mesh.size() != vertex_count) {
        std::fprintf(stderr, "make_icon: the model has %zu vertices, not %d\n", mesh.size(), vertex_count);
        return 1;
    }
    const std::vector<uint8_t> file = build_file();
    if (file.size() != icon_size) {
        std::fprintf(stderr, "make_icon: the icon has %zu bytes, not %zu\n", file.size(), icon_size);
        return 1;
    }
    std::string source = "// Made by assets/make_icon.cpp; do not edit.\n#include \"frontend/card.h\"\n\n"
                         "const uint8_t card_icon[CARD_ICON_SIZE] = {\n";
    for (size_t i = 0; i < file.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%u,", file[i]);
        source += hex;
        if (i % 32 == 31)
            source += '\n';
    }
    source += "};\n";
    if (!write_bytes(argv[1], file.data(), file.size()) || !write_bytes(argv[2], source.data(), source.size())) {
        std::fprintf(stderr, "make_icon: cannot write the outputs\n");
        return 1;
    }
    if (argc > 3) {
        std::string ppm = "P6\n128 128\n255\n";
        for (const rgb& c : texture)
            ppm += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        if (!write_bytes(argv[3], ppm.data(), ppm.size()))
            return 1;
    }
    return 0;
}
