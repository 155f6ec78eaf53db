#!/usr/bin/env python3
"""Paints the renderer tests' reference pictures from the scene descriptions.

Each scene of tests/vdp/render_fixture.h is described again here in plain
terms (which cell shows which pattern, where each sprite is) and the expected
picture is painted pixel by pixel from how the VDP composes its layers: the
line renderer's pictures per pixel, the cell renderer's per cell as it draws
them.  The pictures are 8-bit palette-indexed PNGs whose indices are the
expected pixel values.  Run it from anywhere; it writes next to itself.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- patterns

def quadrants(px, py):
    return 8 + (px >= 4) + 2 * (py >= 4)


def pattern_pixel(n, px, py):
    """Colour of pixel (px, py) of pattern n, as the fixture stores them."""
    if 1 <= n <= 15:
        return n
    if n == 16 or 64 <= n <= 67:
        return quadrants(px, py)
    if n == 17:
        return 14 if px in (0, 7) or py in (0, 7) else 0
    if 32 <= n <= 47:
        return 15
    if 48 <= n <= 63:
        return 14
    return 0


def entry_pixel(entry, px, py):
    """(colour, pixel value) of a name-table entry's cell at (px, py)."""
    if entry & 0x800:
        px = 7 - px
    if entry & 0x1000:
        py = 7 - py
    c = pattern_pixel(entry & 0x7FF, px, py)
    return c, ((entry >> 13) & 3) * 16 + c


def pal(line):
    return line << 13


HIGH, HFLIP, VFLIP = 0x8000, 0x0800, 0x1000

# ---------------------------------------------------------------- scenes


class Scene:
    h40 = True
    width_cells = 64
    height_cells = 32
    r7 = 0
    r11 = 0
    r12 = 0x01
    r17 = 0
    r18 = 0

    def a(self, col, row):
        return 0

    def b(self, col, row):
        return 0

    def window(self, col, row):
        return 0

    def hscroll(self, plane, line):
        return 0

    def vsram(self, word):
        return 0

    # Sprites in link order: (x, y, width, height, attributes).
    sprites = []


class Planes(Scene):
    def hscroll(self, plane, line):
        return (3, 0xFFF3)[plane]

    def vsram(self, word):
        return {0: 5, 1: 0x1F0}.get(word, 0)

    def b(self, col, row):
        if row == 10:
            return HIGH | pal(2) | 3
        if col % 16 == 0:
            return pal(1) | 16
        return 1 + ((col + row) & 1)

    def a(self, col, row):
        if 2 <= col < 10:
            flips = {5: HFLIP, 6: VFLIP, 7: HFLIP | VFLIP}.get(col, 0)
            if 4 <= row < 8:
                return pal(3) | flips | 16
            if 9 <= row < 12:
                return HIGH | pal(3) | 17
        return 0

    sprites = [
        (100, 60, 2, 2, pal(2) | 5),
        (108, 68, 3, 1, pal(1) | 6),
        (30, 84, 2, 1, HIGH | HFLIP | pal(1) | 16),
    ]


class HScroll(Scene):
    h40 = False
    width_cells = 32
    height_cells = 32
    r12 = 0

    def __init__(self, mode):
        self.r11 = mode

    def hscroll(self, plane, line):
        if self.r11 & 3 == 2:
            line &= ~7
        return (2 * line, (0x10000 - line) & 0xFFFF)[plane]

    def vsram(self, word):
        return 0x40 if word >= 2 else 0

    def b(self, col, row):
        return (pal(1) if row & 1 else 0) | (1 + (col & 3))

    def a(self, col, row):
        return pal(2) | 16 if col < 4 else 0

    sprites = [(10, 20, 1, 1, pal(3) | 7)]


