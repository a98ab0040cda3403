#!/usr/bin/env python3
"""Draws the program's pictures and writes them as palette pictures.

    tools/mkresart/mkresart.py [--png DIR | --check]

writes src/resources/images.cpp (pointers, the icon and the bitmaps of the
program) from the drawings below, and with --png also a PNG of each picture
into DIR to look at. The C++ file is what the build uses; it is committed,
and this script is how it is made again after a drawing changes. --check
writes nothing and fails when the committed file is not what the drawings
give (a test runs it).

The pictures are drawn at their own sizes from a few shapes (discs, rings,
strokes, polygons, a block font) tested at each pixel's centre: no
smoothing, so every pixel is one of the picture's few colours and small
pictures stay crisp.
"""

import math
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUTPUT = os.path.join(ROOT, "src", "resources", "images.cpp")

TRANSPARENT = None  # a see-through palette entry (pointers and the icon)
FACE = 0xCCCCCC  # the background of the bitmaps: the grey of a button face


class Picture:
    """A picture of palette keys, row 0 at the top."""

    def __init__(self, cx, cy, palette, background="."):
        # palette: list of (key, rgb or TRANSPARENT); at most 16 entries.
        self.cx, self.cy = cx, cy
        self.palette = palette
        self.keys = {k for k, _ in palette}
        assert len(palette) <= 16 and len(self.keys) == len(palette)
        self.px = [[background] * cx for _ in range(cy)]

    def put(self, x, y, key):
        assert key in self.keys, key
        if 0 <= x < self.cx and 0 <= y < self.cy:
            self.px[y][x] = key

    def paint(self, key, inside, box=None):
        """Sets every pixel whose centre the test `inside(x, y)` accepts."""
        x0, y0, x1, y1 = box or (0, 0, self.cx, self.cy)
        for y in range(max(0, y0), min(self.cy, y1)):
            for x in range(max(0, x0), min(self.cx, x1)):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, key)

    def rows(self):
        return ["".join(r) for r in self.px]


# --- shapes ------------------------------------------------------------------


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    t = 0 if n == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / n))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def stroke(points, width):
    """A polyline of the given width with round ends."""
    segs = list(zip(points, points[1:])) or [(points[0], points[0])]
    half = width / 2
    return lambda x, y: any(seg_dist(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in segs)


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    return inside


def arc(cx, cy, r, width, a0, a1):
    """A ring segment from angle a0 to a1 (degrees, counter-clockwise on
    screen, 0 to the right)."""

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a - a0) % 360 <= (a1 - a0) % 360

    return inside


def polar(cx, cy, r, deg):
    return (cx + r * math.cos(math.radians(deg)), cy - r * math.sin(math.radians(deg)))


# --- things drawn in several pictures ----------------------------------------

# The colours of a compact disc: silver with a rainbow sheen.
DISC_COLOURS = [
    ("o", 0x404048),  # rim and hub outline
    ("s", 0xC8C8D4),  # silver
    ("h", 0xF4F4F8),  # highlight
    ("c", 0x60C8F0),  # sheen, cyan
    ("m", 0xD890E0),  # sheen, magenta
    ("y", 0xF0E070),  # sheen, yellow
]


def draw_disc(p, cx, cy, r, hole_key="."):
    """A compact disc seen from above, centre (cx, cy), radius r."""
    hub = max(1.5, r * 0.36)
    hole = max(1.0, r * 0.16)
    p.paint("o", disc(cx, cy, r))
    p.paint("s", disc(cx, cy, r - 1))

    def sheen(lo, hi):
        def inside(x, y):
            a = math.degrees(math.atan2(cy - y, x - cx)) % 180
            return lo <= a < hi and (x - cx) ** 2 + (y - cy) ** 2 <= (r - 1.5) ** 2

        return inside

    for key, lo, hi in (("c", 22, 34), ("h", 34, 44), ("m", 44, 54), ("y", 54, 64)):
        p.paint(key, sheen(lo, hi))
    p.paint("o", disc(cx, cy, hub))
    p.paint("h", disc(cx, cy, hub - 1))
    p.paint("o", disc(cx, cy, hole + 1))
    p.paint(hole_key, disc(cx, cy, hole))


