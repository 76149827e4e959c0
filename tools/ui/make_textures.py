#!/usr/bin/env python3
"""Writes the UI's PNG textures into assets/textures/ (authoring tool; the
standard library only).

  PanelShadow.png  the soft shadow drawn under the menus' cards: a rounded
                   rectangle's falloff, white with the shadow in alpha (the
                   Image's colour tints it). Drawn stretched a little larger
                   than its card.

Run from the repository root: tools/ui/make_textures.py
"""
import math
import os
import struct
import zlib

SIZE = 128
INSET = 28      # the card's edge, pixels from the texture's edge
RADIUS = 18     # the card's corner radius at this size
SOFTNESS = 22   # pixels over which the shadow fades out


def rounded_rect_distance(x, y):
    # Signed distance from (x, y) to a rounded rectangle filling the texture
    # less INSET on every side (negative inside).
    half = SIZE / 2 - INSET
    px, py = abs(x - SIZE / 2) - (half - RADIUS), abs(y - SIZE / 2) - (half - RADIUS)
    outside = math.hypot(max(px, 0), max(py, 0))
    return outside + min(max(px, py), 0) - RADIUS


def alpha(x, y):
    d = rounded_rect_distance(x + 0.5, y + 0.5)
    if d <= 0:
        return 1.0
    t = min(d / SOFTNESS, 1.0)
    return (1 - t) ** 2 * (1 + 2 * t) * 0.55 + 0.45 * (1 - t) ** 3 if t < 1 else 0.0


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + row for row in rgba_rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = os.path.join("assets", "textures")
    os.makedirs(out, exist_ok=True)
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row += bytes((255, 255, 255, int(round(alpha(x, y) * 255))))
        rows.append(bytes(row))
    path = os.path.join(out, "PanelShadow.png")
    write_png(path, SIZE, SIZE, rows)
    print("wrote", path)


if __name__ == "__main__":
    main()
