#!/usr/bin/env python3
"""Writes corlette.ico, Corlette's Windows icon, from the same drawing as its PNG icons.

Run from this folder: python3 make_ico.py. The icon holds 32x32 and 16x16 images as 32-bit device-
independent bitmaps with an AND mask, which every Windows version and Wine draw.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "corlette"))
from make_icon import draw  # noqa: E402


def dib(pixels):
    size = len(pixels)
    # BITMAPINFOHEADER: the height counts the colour image and the mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (mask_row_bytes * 8 - 1 - x)
        mask += bits.to_bytes(mask_row_bytes, "big")
    return header + colour + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for pixels in images:
        image = dib(pixels)
        size = len(pixels)
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


if __name__ == "__main__":
    with open("corlette.ico", "wb") as f:
        f.write(ico([draw(32), draw(16)]))