def draw_notes(p, x, y, size, key="k"):
    """Two beamed eighth notes; (x, y) is the lower left head's centre."""
    head_rx, head_ry = size * 0.26, size * 0.19
    gap = size * 0.62
    stem = size * 0.9
    w = max(1.2, size * 0.12)

    def head(hx, hy):
        a = math.radians(20)

        def inside(px, py):
            dx, dy = px - hx, py - hy
            u = dx * math.cos(a) + dy * math.sin(a)
            v = -dx * math.sin(a) + dy * math.cos(a)
            return (u / head_rx) ** 2 + (v / head_ry) ** 2 <= 1

        return inside

    x2, y2 = x + gap, y - size * 0.18
    p.paint(key, head(x, y))
    p.paint(key, head(x2, y2))
    sx1, sx2 = x + head_rx * 0.85, x2 + head_rx * 0.85
    p.paint(key, rect(sx1 - w / 2, y - stem, sx1 + w / 2, y))
    p.paint(key, rect(sx2 - w / 2, y2 - stem, sx2 + w / 2, y2))
    beam = max(1.5, size * 0.2)
    p.paint(key, polygon([(sx1 - w / 2, y - stem), (sx2 + w / 2, y2 - stem),
                          (sx2 + w / 2, y2 - stem + beam), (sx1 - w / 2, y - stem + beam)]))


def draw_page(p, x0, y0, x1, y1, fold, lines=True):
    """A sheet of paper with a folded corner at the top right."""
    p.paint("k", polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]))
    p.paint("w", polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.5, y0 + 1), (x1 - 1, y0 + fold + 0.5),
                          (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)]))
    p.paint("g", polygon([(x1 - fold, y0 + 1), (x1 - 1, y0 + fold), (x1 - fold, y0 + fold)]))
    if lines:
        y = y0 + fold + 2
        while y < y1 - 2:
            p.paint("g", rect(x0 + 2.5, y, x1 - 2.5, y + 0.9))
            y += 2


# --- the pictures --------------------------------------------------------------


def status_mark(kind):
    """1400, 1401, 1402: 20 x 20 marks of the drive information dialog."""
    pal = [(".", FACE), ("k", 0x000000)]
    if kind == "check":
        pal += [("d", 0x006000), ("g", 0x00B000), ("l", 0x60E060)]
        p = Picture(20, 20, pal)
        pts = [(3.5, 10.5), (8, 15), (16.5, 4)]
        p.paint("d", stroke(pts, 5.2))
        p.paint("g", stroke(pts, 3.2))
        p.paint("l", stroke([(4.5, 10.2), (8, 13.6)], 0.9))
    elif kind == "cross":
        pal += [("d", 0x700000), ("r", 0xE00000), ("l", 0xFF7070)]
        p = Picture(20, 20, pal)
        a, b = [(4.5, 4.5), (15.5, 15.5)], [(15.5, 4.5), (4.5, 15.5)]
        for s in (a, b):
            p.paint("d", stroke(s, 5.2))
        for s in (a, b):
            p.paint("r", stroke(s, 3.2))
        p.paint("l", stroke([(5.2, 4.8), (8.2, 7.8)], 0.9))
    else:
        pal += [("y", 0xFFE000), ("o", 0xC09000)]
        p = Picture(20, 20, pal)
        hook = [polar(10, 7.2, 3.6, a) for a in range(160, -91, -10)] + [(10, 12.2)]
        p.paint("k", stroke(hook, 5.0))
        p.paint("k", disc(10, 16, 2.6))
        p.paint("y", stroke(hook, 2.6))
        p.paint("y", disc(10, 16, 1.3))
    return p


def pointer_base(size, palette_extra=()):
    pal = [(".", TRANSPARENT), ("k", 0x000000)] + DISC_COLOURS + list(palette_extra)
    p = Picture(size, size, pal)
    return p


def pointer_audio():
    """800: an audio track (also the pointer of a drag)."""
    p = pointer_base(32)
    draw_disc(p, 15.5, 15.5, 14.5)
    draw_notes(p, 15, 27, 13, key="k")
    return p


def pointer_data():
    """805: a data track."""
    p = pointer_base(32, [("w", 0xFFFFFF), ("g", 0x808080)])
    draw_disc(p, 15.5, 15.5, 14.5)
    draw_page(p, 15, 12, 29, 30, 4)
    return p


def icon_program():
    """101: the program: a disc with notes that turns into a file."""
    p = pointer_base(32, [("w", 0xFFFFFF), ("g", 0x808080), ("r", 0xD02000)])
    draw_disc(p, 13.5, 13.5, 12.5)
    draw_page(p, 19, 15, 31, 31, 4, lines=False)
    draw_notes(p, 22, 28, 7, key="k")
    p.paint("k", polygon([(9, 24), (15, 24), (15, 21), (19.5, 26), (15, 31), (15, 28), (9, 28)]))
    p.paint("r", polygon([(10, 25), (16, 25), (16, 23.2), (18.2, 26), (16, 28.8), (16, 27), (10, 27)]))
    return p


def tool_base(extra):
    pal = [(".", FACE), ("k", 0x000000)] + DISC_COLOURS + list(extra)
    return Picture(24, 24, pal)


