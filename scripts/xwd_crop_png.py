#!/usr/bin/env python3
"""Cuts a rectangle out of an X window dump (as Xvfb -fbdir keeps its screen) and writes it as a PNG file.

usage: xwd_crop_png.py SCREEN.xwd X Y WIDTH HEIGHT OUT.png
Reads 24- and 32-bit TrueColor dumps, the depth Xvfb runs with for screenshots; needs no library.
"""
import struct
import sys
import zlib


def read_dump(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    colormap_entries = fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"unsupported dump: {bits_per_pixel} bits a pixel")
    start = header_size + 12 * colormap_entries
    return data[start:], width, height, byte_order, bits_per_pixel, bytes_per_line, (red_mask, green_mask, blue_mask)


def shift_of(mask):
    return (mask & -mask).bit_length() - 1


def png(width, height, rows):
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    dump, x0, y0, w, h, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    pixels, width, height, byte_order, bits, stride, masks = read_dump(dump)
    x0, y0 = max(x0, 0), max(y0, 0)
    w, h = min(w, width - x0), min(h, height - y0)
    if w <= 0 or h <= 0:
        sys.exit("the rectangle lies outside the screen")
    step = bits // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [shift_of(m) for m in masks]
    rows = []
    for y in range(y0, y0 + h):
        line = bytearray()
        base = y * stride
        for x in range(x0, x0 + w):
            value = int.from_bytes(pixels[base + x * step: base + x * step + step], order)
            line += bytes(((value & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(line))
    with open(out, "wb") as f:
        f.write(png(w, h, rows))


if __name__ == "__main__":
    main()
