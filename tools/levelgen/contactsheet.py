#!/usr/bin/env python3
"""contactsheet: every level's start view on one picture, at 9:16 and at 3:4.

    tools/levelgen/contactsheet.py            # docs/images/level-start-views.png
    tools/levelgen/contactsheet.py --out PATH

For each level of ORDER the scene is written from its description into a
folder of the tool's own (without its quote: the picture is the room as the
player first sees it, which for a quote level is the quote's reading view,
the same start view), and build/quindle renders the frame 2.4 s in, under
xvfb-run, in a tall (9:16) and a squarer (3:4) window. The pictures go side
by side, a pair for each level, six levels to a row, with the level's number
in the corner.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.path.join(ROOT, "build", "quindle")
OUT = os.path.join(ROOT, "docs", "images", "level-start-views.png")
sys.path.insert(0, HERE)
import colourblind  # noqa: E402  (its PNG reading and writing)
import levelgen  # noqa: E402

SIZES = [(180, 320), (240, 320)]  # 9:16 and 3:4, in pixels
PER_ROW = 6
GAP = 6
BACK = (251, 248, 242)


def read_rgb(path):
    """(width, height, rows of RGB bytes) of a screenshot."""
    w, h, channels, rows = colourblind.read_png(path)
    if channels == 3:
        return w, h, [bytes(r) for r in rows]
    return w, h, [b"".join(bytes(r[i:i + 3]) for i in range(0, len(r), channels)) for r in rows]


# Digits for the level numbers: 3 x 5 cells, drawn at SCALE pixels a cell.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]
SCALE = 3


def stamp(canvas, x, y, text):
    for k, ch in enumerate(text):
        bits = DIGITS[int(ch)]
        for cy in range(5):
            for cx in range(3):
                if bits[cy * 3 + cx] == "1":
                    for py in range(SCALE):
                        for px in range(SCALE):
                            canvas[y + cy * SCALE + py][x + k * 4 * SCALE + cx * SCALE + px] = (255, 255, 255)


def main(argv):
    out = argv[argv.index("--out") + 1] if "--out" in argv else OUT
    if not os.path.exists(GAME):
        sys.exit("contactsheet: build the game first (scripts/build)")
    names = [n for k, n, _ in levelgen.read_order() if k == "level"]
    work = tempfile.mkdtemp(prefix="quindle-sheet-")
    try:
        shots = []
        for name in names:
            r = subprocess.run([sys.executable, os.path.join(HERE, "levelgen.py"), "--out", work, name],
                               capture_output=True, text=True)
            if r.returncode:
                sys.exit("contactsheet: %s" % r.stderr.strip())
            pair = []
            for w, h in SIZES:
                png = os.path.join(work, "%s_%dx%d.png" % (name, w, h))
                subprocess.run(["xvfb-run", "-a", GAME, "--headless", "--scene-file", os.path.join(work, name + ".json"),
                                "--window", "%dx%d" % (w, h), "--screenshot", png, "--at", "2.4", "--log-level",
                                "error", "--prefs", os.path.join(work, "prefs")], capture_output=True)
                if not os.path.exists(png):
                    sys.exit("contactsheet: no picture of %s at %dx%d" % (name, w, h))
                pair.append(read_rgb(png))
            shots.append((name, pair))
        cell_w = sum(w for w, _ in SIZES) + GAP
        cell_h = max(h for _, h in SIZES) + GAP
        cols = min(PER_ROW, len(shots))
        rows_n = (len(shots) + cols - 1) // cols
        W, H = GAP + cols * cell_w, GAP + rows_n * cell_h
        canvas = [[BACK] * W for _ in range(H)]
        for k, (name, pair) in enumerate(shots):
            x0, y0 = GAP + (k % cols) * cell_w, GAP + (k // cols) * cell_h
            x = x0
            for w, h, rows in pair:
                for y in range(h):
                    row = rows[y]
                    canvas[y0 + y][x:x + w] = [tuple(row[i:i + 3]) for i in range(0, 3 * w, 3)]
                x += w
            stamp(canvas, x0 + 6, y0 + 6, "".join(c for c in name if c.isdigit()))
        colourblind.write_png(out, W, H, 3, [b"".join(bytes(p) for p in r) for r in canvas])
        print("contactsheet: wrote %s (%d levels)" % (os.path.relpath(out, ROOT), len(shots)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