def tool_rescan():
    """5000: rescan the drive: a disc inside a turning arrow."""
    p = tool_base([("b", 0x1048C0), ("n", 0x002060)])
    draw_disc(p, 12, 12, 6.5, hole_key=".")
    p.paint("n", arc(12, 12, 9.5, 3.4, 110, 40))
    p.paint("b", arc(12, 12, 9.5, 1.6, 112, 38))
    tip = polar(12, 12, 9.5, 40)
    a, b = polar(12, 12, 5.2, 58), polar(12, 12, 13.8, 58)
    p.paint("n", polygon([a, b, (tip[0] + 3.4, tip[1] + 3.6)]))
    a, b = polar(12, 12, 6.6, 55), polar(12, 12, 12.4, 55)
    p.paint("b", polygon([a, b, (tip[0] + 2.0, tip[1] + 2.2)]))
    return p


def tool_write():
    """5001: write the tracks: from the disc into a file."""
    p = tool_base([("w", 0xFFFFFF), ("g", 0x808080), ("r", 0xD02000)])
    draw_disc(p, 8, 8, 7.5, hole_key=".")
    draw_page(p, 12, 9, 23, 23, 4)
    p.paint("k", polygon([(4, 15), (8, 15), (8, 12.5), (13, 17.5), (8, 22.5), (8, 20), (4, 20)]))
    p.paint("r", polygon([(5, 16), (9, 16), (9, 14.8), (11.6, 17.5), (9, 20.2), (9, 19), (5, 19)]))
    return p


def tool_cddb():
    """5002: look the disc up in CDDB: a magnifier over the disc."""
    p = tool_base([("w", 0xFFFFFF), ("l", 0xB8E0F8), ("n", 0x603010), ("t", 0xA06030)])
    draw_disc(p, 9, 9, 8.5, hole_key=".")
    p.paint("k", stroke([(17.5, 17.5), (22, 22)], 4.4))
    p.paint("n", stroke([(17.8, 17.8), (21.6, 21.6)], 2.6))
    p.paint("t", stroke([(18.2, 17.9), (21.4, 21.1)], 0.8))
    p.paint("k", disc(14, 14, 6.2))
    p.paint("l", disc(14, 14, 4.6))
    p.paint("w", stroke([(11.8, 13.2), (13.2, 11.8)], 1.2))
    return p


def tool_settings(pressed):
    """5003 and 5103: the settings: a gear; 5103 is the same gear pressed
    in (one pixel down and to the right, a shade darker)."""
    p = tool_base([("w", 0xFFFFFF), ("g", 0x808080), ("e", 0xA8A8B0), ("d", 0x585860)])
    off = 1 if pressed else 0
    cx = cy = 11.5 + off
    outline = []
    for i in range(8):
        c = i * 45
        for r, da in ((7.2, -15), (10.4, -8), (10.4, 8), (7.2, 15)):
            outline.append(polar(cx, cy, r, c + da))
    body = "g" if pressed else "e"
    p.paint(body, polygon(outline))
    p.paint("k", stroke(outline + outline[:1], 1.1))
    p.paint("w" if not pressed else "e", arc(cx, cy, 5.6, 1.0, 100, 170))
    p.paint("d", arc(cx, cy, 5.6, 1.0, 280, 350))
    p.paint("k", disc(cx, cy, 3.6))
    p.paint(".", disc(cx, cy, 2.4))
    return p


# A block font for the program's name on its picture.
GLYPHS = {
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
}


def draw_text(p, text, x, y, scale, key, shadow=None, advance=6):
    for i, ch in enumerate(text):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit != "#":
                    continue
                bx, by = x + (i * advance + gx) * scale, y + gy * scale
                if shadow:
                    p.paint(shadow, rect(bx + 2, by + 2, bx + scale + 1.9, by + scale + 1.9))
                p.paint(key, rect(bx, by, bx + scale - 0.1, by + scale - 0.1))


def program_picture():
    """1403: the program's picture on the splash and About box."""
    pal = [(".", 0xE8ECF4), ("k", 0x000000)] + DISC_COLOURS + [
        ("b", 0x183C90), ("n", 0x0A1840), ("a", 0x5878C0), ("w", 0xFFFFFF), ("r", 0xD02000), ("q", 0xB8C4DC)]
    p = Picture(320, 128, pal)
    # A soft band behind the name.
    p.paint("q", rect(0, 100, 320, 104))
    p.paint("q", rect(0, 24, 320, 26))
    draw_disc(p, 64, 64, 56, hole_key=".")
    draw_notes(p, 70, 104, 40, key="n")
    draw_text(p, "RIPWELL", 132, 30, 4, "b", shadow="a")
    draw_text(p, "2.0", 248, 72, 3, "r")
    p.paint("n", rect(132, 66, 300, 67.9))
    return p


POINTERS = [
    ("IDP_AUDIO_TRACK", "kAudioTrack", pointer_audio, (16, 16)),
    ("IDP_DATA_TRACK", "kDataTrack", pointer_data, (16, 16)),
    ("IDR_MAIN", "kProgramIcon", icon_program, (0, 0)),
]

