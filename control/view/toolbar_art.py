#!/usr/bin/env python3
"""Draws the toolbar images of the viewer: the frame's 31 pictures of 20 x 20
pixels and the print preview's 5 of 16 x 15, each set side by side in one
16-colour bitmap, silver (the mask colour) behind them.

    python3 toolbar_art.py main_frame_toolbar.bmp preview_toolbar.bmp
"""
import struct
import sys

W, H, N = 20, 20, 31
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)

pixels = []


class Tile:
    def __init__(self, index):
        self.x0 = index * W

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            pixels[y][self.x0 + x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def box(self, x0, y0, x1, y1, c, fill=None):
        if fill is not None:
            for y in range(y0 + 1, y1):
                for x in range(x0 + 1, x1):
                    self.dot(x, y, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def ellipse(self, cx, cy, rx, ry, c, fill=None, arc=None):
        for y in range(H):
            for x in range(W):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if arc and not arc(x - cx, y - cy):
                    continue
                if fill is not None and d < 0.75:
                    self.dot(x, y, fill)
                elif 0.75 <= d <= 1.15:
                    self.dot(x, y, c)

    def arrow(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c)
        dx, dy = (x1 > x0) - (x1 < x0), (y1 > y0) - (y1 < y0)
        for k in (1, 2):
            self.line(x1, y1, x1 - dx * k * 2 + dy * k, y1 - dy * k * 2 - dx * k, c)
            self.line(x1, y1, x1 - dx * k * 2 - dy * k, y1 - dy * k * 2 + dx * k, c)

    def glyph(self, x0, y0, rows, c):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == "#":
                    self.dot(x0 + i, y0 + j, c)


def magnifier(t, mark=None):
    t.ellipse(8, 8, 6, 6, BLACK, fill=AQUA)
    t.line(12, 12, 18, 18, BLACK)
    t.line(13, 12, 18, 17, BLACK)
    if mark == "+":
        t.line(5, 8, 11, 8, BLACK)
        t.line(8, 5, 8, 11, BLACK)
    elif mark == "-":
        t.line(5, 8, 11, 8, BLACK)
    elif mark == "box":
        t.box(5, 5, 11, 11, BLUE)


def page(t):
    t.box(4, 1, 15, 18, BLACK, fill=WHITE)
    for y in (5, 8, 11):
        t.line(6, y, 13, y, GRAY)


def curved(t, clockwise, c):
    t.ellipse(10, 10, 7, 7, c, arc=lambda x, y: not (x > 0 and y < 0))
    if clockwise:
        t.arrow(10, 3, 15, 3, c)
    else:
        t.arrow(17, 10, 17, 4, c)


def draw(index, t):
    if index == 0:  # navigate: pointer over a link
        t.line(4, 2, 4, 16, BLACK)
        t.line(4, 2, 14, 12, BLACK)
        t.line(4, 16, 8, 12, BLACK)
        t.line(8, 12, 14, 12, BLACK)
        t.line(8, 13, 11, 18, BLACK)
        t.line(16, 17, 19, 17, BLUE)
    elif index == 1:
        magnifier(t, "+")
    elif index == 2:
        magnifier(t, "-")
    elif index == 3:
        magnifier(t, "box")
    elif index == 4:  # interactive zoom: dotted frame
        for x in range(2, 18, 2):
            t.dot(x, 2, BLACK)
            t.dot(x, 17, BLACK)
        for y in range(2, 18, 2):
            t.dot(2, y, BLACK)
            t.dot(17, y, BLACK)
        t.box(7, 7, 12, 12, BLUE, fill=AQUA)
    elif index == 5:  # pan: four ways
        t.arrow(10, 10, 10, 2, BLACK)
        t.arrow(10, 10, 10, 18, BLACK)
        t.arrow(10, 10, 2, 10, BLACK)
        t.arrow(10, 10, 18, 10, BLACK)
    elif index == 6:
        curved(t, True, NAVY)
    elif index == 7:
        curved(t, False, NAVY)
    elif index == 8:  # fit all
        t.box(5, 5, 14, 14, BLACK, fill=WHITE)
        for (x0, y0, x1, y1) in ((1, 1, 4, 4), (18, 1, 15, 4), (1, 18, 4, 15), (18, 18, 15, 15)):
            t.line(x0, y0, x1, y1, BLUE)
    elif index == 9:  # fit to height
        t.box(6, 4, 13, 15, BLACK, fill=WHITE)
        t.arrow(10, 10, 10, 1, BLUE)
        t.arrow(10, 10, 10, 18, BLUE)
    elif index == 10:  # fit to width
        t.box(4, 6, 15, 13, BLACK, fill=WHITE)
        t.arrow(10, 10, 1, 10, BLUE)
        t.arrow(10, 10, 18, 10, BLUE)
    elif index == 11:  # overview
        t.box(1, 3, 18, 16, BLACK, fill=WHITE)
        t.box(9, 8, 15, 13, RED)
    elif index == 12:  # highlight all
        t.box(2, 2, 9, 9, RED, fill=YELLOW)
        t.box(10, 10, 17, 17, RED, fill=YELLOW)
    elif index == 13:  # hotspot list
        for y in (4, 9, 14):
            t.box(2, y - 1, 4, y + 1, RED, fill=RED)
            t.line(7, y, 17, y, BLACK)
    elif index == 14:  # page setup
        page(t)
        t.box(10, 11, 17, 18, NAVY, fill=YELLOW)
    elif index == 15:  # print preview
        page(t)
        t.ellipse(12, 12, 4, 4, BLACK, fill=AQUA)
        t.line(15, 15, 18, 18, BLACK)
    elif index == 16:  # print
        t.box(5, 2, 14, 8, BLACK, fill=WHITE)
        t.box(2, 8, 17, 15, BLACK, fill=GRAY)
        t.box(5, 13, 14, 18, BLACK, fill=WHITE)
        t.dot(15, 10, LIME)
    elif index == 17:  # properties
        t.ellipse(10, 10, 8, 8, NAVY, fill=WHITE)
        t.glyph(9, 4, ["##", "", "##", "##", "##", "##", "##", "###"], NAVY)
    elif index == 18:  # options
        t.box(3, 3, 16, 16, BLACK, fill=WHITE)
        t.line(6, 10, 9, 13, GREEN)
        t.line(9, 13, 14, 6, GREEN)
    elif index == 19:  # red liner on or off: a pen
        t.line(4, 16, 15, 5, RED)
        t.line(5, 16, 16, 5, RED)
        t.line(4, 17, 6, 17, BLACK)
        t.line(15, 4, 17, 6, MAROON)
    elif index == 20:  # red liner options
        t.box(2, 2, 17, 17, RED, fill=WHITE)
        t.line(5, 7, 14, 7, RED)
        t.line(5, 12, 14, 12, RED)
    elif index == 21:
        t.line(3, 16, 16, 3, RED)
    elif index == 22:
        t.glyph(4, 3, ["############", "############", "    ####", "    ####", "    ####", "    ####",
                       "    ####", "    ####", "    ####", "    ####", "    ####", "    ####", "    ####"], RED)
    elif index == 23:
        t.ellipse(10, 10, 8, 5, RED)
    elif index == 24:
        t.box(3, 5, 16, 14, RED)
    elif index == 25:  # freehand
        pts = [(2, 12), (5, 6), (8, 12), (11, 6), (14, 12), (17, 6)]
        for (a, b) in zip(pts, pts[1:]):
            t.line(a[0], a[1], b[0], b[1], RED)
    elif index == 26:  # red-line highlight
        t.box(2, 7, 17, 12, OLIVE, fill=YELLOW)
    elif index == 27:  # edit
        t.line(4, 2, 4, 14, RED)
        t.line(4, 2, 12, 10, RED)
        t.line(4, 14, 12, 10, RED)
        t.box(12, 12, 17, 17, BLACK)
    elif index == 28:
        curved(t, True, RED)
    elif index == 29:  # about
        t.ellipse(10, 10, 8, 8, GREEN, fill=LIME)
        t.glyph(8, 5, ["####", "#  #", "   #", "  #", "  #", "", "  #"], BLACK)
    elif index == 30:  # help
        t.glyph(6, 3, [" ######", "##    ##", "      ##", "     ##", "    ##", "   ##", "   ##", "", "   ##",
                       "   ##"], NAVY)


def draw_preview(index, t):
    if index == 0:  # print
        t.box(4, 1, 11, 5, BLACK, fill=WHITE)
        t.box(1, 5, 14, 10, BLACK, fill=GRAY)
        t.box(4, 9, 11, 13, BLACK, fill=WHITE)
    elif index == 1:  # previous page
        t.arrow(12, 7, 3, 7, NAVY)
    elif index == 2:  # next page
        t.arrow(3, 7, 12, 7, NAVY)
    elif index == 3:  # one or two pages
        t.box(1, 2, 6, 12, BLACK, fill=WHITE)
        t.box(9, 2, 14, 12, BLACK, fill=WHITE)
    elif index == 4:  # close
        t.line(3, 3, 12, 11, RED)
        t.line(12, 3, 3, 11, RED)


def write(path, width, height, count, painter):
    global W, H, pixels
    W, H = width, height
    pixels = [[SILVER] * (W * count) for _ in range(H)]
    for i in range(count):
        painter(i, Tile(i))
    write_bmp16(path, pixels)


def write_bmp16(path, grid):
    """Writes rows of palette indices, top row first, as a 16-colour bitmap."""
    height, width = len(grid), len(grid[0])
    stride = (width * 4 + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(0, width, 2):
            row[x // 2] = (grid[y][x] << 4) | grid[y][x + 1]
        rows.append(bytes(row))
    bits = b"".join(rows)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(header + info + table + bits)

if __name__ == "__main__":
    write(sys.argv[1], 20, 20, N, draw)
    write(sys.argv[2], 16, 15, 5, draw_preview)
