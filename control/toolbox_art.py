#!/usr/bin/env python3
"""Draws the control's toolbox picture: a 16 x 15 16-colour bitmap of a
drawing sheet with a folded corner, a blue frame and a red curve on it.

    python3 toolbox_art.py toolbox.bmp
"""
import sys

from view.toolbar_art import write_bmp16

W, H = 16, 15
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


if __name__ == "__main__":
    write_bmp16(sys.argv[1], draw())