class Window(Scene):
    def __init__(self, r17, r18, h40=True):
        self.r17, self.r18, self.h40 = r17, r18, h40
        self.r12 = 0x01 if h40 else 0

    def hscroll(self, plane, line):
        return (3, 0)[plane]

    def b(self, col, row):
        return 1

    def a(self, col, row):
        return HIGH | pal(3) | 5 if row == 20 else pal(3) | 4

    def window(self, col, row):
        if row == 2:
            return HIGH | pal(1) | 16
        if col == 9:
            return pal(2) | 17
        return pal(2) | 16

    sprites = [(-128, -128, 1, 1, 0)]


class Cells(Scene):
    r7 = 0x05
    r11 = 0x06

    def __init__(self, shadow_highlight):
        self.r12 = 0x09 if shadow_highlight else 0x01

    def hscroll(self, plane, line):
        if line % 8:
            return 0x55
        k = line // 8
        return (k, (0x10000 - 2 * k) & 0xFFFF)[plane]

    def vsram(self, word):
        n = word // 2
        if word % 2 == 0:
            return 4 * n
        return 12 if n == 5 else 0

    def b(self, col, row):
        return HIGH | pal(2) | 3 if row == 12 else 1 + ((col + row) & 1)

    def a(self, col, row):
        return pal(1) | 16 if 10 <= col < 20 and 4 <= row < 10 else 0

    sprites = [
        (40, 80, 4, 4, HIGH | pal(3) | 32),
        (200, 100, 3, 3, pal(3) | 48),
        (150, 150, 2, 2, HIGH | pal(2) | 64),
        (250, 20, 2, 1, pal(3) | 7),
        (-4, -6, 2, 2, 9),
        (314, 220, 2, 2, pal(1) | 10),
    ]

# ---------------------------------------------------------------- line renderer


