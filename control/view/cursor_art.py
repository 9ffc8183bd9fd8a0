#!/usr/bin/env python3
"""Draws the picture window's cursors: 32 x 32 monochrome .cur files, white
shapes with a black edge on a transparent ground, one per resource id.

    python3 cursor_art.py <folder>
"""
import math
import os
import struct
import sys

SIZE = 32


def rect(x0, y0, x1, y1):
    return {(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)}


def disk(cx, cy, r):
    return {(x, y) for x in range(SIZE) for y in range(SIZE) if (x - cx) ** 2 + (y - cy) ** 2 <= r * r}


def thick_line(x0, y0, x1, y1, width):
    points = set()
    steps = max(abs(x1 - x0), abs(y1 - y0)) * 2 + 1
    for i in range(steps + 1):
        t = i / steps
        points |= disk(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2)
    return points


class Cursor:
    def __init__(self, hotspot):
        self.hotspot = hotspot
        self.white = set()
        self.black = set()

    def shape(self, points):
        """A white shape with a one-pixel black edge around it."""
        points = {p for p in points if 0 <= p[0] < SIZE and 0 <= p[1] < SIZE}
        self.white |= points
        self.black -= points
        for (x, y) in points:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (x + dx, y + dy)
                    if q not in self.white and 0 <= q[0] < SIZE and 0 <= q[1] < SIZE:
                        self.black.add(q)

    def ink(self, points):
        """Black pixels drawn over what is there."""
        points = {p for p in points if 0 <= p[0] < SIZE and 0 <= p[1] < SIZE}
        self.black |= points
        self.white -= points

    def encode(self):
        xor_rows, and_rows = [], []
        for y in reversed(range(SIZE)):
            xor_bits = and_bits = 0
            for x in range(SIZE):
                bit = 1 << (SIZE - 1 - x)
                if (x, y) in self.white:
                    xor_bits |= bit
                elif (x, y) not in self.black:
                    and_bits |= bit
            xor_rows.append(struct.pack(">I", xor_bits))
            and_rows.append(struct.pack(">I", and_bits))
        header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
        palette = struct.pack("<II", 0x000000, 0xFFFFFF)
        image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
        directory = struct.pack("<HHH", 0, 2, 1)
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, self.hotspot[0], self.hotspot[1], len(image), 22)
        return directory + entry + image


def pointing_hand():
    c = Cursor((11, 1))
    c.shape(rect(10, 2, 13, 14) | rect(14, 9, 17, 14) | rect(18, 10, 21, 14) | rect(22, 11, 24, 16) |
            rect(6, 13, 24, 26) | thick_line(4, 15, 7, 21, 3))
    c.ink({(14, y) for y in range(10, 15)} | {(18, y) for y in range(11, 15)} | {(22, y) for y in range(12, 15)})
    return c


def link_one():
    return pointing_hand()


def link_many():
    c = pointing_hand()
    c.shape(rect(23, 1, 29, 6))
    c.shape(rect(25, 4, 31, 9))
    return c


def magnifier(mark):
    c = Cursor((12, 12))
    c.shape(thick_line(17, 17, 28, 28, 4))
    c.shape(disk(12, 12, 9))
    c.ink({p for p in disk(12, 12, 9) if (p[0] - 12) ** 2 + (p[1] - 12) ** 2 >= 7 * 7})
    if mark in ("+", "-"):
        c.ink(rect(8, 12, 16, 12))
    if mark == "+":
        c.ink(rect(12, 8, 12, 16))
    if mark == "rect":
        c.ink(rect(8, 9, 16, 9) | rect(8, 15, 16, 15) | rect(8, 9, 8, 15) | rect(16, 9, 16, 15))
    return c


def open_hand():
    c = Cursor((15, 15))
    fingers = set()
    for x in (8, 12, 16, 20):
        fingers |= rect(x, 4 if x in (12, 16) else 6, x + 2, 15)
    c.shape(fingers | rect(8, 14, 23, 26) | thick_line(5, 16, 8, 22, 3))
    return c


def closed_hand():
    c = Cursor((15, 15))
    c.shape(rect(8, 10, 23, 26) | thick_line(6, 15, 9, 20, 3))
    c.ink({(x, 13) for x in range(9, 23)} | {(x, y) for x in (12, 16, 20) for y in range(10, 13)})
    return c


def crosshair(mark=None):
    c = Cursor((15, 15))
    c.shape(rect(15, 2, 15, 12) | rect(15, 18, 15, 28) | rect(2, 15, 12, 15) | rect(18, 15, 28, 15))
    if mark == "square":
        c.shape(rect(21, 21, 28, 28))
    elif mark == "disk":
        c.shape(disk(25, 25, 4))
    elif mark == "bar":
        c.shape(thick_line(20, 28, 28, 20, 2))
    elif mark == "frame":
        c.shape(rect(20, 21, 29, 22) | rect(20, 27, 29, 28) | rect(20, 21, 21, 28) | rect(28, 21, 29, 28))
    elif mark == "ring":
        c.shape({p for p in disk(25, 25, 5) if (p[0] - 25) ** 2 + (p[1] - 25) ** 2 >= 9})
    elif mark == "letter":
        c.shape(rect(21, 20, 28, 21) | rect(24, 20, 25, 29))
    elif mark == "turn":
        c.shape({p for p in disk(25, 25, 5) if (p[0] - 25) ** 2 + (p[1] - 25) ** 2 >= 9 and p[0] <= 25})
    elif mark == "cross":
        c.shape(thick_line(21, 21, 28, 28, 2) | thick_line(21, 28, 28, 21, 2))
    return c


# Resource id, file name and picture. 52 and 623-637 are loaded with the
# others but shown by nothing.
CURSORS = [
    (50, "link_one", link_one),
    (51, "link_many", link_many),
    (52, "cross", crosshair),
    (619, "zoom_in", lambda: magnifier("+")),
    (620, "zoom_out", lambda: magnifier("-")),
    (621, "zoom_rect", lambda: magnifier("rect")),
    (53, "pan", open_hand),
    (54, "pan_drag", closed_hand),
    (623, "cross_square", lambda: crosshair("square")),
    (624, "cross_disk", lambda: crosshair("disk")),
    (625, "cross_bar", lambda: crosshair("bar")),
    (632, "cross_frame", lambda: crosshair("frame")),
    (633, "cross_ring", lambda: crosshair("ring")),
    (634, "cross_letter", lambda: crosshair("letter")),
    (636, "cross_turn", lambda: crosshair("turn")),
    (637, "cross_x", lambda: crosshair("cross")),
]


def main():
    folder = sys.argv[1]
    for _, name, draw in CURSORS:
        with open(os.path.join(folder, name + ".cur"), "wb") as out:
            out.write(draw().encode())


if __name__ == "__main__":
    main()
