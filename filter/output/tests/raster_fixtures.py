#!/usr/bin/env python3
"""Raster tile fixtures made by independent encoders.

Writes into the output folder: source images (PPM, PBM), their 10 x 10
tiles as JPEG (cjpeg), PNG (this file's own zlib writer) and T.6 (libtiff's
Group 4 encoder, tiffcp -c g4, strip bytes taken out of the TIFF).
"""
import os
import struct
import subprocess
import sys
import zlib

out = sys.argv[1]
cjpeg = sys.argv[2]
tiffcp = sys.argv[3]
os.makedirs(out, exist_ok=True)


def photo(w, h):
    """Smooth colour gradients with a disc: pixels as (r, g, b) rows."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            r = 255 * x // max(w - 1, 1)
            g = 255 * y // max(h - 1, 1)
            b = 200 if (x - w / 2) ** 2 + (y - h / 2) ** 2 < (min(w, h) / 3) ** 2 else 40
            row.append((r, g, b))
        rows.append(row)
    return rows


def drawing(w, h):
    """A bilevel drawing: frame, diagonal, stripes and dots (1 = black)."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            black = x == 0 or y == 0 or x == w - 1 or y == h - 1 or abs(x - y) <= 1
            black = black or (y % 7 == 3 and x % 3 != 0) or ((x * 5 + y * 3) % 17 == 0)
            row.append(1 if black else 0)
        rows.append(row)
    return rows


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        for row in rows:
            f.write(bytes(c for px in row for c in px))


def write_pbm(path, rows):
    w = len(rows[0])
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, len(rows)))
        for row in rows:
            f.write(pack_bits(row))


def pack_bits(row):
    data = bytearray((len(row) + 7) // 8)
    for i, bit in enumerate(row):
        if bit:
            data[i >> 3] |= 0x80 >> (i & 7)
    return bytes(data)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, rows, grey=False):
    """8-bit RGB (or grey) PNG, each row with the Sub or Up filter in turn."""
    w, h = len(rows[0]), len(rows)
    raw = bytearray()
    prev = None
    for y, row in enumerate(rows):
        line = bytes((px[0] + px[1] + px[2]) // 3 for px in row) if grey else bytes(c for px in row for c in px)
        bpp = 1 if grey else 3
        if y % 2 == 0 or prev is None:
            raw.append(1)
            raw += bytes((line[i] - (line[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(len(line)))
        else:
            raw.append(2)
            raw += bytes((line[i] - prev[i]) & 0xFF for i in range(len(line)))
        prev = line
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 0 if grey else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def write_bilevel_tiff(path, rows):
    """Uncompressed 1-bit TIFF, min-is-white, one strip."""
    w, h = len(rows[0]), len(rows)
    pixels = b"".join(pack_bits(r) for r in rows)
    entries = [(256, 4, w), (257, 4, h), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 0),
               (277, 3, 1), (278, 4, h), (279, 4, len(pixels))]
    ifd_offset = 8
    data_offset = ifd_offset + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if tag == 273:
            value = data_offset
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else
                                                      struct.pack("<I", value))
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", ifd_offset) + ifd + b"\x00\x00\x00\x00" + pixels)


def strip_bytes(path):
    """The one strip of a little- or big-endian TIFF."""
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(e + "I", data[4:8])
    (n,) = struct.unpack(e + "H", data[ifd:ifd + 2])
    fields = {}
    for k in range(n):
        tag, kind, count = struct.unpack(e + "HHI", data[ifd + 2 + 12 * k:ifd + 10 + 12 * k])
        raw = data[ifd + 10 + 12 * k:ifd + 14 + 12 * k]
        value = struct.unpack(e + ("H" if kind == 3 else "I"), raw[:2] if kind == 3 else raw)[0]
        fields[tag] = (count, value)
    if fields[273][0] != 1:
        raise SystemExit("%s: more than one strip" % path)
    assert fields[259][1] == 4, "not Group 4"
    return data[fields[273][1]:fields[273][1] + fields[279][1]]


def g4(name, rows):
    plain = os.path.join(out, name + "-plain.tif")
    coded = os.path.join(out, name + "-g4.tif")
    write_bilevel_tiff(plain, rows)
    subprocess.run([tiffcp, "-c", "g4", "-r", str(len(rows)), plain, coded], check=True)
    with open(os.path.join(out, name + ".g4"), "wb") as f:
        f.write(strip_bytes(coded))
    os.remove(plain)
    os.remove(coded)


def jpeg(name, rows):
    ppm = os.path.join(out, name + "-source.ppm")
    write_ppm(ppm, rows)
    with open(os.path.join(out, name + ".jpg"), "wb") as f:
        subprocess.run([cjpeg, "-quality", "95", "-baseline", "-sample", "1x1", ppm], check=True, stdout=f)
    os.remove(ppm)


def tiles(rows, size, blank):
    """The size x size tiles of an image, row after row. Cells past the
    image are `blank`, or repeat the image's edge when blank is None."""
    h, w = len(rows), len(rows[0])
    for ty in range(0, h, size):
        for tx in range(0, w, size):
            yield [[rows[y][x] if y < h and x < w else
                    (rows[min(y, h - 1)][min(x, w - 1)] if blank is None else blank)
                    for x in range(tx, tx + size)] for y in range(ty, ty + size)]


# 15 x 15 images in 2 x 2 tiles of 10 x 10 cells.
colour = photo(15, 15)
bilevel = drawing(15, 15)
write_ppm(os.path.join(out, "photo15.ppm"), colour)
write_pbm(os.path.join(out, "drawing15.pbm"), bilevel)
for k, t in enumerate(tiles(colour, 10, None)):
    jpeg("photo15-tile%d" % k, t)
    write_png(os.path.join(out, "photo15-tile%d.png" % k), t)
for k, t in enumerate(tiles(bilevel, 10, 0)):
    g4("drawing15-tile%d" % k, t)

# Single tiles with more structure for the decoders.
big = drawing(203, 77)
write_pbm(os.path.join(out, "drawing203x77.pbm"), big)
g4("drawing203x77", big)
picture = photo(48, 32)
write_ppm(os.path.join(out, "photo48x32.ppm"), picture)
jpeg("photo48x32", picture)
write_png(os.path.join(out, "photo48x32.png"), picture)
write_png(os.path.join(out, "photo48x32-grey.png"), picture, grey=True)
