#!/usr/bin/env python3
"""colourblind: a PNG as seen with protanopia, deuteranopia or tritanopia.

    tools/levelgen/colourblind.py shot.png                 # writes shot.protanopia.png, .deuteranopia.png, .tritanopia.png
    tools/levelgen/colourblind.py shot.png --vision tritanopia --out seen.png

Each pixel goes through the simulation matrix of palettes.py (Machado,
Oliveira and Fernandes 2009, severity 1, on linear RGB); alpha stays. Reads
and writes 8-bit RGB or RGBA PNGs without interlacing (what the game's
--screenshot writes), with nothing beyond the standard library.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from palettes import SIMULATIONS, to_linear, to_srgb  # noqa: E402

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(path):
    """(width, height, channels, rows of bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise ValueError("%s: not a PNG file" % path)
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if not header:
        raise ValueError("%s: no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlacing is read" % path)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def write_png(path, width, height, channels, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2 if channels == 3 else 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def simulate_rows(rows, channels, matrix):
    linear = [to_linear(v / 255.0) for v in range(256)]
    seen = {}
    out = []
    for row in rows:
        line = bytearray(row)
        for i in range(0, len(line), channels):
            key = bytes(line[i:i + 3])
            if key not in seen:
                lin = [linear[v] for v in key]
                seen[key] = bytes(int(round(to_srgb(sum(m * v for m, v in zip(r, lin))) * 255)) for r in matrix)
            line[i:i + 3] = seen[key]
        out.append(line)
    return out


def main(argv):
    args = list(argv)
    visions, out = list(SIMULATIONS), None
    if "--vision" in args:
        k = args.index("--vision")
        visions = [args[k + 1]]
        del args[k:k + 2]
        if visions[0] not in SIMULATIONS:
            print("colourblind: --vision takes one of %s" % ", ".join(SIMULATIONS), file=sys.stderr)
            return 2
    if "--out" in args:
        k = args.index("--out")
        out = args[k + 1]
        del args[k:k + 2]
    if len(args) != 1 or (out and len(visions) != 1):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        width, height, channels, rows = read_png(args[0])
    except (OSError, ValueError, zlib.error) as e:
        print("colourblind: %s" % e, file=sys.stderr)
        return 1
    stem = args[0][:-4] if args[0].lower().endswith(".png") else args[0]
    for vision in visions:
        target = out or "%s.%s.png" % (stem, vision)
        write_png(target, width, height, channels, simulate_rows(rows, channels, SIMULATIONS[vision]))
        print("%s: %s" % (vision, target))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
