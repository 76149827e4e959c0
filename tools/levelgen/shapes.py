#!/usr/bin/env python3
"""shapes: writes the meshes of the level shapes from their descriptions.

    tools/levelgen/shapes.py            # write assets/meshes/shapes/NAME.obj for every shape
    tools/levelgen/shapes.py --check    # exit 1 when a mesh file is not what would be written

Each shape of tools/levelgen/shapes.json is a front outline (x right, y up)
pushed straight back along z. The mesh fills the box from -0.5 to 0.5 on
every axis, like the built-in cube, so that a level's `size` scales it the
same way. Kinds:

    {"kind": "outline", "points": [[x, y], ...]}   any simple polygon, scaled into the unit square
    {"kind": "arch", "opening": W, "spring": H, "segments": N}
        a block with a round-topped passage through it: W the passage's width
        and H the height where its curve starts, both as shares of the block
    {"kind": "steps", "steps": N}                  a flight of N equal steps rising to the right

Faces are flat (every face corner carries its face's normal), as the flat
shader wants. levelgen uses these meshes for the shapes of the same names.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "meshes", "shapes")


class ShapeError(Exception):
    pass


def load():
    with open(os.path.join(HERE, "shapes.json")) as f:
        return json.load(f)


def outline(name, d):
    kind = d.get("kind")
    if kind == "outline":
        pts = [tuple(map(float, p)) for p in d.get("points", [])]
    elif kind == "arch":
        w, h, n = float(d.get("opening", 0.5)), float(d.get("spring", 0.45)), int(d.get("segments", 12))
        r = w / 2
        if not (0 < w < 1 and 0 <= h and h + r < 1 and n >= 2):
            raise ShapeError("%s: an arch needs 0 < opening < 1 and spring + opening/2 < 1" % name)
        pts = [(0, 0), (0.5 - r, 0), (0.5 - r, h)]
        # Up and over the passage, left to right, then down its right side.
        for k in range(1, n):
            a = math.pi - math.pi * k / n
            pts.append((0.5 + r * math.cos(a), h + r * math.sin(a)))
        pts += [(0.5 + r, h), (0.5 + r, 0), (1, 0), (1, 1), (0, 1)]
        # Counter-clockwise from the bottom left: the passage is walked the
        # other way round, so reverse to go along the outside first.
        pts = pts[:1] + list(reversed(pts[1:]))
    elif kind == "steps":
        n = int(d.get("steps", 3))
        if n < 1:
            raise ShapeError("%s: steps needs at least 1 step" % name)
        pts = [(0, 0), (1, 0), (1, 1)]
        for k in range(n - 1, 0, -1):
            pts += [(k / n, (k + 1) / n), (k / n, k / n)]
        pts.append((0, 1 / n))
    else:
        raise ShapeError("%s: unknown kind %r (outline, arch, steps)" % (name, kind))
    if len(pts) < 3:
        raise ShapeError("%s: an outline needs three points or more" % name)
    # Into the unit square, counter-clockwise.
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    sx, sy = max(xs) - min(xs), max(ys) - min(ys)
    if sx <= 0 or sy <= 0:
        raise ShapeError("%s: the outline is flat" % name)
    pts = [((x - min(xs)) / sx - 0.5, (y - min(ys)) / sy - 0.5) for x, y in pts]
    if area(pts) < 0:
        pts.reverse()
    return pts


def area(pts):
    return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(pts, pts[1:] + pts[:1])) / 2


def triangulate(pts):
    """Ear clipping of a simple counter-clockwise polygon: index triples."""
    idx = list(range(len(pts)))
    tris = []

    def inside(p, a, b, c):
        def side(u, v, w):
            return (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0])
        return side(a, b, p) >= 0 and side(b, c, p) >= 0 and side(c, a, p) >= 0

    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = pts[i0], pts[i1], pts[i2]
            if (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) <= 1e-12:
                continue  # a reflex or straight corner is no ear
            if any(inside(pts[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            tris.append((i0, i1, i2))
            idx.pop(k)
            break
        else:
            raise ShapeError("the outline crosses itself")
    tris.append(tuple(idx))
    return tris


def obj(name, pts):
    """The extruded outline as .obj text: front cap, back cap, one quad a side."""
    v, vn, faces = [], [], []

    def face(corners, normal):
        vn.append(normal)
        n = len(vn)
        ids = []
        for c in corners:
            v.append(c)
            ids.append(len(v))
        faces.append(" ".join("%d//%d" % (i, n) for i in ids))

    for a, b, c in triangulate(pts):
        face([(*pts[a], 0.5), (*pts[b], 0.5), (*pts[c], 0.5)], (0, 0, 1))
        face([(*pts[a], -0.5), (*pts[c], -0.5), (*pts[b], -0.5)], (0, 0, -1))
    for p, q in zip(pts, pts[1:] + pts[:1]):
        ex, ey = q[0] - p[0], q[1] - p[1]
        length = math.hypot(ex, ey)
        normal = (ey / length, -ex / length, 0)
        face([(*p, -0.5), (*q, -0.5), (*q, 0.5), (*p, 0.5)], normal)
    lines = ["# %s: written by tools/levelgen/shapes.py from tools/levelgen/shapes.json" % name]
    lines += ["v %.5f %.5f %.5f" % c for c in v]
    lines += ["vn %.5f %.5f %.5f" % n for n in vn]
    lines += ["f " + f for f in faces]
    return "\n".join(lines) + "\n"


def texts():
    return {name: obj(name, outline(name, d)) for name, d in load().items()}


def main(argv):
    try:
        want = texts()
    except ShapeError as e:
        print("shapes: tools/levelgen/shapes.json: %s" % e, file=sys.stderr)
        return 1
    stale = 0
    for name, text in want.items():
        path = os.path.join(OUT, name + ".obj")
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        if "--check" in argv:
            print("shapes: %s is not what tools/levelgen/shapes.json describes" % os.path.relpath(path, ROOT),
                  file=sys.stderr)
            stale += 1
            continue
        os.makedirs(OUT, exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        print("shapes: wrote %s" % os.path.relpath(path, ROOT))
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