BITMAPS = [
    ("IDB_CHECK", "kCheck", lambda: status_mark("check")),
    ("IDB_CROSS", "kCross", lambda: status_mark("cross")),
    ("IDB_UNKNOWN", "kUnknown", lambda: status_mark("unknown")),
    ("IDB_PROGRAM", "kProgram", program_picture),
    ("IDB_TOOL_RESCAN", "kToolRescan", tool_rescan),
    ("IDB_TOOL_WRITE", "kToolWrite", tool_write),
    ("IDB_TOOL_CDDB", "kToolCddb", tool_cddb),
    ("IDB_TOOL_SETTINGS", "kToolSettings", lambda: tool_settings(False)),
    ("IDB_TOOL_SETTINGS_PRESSED", "kToolSettingsPressed", lambda: tool_settings(True)),
]


# --- output --------------------------------------------------------------------


def used_palette(p):
    """Only the colours the picture uses, in the palette's order."""
    used = {k for row in p.px for k in row}
    return [(k, rgb) for k, rgb in p.palette if k in used]


def cpp_picture(name, p):
    out = [f"constexpr ImageColor {name}Palette[] = {{"]
    for k, rgb in used_palette(p):
        value = "IMAGE_TRANSPARENT" if rgb is TRANSPARENT else f"0x{rgb:06X}"
        out.append(f"    {{'{k}', {value}}},")
    out.append("};")
    out.append("// clang-format off")
    out.append(f"constexpr const char* {name}Rows[] = {{")
    out.extend(f'    "{row}",' for row in p.rows())
    out.append("};")
    out.append("// clang-format on")
    return out


def cpp_entry(ident, name, p, hotspot=(0, 0)):
    fields = [f".id = {ident}", f".cx = {p.cx}", f".cy = {p.cy}"]
    if hotspot != (0, 0):
        fields += [f".xHotspot = {hotspot[0]}", f".yHotspot = {hotspot[1]}"]
    fields += [f".palette = {name}Palette", f".rows = {name}Rows"]
    return "    {" + ", ".join(fields) + "},"


def render_cpp():
    lines = [
        "// Pointers, the icon and the bitmaps of the program, as palette pictures",
        "// (rows from the top, one key per pixel). Drawn by tools/mkresart/mkresart.py:",
        "// change the drawing there and run it again rather than editing this file.",
        '#include "resources/resource_ids.h"',
        '#include "resources/resource_tables.h"',
        "",
        "namespace {",
        "",
    ]
    pointer_entries, bitmap_entries = [], []
    for ident, name, draw, hotspot in POINTERS:
        p = draw()
        lines += [f"// {draw.__doc__.strip().splitlines()[0]}"] + cpp_picture(name, p) + [""]
        pointer_entries.append(cpp_entry(ident, name, p, hotspot))
    for ident, name, draw in BITMAPS:
        p = draw()
        lines += cpp_picture(name, p) + [""]
        bitmap_entries.append(cpp_entry(ident, name, p))
    lines += ["constexpr ImageTemplate kPointers[] = {"] + pointer_entries + ["};", ""]
    lines += ["constexpr ImageTemplate kBitmaps[] = {"] + bitmap_entries + ["};", ""]
    lines += [
        "}  // namespace",
        "",
        "const std::span<const ImageTemplate> ResPointerTable = kPointers;",
        "const std::span<const ImageTemplate> ResBitmapTable = kBitmaps;",
        "",
    ]
    # Formatted as the repository formats its sources, so that the file
    # passes the format check as written.
    return subprocess.run(["clang-format", "--assume-filename=" + OUTPUT], input="\n".join(lines), text=True,
                          capture_output=True, check=True, cwd=ROOT).stdout


def write_png(path, p, scale):
    colours = dict(p.palette)
    raw = bytearray()
    for row in p.px:
        line = bytearray()
        for k in row:
            rgb = colours[k]
            px = (255, 0, 255, 0) if rgb is TRANSPARENT else (rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255)
            line += bytes(px) * scale
        for _ in range(scale):
            raw += b"\0" + line

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", p.cx * scale, p.cy * scale, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    text = render_cpp()
    if argv[1:] == ["--check"]:
        with open(OUTPUT) as f:
            if f.read() != text:
                print(f"mkresart: {OUTPUT} is not what the drawings give; run {argv[0]}", file=sys.stderr)
                return 1
        return 0
    with open(OUTPUT, "w") as f:
        f.write(text)
    if len(argv) == 3 and argv[1] == "--png":
        os.makedirs(argv[2], exist_ok=True)
        for entry in POINTERS + BITMAPS:
            p = entry[2]()
            scale = 2 if p.cx > 64 else 8
            write_png(os.path.join(argv[2], f"{entry[0].lower()}.png"), p, scale)
    elif len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
