// Primitives of the GS stand-in: points, lines, triangles and sprites, drawn
// as their vertices arrive.
#include <cmath>

#include "platform/gs/rows.h"

namespace gs_internal {

namespace {

// The shade table of an indexed texture drawn in vertex colour colour,
// rebuilt only when the colour table or the drawing state changed.
shade_table_t& shade_table(const draw_t& d, uint32_t colour)
{
    const shade_key_t key{synth.clut_generation, d.tex.clut_offset, colour, d.tex.tfx, d.tex.tcc, d.abe,
                          d.a | d.b << 2 | d.c << 4 | d.d << 6 | d.fix << 8 | uint32_t{d.colclamp} << 16};
    shade_table_t& st = synth.shades;
    if (st.valid && st.key == key)
        return st;
    st.key = key;
    st.valid = true;
    st.resolved_valid = false;
    st.masked = true;
    st.reads_frame = false;
    for (uint32_t k = 0; k < 256; ++k) {
        st.value[k] = texture_function(d, colour, synth.clut_rgba[(k + d.tex.clut_offset) & 255]);
        st.keep[k] = 0;
        if (!d.abe)
            continue;
        // The standard blend (Cs - Cd) x As / 128 + Cd gives Cs for As = 0x80
        // and Cd for As = 0, whatever the clamping; other alphas really blend.
        const uint32_t alpha = st.value[k] >> 24;
        if (d.standard_blend && alpha == 0x80)
            continue;
        st.reads_frame = true;
        if (d.standard_blend && alpha == 0)
            st.keep[k] = 0x00FFFFFF;
        else
            st.masked = false;
    }
    if (st.masked)
        for (uint32_t k = 0; k < 256; ++k)
            st.value[k] &= ~st.keep[k];
    return st;
}

// Interpolated fragment attributes.
struct attrs_t {
    double r, g, b, a, z, s, t, q, u, v;
};
attrs_t attrs_of(const gs_vertex_t& p)
{
    return {double(p.rgba & 0xFF), double((p.rgba >> 8) & 0xFF), double((p.rgba >> 16) & 0xFF),
            double(p.rgba >> 24), double(p.z), p.s, p.t, p.q, double(p.u), double(p.v)};
}

uint32_t pack_colour(double r, double g, double b, double a)
{
    auto c = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}

// Colour of one fragment: the vertex colour (interpolated or flat) through
// the texture function.
uint32_t fragment(const draw_t& d, uint32_t vertex_colour, double s, double t, double q, double u, double v)
{
    if (!d.tme)
        return vertex_colour;
    int32_t tu, tv;
    if (d.fst) {
        tu = static_cast<int32_t>(std::floor(u / 16.0 + 1e-9));
        tv = static_cast<int32_t>(std::floor(v / 16.0 + 1e-9));
    } else {
        const double qq = q == 0.0 ? 1.0 : q;
        tu = static_cast<int32_t>(std::floor(s / qq * d.tex.tw));
        tv = static_cast<int32_t>(std::floor(t / qq * d.tex.th));
    }
    return texture_function(d, vertex_colour, sample(d.tex, tu, tv));
}

// ---- Primitives ----

void draw_point(const draw_t& d, const gs_vertex_t& p)
{
    const uint32_t c = fragment(d, p.rgba, p.s, p.t, p.q, p.u, p.v);
    plot(d, (p.x + 8) >> 4, (p.y + 8) >> 4, p.z, c);
}

// A line from a to b: one pixel per step of the major axis, the end point
// left out (a strip draws each shared vertex once).
void draw_line(const draw_t& d, const gs_vertex_t& a, const gs_vertex_t& b)
{
    const int32_t x0 = (a.x + 8) >> 4, y0 = (a.y + 8) >> 4, x1 = (b.x + 8) >> 4, y1 = (b.y + 8) >> 4;
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    const attrs_t pa = attrs_of(a), pb = attrs_of(b);
    for (int32_t i = 0; i < steps; ++i) {
        const double f = double(i) / steps;
        const int32_t x = x0 + static_cast<int32_t>(std::lround(double(x1 - x0) * i / steps));
        const int32_t y = y0 + static_cast<int32_t>(std::lround(double(y1 - y0) * i / steps));
        auto lerp = [f](double p, double q) { return p + (q - p) * f; };
        const uint32_t vc = d.iip ? pack_colour(lerp(pa.r, pb.r), lerp(pa.g, pb.g), lerp(pa.b, pb.b), lerp(pa.a, pb.a)) : b.rgba;
        const uint32_t c = fragment(d, vc, lerp(pa.s, pb.s), lerp(pa.t, pb.t), lerp(pa.q, pb.q), lerp(pa.u, pb.u), lerp(pa.v, pb.v));
        plot(d, x, y, static_cast<uint32_t>(lerp(pa.z, pb.z)), c);
    }
}

// Pixels whose centre (integer coordinates) lies inside the triangle, edges
// shared between triangles owned by the top and left ones.
void draw_triangle(const draw_t& d, const gs_vertex_t& v0, const gs_vertex_t& v1, const gs_vertex_t& v2)
{
    const int64_t area = int64_t{v1.x - v0.x} * (v2.y - v0.y) - int64_t{v2.x - v0.x} * (v1.y - v0.y);
    if (area == 0)
        return;
    const gs_vertex_t* p[3] = {&v0, &v1, &v2};
    if (area < 0)
        std::swap(p[1], p[2]);
    const int64_t abs_area = std::abs(area);
    int32_t minx = std::min({v0.x, v1.x, v2.x}), maxx = std::max({v0.x, v1.x, v2.x});
    int32_t miny = std::min({v0.y, v1.y, v2.y}), maxy = std::max({v0.y, v1.y, v2.y});
    const int32_t px0 = std::max((minx + 15) >> 4, d.sx0), px1 = std::min((maxx - 1) >> 4, d.sx1) + 1;
    const int32_t py0 = std::max((miny + 15) >> 4, d.sy0), py1 = std::min((maxy - 1) >> 4, d.sy1) + 1;
    // Edge i runs from p[i] to p[(i + 1) % 3]; w_i > 0 inside (counter-clockwise
    // in the y-down screen after the swap).
    struct edge_t { int64_t a, b, c; bool owns_zero; };
    edge_t e[3];
    for (int i = 0; i < 3; ++i) {
        const gs_vertex_t& s = *p[i];
        const gs_vertex_t& t = *p[(i + 1) % 3];
        e[i].a = s.y - t.y;
        e[i].b = t.x - s.x;
        e[i].c = int64_t{s.x} * t.y - int64_t{s.y} * t.x;
        // Top edge (horizontal, interior below) or left edge.
        e[i].owns_zero = (e[i].a == 0 && e[i].b > 0) || e[i].a > 0;
    }
    // Visits the covered pixels row by row with the three edge values.  On a
    // row, edge i holds where A x + B >= t (t = 0 for an edge that owns its
    // pixels, else 1), which bounds x from one side.
    auto floor_div = [](int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
    // A vertical edge bounds every row alike: its bound is taken once.
    int64_t lo_all = px0, hi_all = px1 - 1;
    bool per_row[3];
    for (int i = 0; i < 3; ++i) {
        per_row[i] = e[i].b != 0 || e[i].a == 0;
        const int64_t a = e[i].a * 16, t = e[i].owns_zero ? 0 : 1;
        if (!per_row[i] && a > 0)
            lo_all = std::max(lo_all, -floor_div(e[i].c - t, a));
        else if (!per_row[i])
            hi_all = std::min(hi_all, floor_div(e[i].c - t, -a));
    }
    auto for_each_covered = [&](auto&& visit) {
        for (int32_t y = py0; y < py1; ++y) {
            const int64_t sy = int64_t{y} * 16;
            int64_t lo = lo_all, hi = hi_all;
            int64_t w[3];
            for (int i = 0; i < 3; ++i) {
                if (!per_row[i])
                    continue;
                const int64_t a = e[i].a * 16, b = e[i].b * sy + e[i].c, t = e[i].owns_zero ? 0 : 1;
                if (a > 0)
                    lo = std::max(lo, -floor_div(b - t, a));        // ceil((t - b) / a)
                else if (a < 0)
                    hi = std::min(hi, floor_div(b - t, -a));
                else if (b < t)
                    hi = lo - 1;
            }
            for (int i = 0; i < 3; ++i)
                w[i] = e[i].a * 16 * lo + e[i].b * sy + e[i].c;
            visit(static_cast<int32_t>(lo), static_cast<int32_t>(hi), y, w);
        }
    };
    const uint32_t flat = v2.rgba; // flat shading takes the last vertex's colour
    if (!d.iip && !d.tme && v0.z == v1.z && v1.z == v2.z) {
        // Nothing varies across the triangle (clears, flat rectangles).
        for_each_covered([&](int32_t lo, int32_t hi, int32_t y, const int64_t*) {
            flat_row(d, lo, hi, y, v0.z, flat);
        });
        return;
    }
    const attrs_t a0 = attrs_of(*p[0]), a1 = attrs_of(*p[1]), a2 = attrs_of(*p[2]);
    for_each_covered([&](int32_t lo, int32_t hi, int32_t y, int64_t* w) {
      for (int32_t x = lo; x <= hi; ++x, w[0] += e[0].a * 16, w[1] += e[1].a * 16, w[2] += e[2].a * 16) {
        // w[1] weights p[0] (the edge opposite it), w[2] p[1], w[0] p[2].
        const double l0 = double(w[1]) / abs_area, l1 = double(w[2]) / abs_area, l2 = double(w[0]) / abs_area;
        auto mix = [&](double q0, double q1, double q2) { return q0 * l0 + q1 * l1 + q2 * l2; };
        const uint32_t vc = d.iip ? pack_colour(mix(a0.r, a1.r, a2.r), mix(a0.g, a1.g, a2.g), mix(a0.b, a1.b, a2.b),
                                                mix(a0.a, a1.a, a2.a))
                                  : flat;
        const uint32_t c = fragment(d, vc, mix(a0.s, a1.s, a2.s), mix(a0.t, a1.t, a2.t), mix(a0.q, a1.q, a2.q),
                                    mix(a0.u, a1.u, a2.u), mix(a0.v, a1.v, a2.v));
        plot(d, x, y, static_cast<uint32_t>(std::llround(std::clamp(mix(a0.z, a1.z, a2.z), 0.0, 4294967295.0))), c);
      }
    });
}

// An axis-aligned rectangle between two corners, flat colour of the second
// vertex, texture coordinates stepped linearly across.
void draw_sprite(const draw_t& d, const gs_vertex_t& a, const gs_vertex_t& b)
{
    const gs_vertex_t& l = a.x <= b.x ? a : b;
    const gs_vertex_t& r = a.x <= b.x ? b : a;
    const gs_vertex_t& t = a.y <= b.y ? a : b;
    const gs_vertex_t& bo = a.y <= b.y ? b : a;
    const int32_t x0 = std::max((l.x + 15) >> 4, d.sx0), x1 = std::min((r.x - 1) >> 4, d.sx1);
    const int32_t y0 = std::max((t.y + 15) >> 4, d.sy0), y1 = std::min((bo.y - 1) >> 4, d.sy1);
    if (x0 > x1 || y0 > y1)
        return;
    const uint32_t colour = b.rgba;
    const uint32_t z = b.z;
    if (!d.tme) {
        for (int32_t y = y0; y <= y1; ++y)
            flat_row(d, x0, x1, y, z, colour);
        return;
    }
    const int64_t dx = r.x - l.x, dy = bo.y - t.y;
    // Texel coordinates stepped in exact integer arithmetic (floor division).
    auto step = [](int64_t from, int64_t to, int64_t pos, int64_t span) {
        const int64_t n = (to - from) * pos;
        return from + (n >= 0 ? n / span : -((-n + span - 1) / span));
    };
    // The texel column of each pixel column, computed once.
    std::array<uint32_t, 2048> columns; // the scissor keeps x below 2048
    const int32_t n = x1 - x0 + 1;
    uint32_t last_column = 0;
    bool contiguous = true; // a 1:1 sprite: one texel column after the other
    // A texel per pixel, no column wrapped (repeat and the clamps leave a
    // range alone when they leave both its ends alone).
    const auto first_u = static_cast<int32_t>(step(l.u, r.u, int64_t{x0} * 16 - l.x, dx) >> 4);
    auto unwrapped = [&d](int32_t u) { return wrap(u, d.tex.tw, d.tex.wms, d.tex.minu, d.tex.maxu) == u; };
    if (d.fst && r.u - l.u == dx && d.tex.wms <= 2 && unwrapped(first_u) && unwrapped(first_u + n - 1)) {
        for (int32_t i = 0; i < n; ++i)
            columns[i] = static_cast<uint32_t>(first_u + i);
        last_column = columns[n - 1];
    } else if (d.fst) {
        for (int32_t i = 0; i < n; ++i) {
            const auto u = static_cast<int32_t>(step(l.u, r.u, int64_t{x0 + i} * 16 - l.x, dx) >> 4);
            columns[i] = static_cast<uint32_t>(wrap(u, d.tex.tw, d.tex.wms, d.tex.minu, d.tex.maxu));
            last_column = std::max(last_column, columns[i]);
            contiguous = contiguous && columns[i] == columns[0] + static_cast<uint32_t>(i);
        }
    }
    const uint32_t* column = columns.data();
    const bool indexed = d.tex.format == gs::PSMT8 || d.tex.format == gs::PSMT4;
    shade_table_t* shades = d.fast && d.fst && indexed ? &shade_table(d, colour) : nullptr;
    const bool row_per_texel_row = bo.v - t.v == dy; // no division per row
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t py = int64_t{y} * 16 - t.y;
        const int64_t v = row_per_texel_row ? t.v + py : step(t.v, bo.v, py, dy);
        const auto row = static_cast<uint32_t>(wrap(static_cast<int32_t>(v >> 4), d.tex.th, d.tex.wmt, d.tex.minv, d.tex.maxv));
        if (shades) {
            // Texel indices read straight from the row while it lies inside local memory.
            const uint64_t first = uint64_t{row} * d.tex.width;
            if (d.tex.format == gs::PSMT8 && d.tex.base + first + last_column < GS_LOCAL_MEMORY_SIZE) {
                const uint8_t* texels = vram() + d.tex.base + first;
                if (contiguous) {
                    const uint8_t* run = texels + column[0];
                    shade_row(d, *shades, x0, x1, y, z, [run](int32_t i) { return run[i]; }, run);
                } else {
                    shade_row(d, *shades, x0, x1, y, z, [texels, column](int32_t i) { return texels[column[i]]; });
                }
            } else if (d.tex.format == gs::PSMT4 && (uint64_t{d.tex.base} * 2 + first + last_column) / 2 < GS_LOCAL_MEMORY_SIZE) {
                const uint8_t* m = vram();
                const uint64_t nibbles = uint64_t{d.tex.base} * 2 + first;
                shade_row(d, *shades, x0, x1, y, z, [m, nibbles, column](int32_t i) {
                    const uint64_t at = nibbles + column[i];
                    return (m[at >> 1] >> ((at & 1) * 4)) & 0xFu;
                });
            } else {
                shade_row(d, *shades, x0, x1, y, z,
                          [&](int32_t i) { return load(d.tex.base, d.tex.width, d.tex.bpp, column[i], row); });
            }
            continue;
        }
        if (d.fst) {
            plot_row(d, x0, x1, y, z, [&](int32_t x) { return texture_function(d, colour, texel(d.tex, column[x - x0], row)); });
            continue;
        }
        const double tt = t.t + (bo.t - t.t) * (double(py) / double(dy));
        plot_row(d, x0, x1, y, z, [&](int32_t x) {
            const double s = l.s + (r.s - l.s) * (double(int64_t{x} * 16 - l.x) / double(dx));
            return fragment(d, colour, s, tt, b.q, 0, 0);
        });
    }
}

} // namespace

void vertex_kick(uint64_t xyz, bool kick, bool with_fog)
{
    const uint64_t attrs_word = bits(synth.prmodecont, 0, 1) ? synth.prim : synth.prmode;
    const gs_context_t& c = synth.ctx[bits(attrs_word, 9, 1)];
    gs_vertex_t v{};
    v.x = static_cast<int32_t>(bits(xyz, 0, 16)) - static_cast<int32_t>(bits(c.xyoffset, 0, 16));
    v.y = static_cast<int32_t>(bits(xyz, 16, 16)) - static_cast<int32_t>(bits(c.xyoffset, 32, 16));
    v.z = with_fog ? bits(xyz, 32, 24) : bits(xyz, 32, 32);
    v.rgba = static_cast<uint32_t>(synth.rgbaq);
    uint32_t q = bits(synth.rgbaq, 32, 32), s = bits(synth.st, 0, 32), t = bits(synth.st, 32, 32);
    std::memcpy(&v.q, &q, 4);
    std::memcpy(&v.s, &s, 4);
    std::memcpy(&v.t, &t, 4);
    v.u = static_cast<int32_t>(bits(synth.uv, 0, 14));
    v.v = static_cast<int32_t>(bits(synth.uv, 16, 14));

    const uint32_t type = bits(synth.prim, 0, 3);
    const uint32_t needed = type == gs::PRIM_POINT ? 1 : (type == gs::PRIM_LINE || type == gs::PRIM_LINE_STRIP || type == gs::PRIM_SPRITE) ? 2 : type == 7 ? 0 : 3;
    if (needed == 0)
        return;
    if (synth.queued == needed) {
        // Strips and fans keep their shared vertices.
        if (type == gs::PRIM_LINE_STRIP) {
            synth.queue[0] = synth.queue[1];
        } else if (type == gs::PRIM_TRIANGLE_STRIP) {
            synth.queue[0] = synth.queue[1];
            synth.queue[1] = synth.queue[2];
        } else if (type == gs::PRIM_TRIANGLE_FAN) {
            synth.queue[1] = synth.queue[2];
        }
        synth.queued = needed - 1;
        if (type == gs::PRIM_POINT || type == gs::PRIM_LINE || type == gs::PRIM_TRIANGLE || type == gs::PRIM_SPRITE)
            synth.queued = 0;
    }
    synth.queue[synth.queued++] = v;
    if (synth.queued < needed || !kick)
        return;
    const draw_t d = draw_setup();
    ++synth.stats.primitives;
    switch (type) {
    case gs::PRIM_POINT: draw_point(d, synth.queue[0]); break;
    case gs::PRIM_LINE: case gs::PRIM_LINE_STRIP: draw_line(d, synth.queue[0], synth.queue[1]); break;
    case gs::PRIM_SPRITE: draw_sprite(d, synth.queue[0], synth.queue[1]); break;
    default: draw_triangle(d, synth.queue[0], synth.queue[1], synth.queue[2]); break;
    }
    if (type == gs::PRIM_POINT || type == gs::PRIM_LINE || type == gs::PRIM_TRIANGLE || type == gs::PRIM_SPRITE)
        synth.queued = 0;
}

} // namespace gs_internal