def sprite_pixel(s, x, y, priority):
    """Value of the front-most sprite pixel of a priority at (x, y), or 0.

    Picture coordinates; an earlier sprite of the link list is in front.
    """
    for sx, sy, w, h, attr in s.sprites:
        if (attr >> 15) != priority:
            continue
        dx, dy = x - sx, y - sy
        if not (0 <= dx < 8 * w and 0 <= dy < 8 * h):
            continue
        if attr & HFLIP:
            dx = 8 * w - 1 - dx
        if attr & VFLIP:
            dy = 8 * h - 1 - dy
        n = (attr & 0x7FF) + (dx // 8) * h + dy // 8
        c = pattern_pixel(n, dx % 8, dy % 8)
        if c:
            return ((attr >> 13) & 3) * 16 + c
    return 0


def line_pixel(s, x, y):
    """Line renderer pixel at (x, y) from the picture's left edge."""
    wpx, hpx = s.width_cells * 8, s.height_cells * 8

    def plane(p):
        # Plane pixel at picture x is plane column (x - h) mod the width;
        # the line renderer uses the full-screen vertical scroll only.
        h = s.hscroll(p, y)
        px, py = (x - h) % wpx, (s.vsram(p) + y) % hpx
        e = (s.a, s.b)[p](px // 8, py // 8)
        c, v = entry_pixel(e, px % 8, py % 8)
        return e, c, v, h

    # Window: rows by register 18, otherwise columns by register 17.
    v18 = s.r18 & 0x1F
    window_row = (y // 8 >= v18) if s.r18 & 0x80 else (y // 8 < v18)
    h2 = 2 * (s.r17 & 0x1F)

    def in_window_columns(k):
        return k >= h2 if s.r17 & 0x80 else k < h2

    eb, cb, vb, _ = plane(1)
    ea, ca, va, ha = plane(0)
    # Plane A: nothing on a window row; a cell wholly inside the window's
    # columns is left out, a cell on the edge is drawn.
    k = (x - (ha & 7)) // 8
    if s.r17 & 0x80:
        a_shown = k < h2
    else:
        a_shown = k + 1 >= h2
    a_shown = a_shown and not window_row
    kw = x // 8
    w_shown = window_row or in_window_columns(kw)
    ew = s.window(kw % (64 if s.h40 else 32), (y // 8) % 64) if w_shown else 0
    cw, vw = entry_pixel(ew, x % 8, y % 8)

    out = vb   # plane B fills the row, colour 0 included
    for pri in (0, 1):
        if pri and eb & HIGH and cb:
            out = vb
        if a_shown and (ea >> 15) == pri and ca:
            out = va
        if w_shown and (ew >> 15) == pri and cw:
            out = vw
        sp = sprite_pixel(s, x, y, pri)
        if sp:
            out = sp
    return out


def line_picture(s):
    w = 320 if s.h40 else 256
    return w, 224, [line_pixel(s, x, y) for y in range(224) for x in range(w)]

# ---------------------------------------------------------------- cell renderer


def cell_picture(s):
    w, hgt = 320, 224
    pic = [s.r7 & 0x3F] * (w * hgt)
    operators = bool(s.r12 & 8)

    def plot(entry, x0, y0, operator):
        for py in range(8):
            for px in range(8):
                x, y = x0 + px, y0 + py
                if not (0 <= x < w and 0 <= y < hgt):
                    continue
                c, v = entry_pixel(entry, px, py)
                line = (entry >> 13) & 3
                i = y * w + x
                if operator and line == 3 and c == 14:
                    pic[i] = (pic[i] & 63) + 64
                elif operator and line == 3 and c == 15:
                    pic[i] = (pic[i] & 63) + 128
                elif c:
                    pic[i] = v

    def plane(p, pri):
        columns = 40 if s.h40 else 32
        wmask, hmask = s.width_cells * 8 - 1, s.height_cells * 8 - 1
        for c in range(columns):
            word = (c & ~1) + p if s.r11 & 4 else p
            v = s.vsram(word) & 0x3FF
            for k in range(29):
                line = 0 if s.r11 & 3 < 2 else 8 * min(k, 26) if k == 28 else 8 * k
                h = s.hscroll(p, line)
                q = (((-h) & 0x3FF) + 8 * c) & wmask
                yk = (v + 8 * k) & hmask
                e = (s.a, s.b)[p](q >> 3, yk >> 3)
                if (e >> 15) == pri:
                    plot(e, 8 * c - (q & 7), 8 * k - (v & 7), False)

    def sprites(pri):
        for sx, sy, sw, sh, attr in reversed(s.sprites):
            if (attr >> 15) != pri:
                continue
            for r in range(sh):
                for c in range(sw):
                    cc = sw - 1 - c if attr & HFLIP else c
                    rr = sh - 1 - r if attr & VFLIP else r
                    n = (attr & 0x7FF) + cc * sh + rr
                    e = (attr & 0xF800) | n
                    plot(e, sx + 8 * c, sy + 8 * r, operators)

    plane(1, 0)
    plane(0, 0)
    if operators:
        pic = [(p & 63) + 128 for p in pic]
    sprites(0)
    plane(1, 1)
    plane(0, 1)
    sprites(1)
    if not s.h40:   # the 32-cell picture is the left 256 columns
        return 256, hgt, [pic[y * w + x] for y in range(hgt) for x in range(256)]
    return w, hgt, pic

# ---------------------------------------------------------------- older layer renderer


def layer_compose(key, s, a, b, k):
    """One pixel of the older renderer from its sprite, A, B and backdrop."""
    def first(*values):
        for v in values:
            if v:
                return v
        return k

    def by_sprite(under):
        # No sprite pixel or an operator: what is under, shadowed by 0x3F and
        # highlighted by 0x3E; any other sprite pixel shows itself.
        return {0: under, 0x3F: under | 0x80, 0x3E: under | 0x40}.get(s, s)

    if key in (0, 4, 6, 7):
        return first(s, a, b)
    if key == 1:
        return first(b, s, a)
    if key == 2:
        return first(a, s, b)
    if key == 3:
        return first(a, b, s)
    if key == 5:
        return first(s, b, a)
    if key in (8, 12):
        if s in (0, 0x3F):
            return first(a, b) | 0x80
        if s == 0x3E:
            return first(a, b)
        return s | 0x80 if key == 8 else s
    if key == 9:
        return b or by_sprite(first(a))
    if key == 10:
        return a or by_sprite(first(b))
    if key == 11:
        return a or b or by_sprite(k)
    if key == 13:
        return by_sprite(first(b, a))
    return by_sprite(first(a, b))


def layer_picture(s):
    """The older renderer's lines: separate buffers, then the key table.

    Valid for scenes without a window, interlace or sprites beyond the
    per-line limits."""
    w = 320 if s.h40 else 256
    k = s.r7 & 63
    out = []
    for n in range(224):
        spr, pa, pb, pri = [0] * 320, [0] * 320, [0] * 320, [0] * 320
        on_line = [sp for sp in s.sprites if sp[1] <= n < sp[1] + 8 * sp[3]]
        for sx, sy, sw, sh, attr in reversed(on_line):
            for x in range(max(sx, 0), min(sx + 8 * sw, w)):
                dx, dy = x - sx, n - sy
                if attr & HFLIP:
                    dx = 8 * sw - 1 - dx
                if attr & VFLIP:
                    dy = 8 * sh - 1 - dy
                c = pattern_pixel((attr & 0x7FF) + (dx // 8) * sh + dy // 8, dx % 8, dy % 8)
                if c:
                    spr[x] = ((attr >> 13) & 3) * 16 + c
                    pri[x] = (pri[x] & ~4) | (4 if attr & HIGH else 0)
        for p, buf, bit in ((0, pa, 2), (1, pb, 1)):
            mode = s.r11 & 3
            entry = {0: 0, 1: n & 7, 2: n & ~7, 3: n}[mode]
            h = s.hscroll(p, entry)
            for x in range(w):
                if not s.r11 & 4:
                    v = s.vsram(p)
                elif x < (h & 15):
                    v = 0
                else:
                    v = s.vsram(2 * ((x - (h & 15)) // 16) + p)
                px, py = (x - h) % (s.width_cells * 8), (n + v) % (s.height_cells * 8)
                e = (s.a, s.b)[p](px // 8, py // 8)
                c, val = entry_pixel(e, px % 8, py % 8)
                buf[x] = val if c else 0
                if e & HIGH:
                    pri[x] |= bit
        out += [layer_compose((s.r12 & 8) | pri[x], spr[x], pa[x], pb[x], k) for x in range(320)]
    return 320, 224, out

# ---------------------------------------------------------------- PNG


def view_colour(i):
    base = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
            (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
            (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
    line = i >> 4 & 3
    rgb = [(base[i & 15][k] * (8 - line) + (255 if k == 0 else 96) * line) // 8 for k in range(3)]
    flag = i >> 6
    if flag == 1:
        rgb = [(c + 255) // 2 for c in rgb]
    elif flag == 2:
        rgb = [c // 2 for c in rgb]
    elif flag == 3:
        rgb = [255, 0, 255]
    return bytes(rgb)


def write_png(name, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
           + chunk(b"PLTE", b"".join(view_colour(i) for i in range(256)))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png)


def main():
    write_png("line_planes", *line_picture(Planes()))
    write_png("line_hscroll_line", *line_picture(HScroll(0x07)))
    write_png("line_hscroll_cell", *line_picture(HScroll(0x06)))
    write_png("line_window_left_top", *line_picture(Window(0x05, 0x04)))
    write_png("line_window_right_bottom", *line_picture(Window(0x8C, 0x98)))
    write_png("line_window_h32", *line_picture(Window(0x83, 0x03, False)))
    write_png("cell_shadow", *cell_picture(Cells(True)))
    write_png("cell_plain", *cell_picture(Cells(False)))
    write_png("cell_planes", *cell_picture(Planes()))
    write_png("cell_hscroll_cell", *cell_picture(HScroll(0x06)))
    write_png("layer_shadow", *layer_picture(Cells(True)))


if __name__ == "__main__":
    main()
