#!/usr/bin/env python3
"""Draws the control's toolbox picture: a 16 x 15 16-colour bitmap of a
drawing sheet with a folded corner, a blue frame and a red curve on it.

    python3 toolbox_art.py toolbox.bmp
"""
import struct
import sys

W, H = 16, 15
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, SILVER, GRAY, RED, BLUE, WHITE = 0, 7, 8, 9, 12, 15


def draw():
    pixels = [[SILVER] * W for _ in range(H)]
    # The sheet with its outline; the top right corner folded.
    for y in range(1, 14):
        for x in range(2, 14):
            pixels[y][x] = WHITE
    for x in range(2, 11):
        pixels[1][x] = BLACK
    for x in range(2, 14):
        pixels[13][x] = BLACK
    for y in range(1, 14):
        pixels[y][2] = BLACK
    for y in range(4, 14):
        pixels[y][13] = BLACK
    for i in range(3):
        pixels[1 + i][11 + i] = BLACK
        pixels[1 + i][10] = GRAY
        pixels[3][10 + i] = GRAY
    for y in range(1, 4):
        for x in range(12 + y - 1, 14):
            pixels[y][x] = SILVER
    # A blue frame and a red curve inside it.
    for x in range(4, 12):
        pixels[5][x] = BLUE
        pixels[11][x] = BLUE
    for y in range(5, 12):
        pixels[y][4] = BLUE
        pixels[y][11] = BLUE
    for x, y in ((5, 10), (6, 9), (7, 8), (8, 8), (9, 7), (10, 6)):
        pixels[y][x] = RED
    return pixels


def save(path, pixels):
    stride = (W * 4 + 31) // 32 * 4
    rows = []
    for y in range(H - 1, -1, -1):
        row = bytearray(stride)
        for x in range(0, W, 2):
            row[x // 2] = (pixels[y][x] << 4) | pixels[y][x + 1]
        rows.append(bytes(row))
    bits = b"".join(rows)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(bits), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(header + info + table + bits)


if __name__ == "__main__":
    save(sys.argv[1], draw())
