#!/usr/bin/env python3
"""Writes Larkspan.ico: a 32 x 32 and a 16 x 16 image, 32 bits per pixel, drawn here without any library."""
import struct
import sys


def pixel(x, y, size):
    """A round blue badge with a white "L" and a thin orange arc (the span)."""
    c = (size - 1) / 2.0
    r = size / 2.0
    dx, dy = x - c, y - c
    d2 = dx * dx + dy * dy
    if d2 > r * r:
        return (0, 0, 0, 0)
    s = size / 32.0
    # the letter L
    if (9 * s <= x < 13 * s and 7 * s <= y < 24 * s) or (9 * s <= x < 22 * s and 20 * s <= y < 24 * s):
        return (255, 255, 255, 255)
    # the arc over the letter
    if (r - 4 * s) ** 2 <= d2 <= (r - 2 * s) ** 2 and dy < -2 * s:
        return (255, 160, 32, 255)
    shade = int(150 + 80 * (1 - (y / size)))
    return (30, 70, shade, 255)


def bmp_entry(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            red, green, blue, alpha = pixel(x, y, size)
            row += bytes((blue, green, red, alpha))
        rows.append(row)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\x00" * (mask_row * size)
    return header + b"".join(rows) + mask


def main(path):
    sizes = (32, 16)
    images = [bmp_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Larkspan.ico")
