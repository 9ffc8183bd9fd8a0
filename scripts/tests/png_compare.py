#!/usr/bin/env python3
"""Image checks of the main-job test, for PNG (8-bit RGB/RGBA) and PGM files.
  png_compare.py dark <image>         share of pixels darker than mid-grey, per mille
  png_compare.py same <image> <image> exit 0 when both show the same drawing:
                                      their ink, cut to its bounds, on a coarse grid
"""
import struct
import sys
import zlib
from collections import Counter


def read_image(path):
    """Width, height and rows of (r, g, b) tuples."""
    data = open(path, 'rb').read()
    if data[:2] == b'P5':
        parts = data.split(b'\n', 3)
        w, h = map(int, parts[1].split())
        pixels = parts[3][:w * h]
        return w, h, [[(p, p, p) for p in pixels[y * w:(y + 1) * w]] for y in range(h)]
    pos, idat, w, h, channels = 8, b'', 0, 0, 3
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour not in (2, 6):
                sys.exit(f'{path}: only 8-bit RGB or RGBA')
            channels = 4 if colour == 6 else 3
        if kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride = zlib.decompress(idat), channels * w
    prev, rows = bytearray(stride), []
    for y in range(h):
        f = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[channels * x:channels * x + 3]) for x in range(w)])
        prev = row
    return w, h, rows


def dark(path):
    w, h, rows = read_image(path)
    count = sum(1 for row in rows for p in row if sum(p) < 384)
    return count * 1000 // max(1, w * h)


GRID = 12


def ink_cells(path):
    """The grid cells holding ink (pixels away from the commonest colour),
    over the ink's bounding box, and that box's aspect ratio."""
    w, h, rows = read_image(path)
    background = Counter(p for row in rows for p in row).most_common(1)[0][0]
    ink = [[sum(abs(a - b) for a, b in zip(p, background)) > 96 for p in row] for row in rows]
    # A window's edge lines (rows and columns inked across nearly their whole
    # length within a few pixels of the image's border) frame the picture;
    # they are not ink of it.
    edge = 4
    for y in [*range(min(edge, h)), *range(max(h - edge, 0), h)]:
        if sum(ink[y]) > 0.9 * w:
            ink[y] = [False] * w
    for x in [*range(min(edge, w)), *range(max(w - edge, 0), w)]:
        if sum(ink[y][x] for y in range(h)) > 0.9 * h:
            for y in range(h):
                ink[y][x] = False
    ys = [y for y in range(h) if any(ink[y])]
    xs = [x for x in range(w) if any(ink[y][x] for y in ys)]
    if not xs:
        return set(), 0.0
    x0, x1, y0, y1 = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
    counts = Counter()
    for y in range(y0, y1):
        for x in range(x0, x1):
            if ink[y][x]:
                counts[((x - x0) * GRID // (x1 - x0), (y - y0) * GRID // (y1 - y0))] += 1
    cell = (x1 - x0) * (y1 - y0) / (GRID * GRID)
    return {c for c, n in counts.items() if n >= 0.01 * cell}, (x1 - x0) / (y1 - y0)


def same(a, b):
    cells_a, ratio_a = ink_cells(a)
    cells_b, ratio_b = ink_cells(b)
    if not cells_a or not cells_b:
        print(f'no ink: {len(cells_a)} and {len(cells_b)} cells')
        return False
    overlap = len(cells_a & cells_b) / len(cells_a | cells_b)
    print(f'ink cells {len(cells_a)} and {len(cells_b)}, overlap {overlap:.2f}, '
          f'aspect {ratio_a:.2f} and {ratio_b:.2f}')
    return overlap >= 0.7 and abs(ratio_a - ratio_b) <= 0.1 * max(ratio_a, ratio_b)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'dark':
        print(dark(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == 'same':
        sys.exit(0 if same(sys.argv[2], sys.argv[3]) else 1)
    else:
        sys.exit(__doc__)
