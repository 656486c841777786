#!/usr/bin/env python3
"""Draws Corlette's application icon (a chip with a download arrow) and writes it as PNG files.

Run from this folder: python3 make_icon.py. Writes corlette.png (32x32) and corlette-16.png (16x16).
"""
import struct
import zlib

BACKGROUND = (0x1F, 0x4E, 0x8C, 255)
CHIP = (0x30, 0x30, 0x36, 255)
PIN = (0xC8, 0xC8, 0xD0, 255)
ARROW = (0xF5, 0xC2, 0x18, 255)
CLEAR = (0, 0, 0, 0)


def draw(size):
    s = size / 32.0
    pixels = [[CLEAR for _ in range(size)] for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                if 0 <= x < size and 0 <= y < size:
                    pixels[y][x] = colour

    # rounded blue tile
    fill(2, 1, 30, 31, BACKGROUND)
    fill(1, 2, 31, 30, BACKGROUND)
    # pins left and right of the chip
    for y in range(10, 28, 4):
        fill(6, y, 9, y + 2, PIN)
        fill(23, y, 26, y + 2, PIN)
    # chip body
    fill(9, 9, 23, 29, CHIP)
    # download arrow into the chip
    fill(14, 3, 18, 14, ARROW)
    for row in range(6):
        fill(10 + row, 14 + row, 22 - row, 15 + row, ARROW)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    with open("corlette.png", "wb") as f:
        f.write(png(draw(32)))
    with open("corlette-16.png", "wb") as f:
        f.write(png(draw(16)))
