#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes HAND-M.CUR, the hand pointer shown over the command buttons.

The hand is drawn below as 32 rows of 32 pixels ('#' outline, 'o' fill,
'.' clear) and written in the Windows cursor format: one 32 x 32 image of
32-bit colour with its AND mask, the hot spot at the tip of the index finger.
Run it after changing the drawing and commit the file it writes.
"""
import pathlib
import struct

HAND = [
    "................................",
    ".........###....................",
    "........#ooo#...................",
    "........#ooo#...................",
    "........#ooo#...................",
    "........#ooo#...................",
    "........#ooo#...................",
    "........#ooo#...................",
    "........#ooo####................",
    "........#ooo#ooo####............",
    "........#ooo#ooo#ooo##..........",
    "........#ooo#ooo#ooo#o#.........",
    "........#ooo#ooo#ooo#oo#........",
    "........#ooo#ooo#ooo#ooo#.......",
    "...###..#ooooooooooooooo#.......",
    "..#ooo#.#ooooooooooooooo#.......",
    "..#oooo##ooooooooooooooo#.......",
    "...#oooo#ooooooooooooooo#.......",
    "....#oooooooooooooooooo#........",
    "....#oooooooooooooooooo#........",
    ".....#ooooooooooooooooo#........",
    ".....#oooooooooooooooo#.........",
    "......#ooooooooooooooo#.........",
    "......#oooooooooooooo#..........",
    ".......#ooooooooooooo#..........",
    ".......#ooooooooooooo#..........",
    ".......###############..........",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
]
HOT_SPOT = (10, 1)  # the middle of the fingertip's top edge
SIZE = 32
COLOURS = {"#": (0, 0, 0, 255), "o": (255, 255, 255, 255), ".": (0, 0, 0, 0)}


def cursor_bytes():
    assert len(HAND) == SIZE and all(len(row) == SIZE for row in HAND)
    assert HAND[HOT_SPOT[1]][HOT_SPOT[0]] == "#"
    # Device-independent bitmap rows run from the bottom up.
    pixels = bytearray()
    for row in reversed(HAND):
        for cell in row:
            red, green, blue, alpha = COLOURS[cell]
            pixels += bytes((blue, green, red, alpha))
    # AND mask: 1 where the screen shows through; rows padded to 32 bits.
    mask = bytearray()
    for row in reversed(HAND):
        bits = 0
        for cell in row:
            bits = (bits << 1) | (cell == ".")
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOT_SPOT[0], HOT_SPOT[1],
                        len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parent.parent / "HAND-M.CUR"
    target.write_bytes(cursor_bytes())
