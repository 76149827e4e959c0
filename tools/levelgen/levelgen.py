#!/usr/bin/env python3
"""levelgen: writes level scenes from compact level descriptions.

    tools/levelgen/levelgen.py                      # every description in tools/levelgen/levels/
    tools/levelgen/levelgen.py Level07 Level08      # some of them
    tools/levelgen/levelgen.py --check Level07      # parse and report, write nothing
    tools/levelgen/levelgen.py --check path/to/My.level
    tools/levelgen/levelgen.py --out DIR path/to/My.level   # the scene into DIR only

Each description (tools/levelgen/levels/NAME.level) becomes assets/scenes/NAME.json;
the palettes (tools/levelgen/palettes.json) become assets/materials/<Palette><Colour>.json.
The description language is documented in docs/levels.md. Run from anywhere; paths are
taken from the repository this file lives in.
"""
import json
import math
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palettes as palette_check  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LEVELS = os.path.join(ROOT, "tools", "levelgen", "levels")
PALETTES = os.path.join(ROOT, "tools", "levelgen", "palettes.json")
# A point cloud's look: points of this size (world units), spread evenly over
# the shape (the mesh's own vertices left out), turning this many degrees a
# second.
CLOUD_POINT_SIZE = 0.3
CLOUD_SPIN = 4
ASSETS = os.path.join(ROOT, "assets")

# Shared per-level content, placed in every level when its template exists:
# the HUD and pause menu, the sounds (with one of the level tunes, in turn)
# and the effects.
MUSIC = ["LevelMusic1", "LevelMusic2", "LevelMusic3"]


def has_template(name):
    return os.path.exists(os.path.join(ASSETS, "resources", name + ".json"))


def template_placements(level_name):
    out = []
    if has_template("LevelHUD"):
        out.append({"template": "resources/LevelHUD.json"})
    if has_template("LevelAudio"):
        rec = {"template": "resources/LevelAudio.json"}
        tunes = [m for m in MUSIC if has_template(m)]
        number = int(re.sub(r"[^0-9]", "", level_name) or 1)
        if tunes:
            rec["children"] = [{"template": "resources/%s.json" % tunes[(number - 1) % len(tunes)]}]
        out.append(rec)
    if has_template("LevelEffects"):
        out.append({"template": "resources/LevelEffects.json", "name": "LevelEffects"})
    return out

SHAPES = {
    # shape: mesh, collider, the mesh's own size (scale = size / this)
    "cube": ("builtin:Cube", "BoxCollider", (1, 1, 1)),
    "slab": ("builtin:Cube", "BoxCollider", (1, 1, 1)),
    "sphere": ("builtin:Sphere", "SphereCollider", (1, 1, 1)),
    "cylinder": ("builtin:Cylinder", "MeshCollider", (1, 2, 1)),
}
# The shapes tools/levelgen/shapes.py makes (arch, stepped, lblock, ...):
# unit meshes like the cube's, hit through their own triangles.
with open(os.path.join(ROOT, "tools", "levelgen", "shapes.json")) as _f:
    for _name in json.load(_f):
        SHAPES[_name] = ("meshes/shapes/%s.obj" % _name, "MeshCollider", (1, 1, 1))

SIDES = ("north", "east", "south", "west")
CORNERS = {"ne": (1, 1), "nw": (-1, 1), "se": (1, -1), "sw": (-1, -1)}


class DescriptionError(Exception):
    pass


def fail(where, message, field=None):
    """One line naming the file, the line and, where there is one, the field."""
    if field:
        raise DescriptionError("%s: %s: %s" % (where, field, message))
    raise DescriptionError("%s: %s" % (where, message))


def load_palettes():
    with open(PALETTES) as f:
        return json.load(f)


def material_name(palette, colour):
    return palette[0].upper() + palette[1:] + colour[0].upper() + colour[1:]


def write_materials(palettes):
    """One flat material per palette colour; the shadow side is the colour darkened."""
    written = []
    for pname, p in palettes.items():
        for cname, rgb in p["colours"].items():
            name = material_name(pname, cname)
            shade = p.get("shadow", 0.8)
            doc = {"name": name, "shader": "Quindle/Flat", "properties": {
                "_Color": [round(c, 4) for c in rgb] + [1],
                "_ColorShadow": [round(c * shade, 4) for c in rgb] + [1]}}
            path = os.path.join(ASSETS, "materials", name + ".json")
            text = json.dumps(doc, indent=2) + "\n"
            if not os.path.exists(path) or open(path).read() != text:
                with open(path, "w") as f:
                    f.write(text)
            written.append(name)
    return written


class Level:
    """What a description says, before it becomes objects."""

    def __init__(self, name):
        self.name = name
        self.title = ""
        self.idea = ""
        self.palette = None
        self.room = None          # (width, height, depth)
        self.walls = []           # dicts: name, p0, p1, height, base, facing, panels [(colour, length)]
        self.floors = []          # dicts: name, colour, x0, z0, x1, z1, y
        self.props = []           # dicts
        self.targets = []         # dicts
        self.links = []           # [names]
        self.camera = {"yaw": 40, "pitch": 40, "distance": 24, "fov": 50, "look": [0, 1.8, 0], "range": [4, 80]}
        self.sun = [48.6, 122, 0]
        self.quote = False
        self.controller = False
        self.mirror = None        # reflectivity of a mirror floor ('mirror R'), or None
        self.clouds = []          # point-cloud decorations: dicts name, shape, at, size, density
        self.cut = None           # an L-shaped room: (corner, width, depth) of the missing corner
        self.outside = False      # walls face out: the room is a building seen from outside
        self.ground = None        # the ground's side around a building (outside rooms)
        self.roof = None          # colour of a roof at the walls' top, or None
        self.decor = []           # objects for looks only (no collider): dicts
        self.openings = []        # (wall name, from, to, bottom, top, where): doors, windows, alcoves
        self.alcoves = []         # dicts: wall, from, to, depth, bottom, top, colours
        self.teach = []           # blink groups: (target name, [surface names])
        self.flicker = None       # (min, max) light intensity of a flickering sun, or None
        self.oneline = False      # a deliberate single-order level
        self.kinds = set()        # the room's pieces by kind (split, windows, steps, ...), for room_kind
        self.palette_where = None
        self.camera_where = None


def shown(path):
    """A path as messages give it: from the repository root when inside it."""
    rel = os.path.relpath(os.path.abspath(path), ROOT)
    return path if rel.startswith("..") else rel


def number(where, text):
    try:
        return float(text)
    except ValueError:
        fail(where, "expected a number, found %r" % text)


def take_numbers(where, words, i, n):
    if i + n > len(words):
        fail(where, "%r needs %d numbers" % (words[i - 1], n))
    return [number(where, w) for w in words[i:i + n]], i + n


def parse_panels(where, words):
    """colour[:length] ... -> [(colour, length or None)]"""
    panels = []
    for w in words:
        if ":" in w:
            c, l = w.split(":", 1)
            panels.append((c, number(where, l)))
        else:
            panels.append((w, None))
    if not panels:
        fail(where, "a wall needs at least one panel colour")
    return panels


def parse_object(where, words, kind):
    """NAME SHAPE key values...: props and targets."""
    if len(words) < 3:
        fail(where, "%s needs a name and a shape" % kind)
    o = {"name": words[1], "shape": words[2], "at": None, "size": [1, 1, 1], "rot": None, "colour": None,
         "band": None, "hidden": None, "onto": None, "parts": [], "where": where}
    if o["shape"] not in SHAPES:
        fail(where, "unknown shape %r (known: %s)" % (o["shape"], ", ".join(sorted(SHAPES))), "shape")
    if not re.match(r"^[A-Za-z][A-Za-z0-9]*$", o["name"]):
        fail(where, "a name is letters and digits, starting with a letter: %r" % o["name"], "name")
    i = 3
    while i < len(words):
        key = words[i]
        i += 1
        if key == "at":
            o["at"], i = take_numbers(where, words, i, 3)
        elif key == "size":
            # one number (a cube's edge) or three
            if i + 2 < len(words) and all(re.match(r"^-?[0-9.]+$", w) for w in words[i:i + 3]):
                o["size"], i = take_numbers(where, words, i, 3)
            else:
                s, i = take_numbers(where, words, i, 1)
                o["size"] = s * 3
        elif key == "rot":
            o["rot"], i = take_numbers(where, words, i, 3)
        elif key in ("color", "colour"):
            if i >= len(words):
                fail(where, "%r needs a colour" % key, "color")
            o["colour"] = words[i]
            i += 1
        elif key in ("band", "hidden") and kind == "target":
            if i >= len(words):
                fail(where, "%r needs a colour" % key, key)
            o[key] = words[i]
            i += 1
        elif key == "onto" and kind == "target":
            o["onto"] = []
            while i < len(words) and words[i] not in ("at", "size", "rot", "color", "colour", "band", "hidden"):
                o["onto"].append(words[i].split("+"))
                i += 1
        elif kind == "decor" and key in DECOR_WORDS:
            i = parse_decor_word(where, words, i, key, o)
        else:
            fail(where, "unknown word %r in a %s line" % (key, kind), key)
        if i > len(words) or (key in ("color", "colour", "band", "hidden") and i > len(words)):
            fail(where, "%r needs a value" % key, key)
    if o["at"] is None:
        fail(where, "%s %s needs 'at X Y Z'" % (kind, o["name"]), "at")
    if o["colour"] is None:
        fail(where, "%s %s needs a colour" % (kind, o["name"]), "color")
    if o["band"] and o["hidden"]:
        fail(where, "a target has a band or a hidden colour, not both", "hidden")
    if any(v <= 0 for v in o["size"]):
        fail(where, "sizes are above 0", "size")
    return o


# Decorations: what moves or changes on an object that the rule never sees.
DECOR_WORDS = ("float", "speed", "rock", "seconds", "tint", "paint", "sparkle")


def parse_decor_word(where, words, i, key, o):
    d = o.setdefault("decor", {})
    if key == "float":
        (d["float"],), i = take_numbers(where, words, i, 1)
    elif key == "speed":
        (d["speed"],), i = take_numbers(where, words, i, 1)
    elif key == "rock":
        d["rock"], i = take_numbers(where, words, i, 3)
    elif key == "seconds":
        (d["seconds"],), i = take_numbers(where, words, i, 1)
    elif key in ("tint", "paint"):
        if i >= len(words):
            fail(where, "%r needs a colour" % key, key)
        d[key] = words[i]
        i += 1
    elif key == "sparkle":
        d["sparkle"] = True
    return i


def side_segment(level, side):
    """The wall of the room on `side` (north, east, ..., north2, ...) as
    (p0, p1): from left to right as seen facing it from where the player looks
    at it (inside the room, or outside a building)."""
    w, h, d = level.room
    x, z = w / 2, d / 2
    ends = {"north": [(-x, z), (x, z)], "east": [(x, z), (x, -z)],
            "south": [(x, -z), (-x, -z)], "west": [(-x, -z), (-x, z)]}
    if level.cut:
        corner, cw, cd = level.cut
        sx, sz = CORNERS[corner]
        zside, xside = ("north" if sz > 0 else "south"), ("east" if sx > 0 else "west")
        # The two walls that met at the missing corner stop short of it ...
        ends[zside] = [(sx * (x - cw), px[1]) if abs(px[0] - sx * x) < 1e-9 else px for px in ends[zside]]
        ends[xside] = [(px[0], sz * (z - cd)) if abs(px[1] - sz * z) < 1e-9 else px for px in ends[xside]]
        # ... and two more close the room round it.
        inner_z = [(sx * (x - cw), sz * (z - cd)), (sx * x, sz * (z - cd))]
        inner_x = [(sx * (x - cw), sz * z), (sx * (x - cw), sz * (z - cd))]
        ends[zside + "2"] = sorted(inner_z, reverse=(zside == "south"))
        ends[xside + "2"] = sorted(inner_x, key=lambda p: p[1], reverse=(xside == "east"))
    if side not in ends:
        return None
    p0, p1 = ends[side]
    return (p1, p0) if level.outside else (p0, p1)


def box_walls(level, side, panels, where):
    seg = side_segment(level, side)
    if seg is None:
        known = [s for s in SIDES] + ([s + "2" for s in SIDES if side_segment(level, s + "2")] if level.cut else [])
        fail(where, "this room has no %s wall (it has: %s)" % (side, ", ".join(known)), side)
    w, h, d = level.room
    name = side.capitalize().replace("2", "") + ("Inner" if side.endswith("2") else "") + "Wall"
    level.walls.append({"name": name, "p0": seg[0], "p1": seg[1], "height": h, "base": 0,
                        "facing": (0, 0), "outward": level.outside, "panels": panels, "where": where})


def room_floors(level, where):
    """The floor of a box room, or the two rectangles of an L-shaped one, or
    the ground round a building."""
    w, h, d = level.room
    x, z = w / 2, d / 2
    level.floors = [f for f in level.floors if not f.get("room")]
    rects = [(-x, -z, x, z)]
    if level.outside:
        g = level.ground or max(w, d) + 12
        rects = [(-g / 2, -g / 2, g / 2, g / 2)]
    elif level.cut:
        corner, cw, cd = level.cut
        sx, sz = CORNERS[corner]
        xa, xb = sorted([-sx * x, sx * (x - cw)])
        xc, xd = sorted([sx * (x - cw), sx * x])
        za, zb = sorted([-sz * z, sz * (z - cd)])
        rects = [(xa, -z, xb, z), (xc, za, xd, zb)]
    names = ["Floor", "Floor2"]
    for n, (x0, z0, x1, z1) in zip(names, rects):
        level.floors.insert(names.index(n), {"name": n, "colour": None, "x0": x0, "z0": z0, "x1": x1, "z1": z1,
                                             "y": 0, "where": where, "room": True})
    if len(rects) > 1:
        level.links.append(names[:len(rects)])


def parse_room(level, where, words):
    """room W H D [cut CORNER CW CD] [outside] [ground G]"""
    nums, i = take_numbers(where, words, 1, 3)
    if any(v <= 0 for v in nums):
        fail(where, "a room's width, height and depth are above 0", "room")
    level.room = tuple(nums)
    while i < len(words):
        key = words[i]
        if key == "cut":
            if i + 1 >= len(words) or words[i + 1] not in CORNERS:
                fail(where, "cut CORNER WIDTH DEPTH, CORNER one of %s" % ", ".join(CORNERS), "cut")
            (cw, cd), i = take_numbers(where, words, i + 2, 2)
            if not (0 < cw < nums[0] and 0 < cd < nums[2]):
                fail(where, "the cut corner is smaller than the room", "cut")
            level.cut = (words[i - 3], cw, cd)
        elif key == "outside":
            level.outside = True
            i += 1
        elif key == "ground":
            (level.ground,), i = take_numbers(where, words, i + 1, 1)
        else:
            fail(where, "unknown word %r in the room line (cut, outside, ground)" % key, key)
    if level.cut and level.outside:
        fail(where, "a building seen from outside is a plain box", "cut")
    room_floors(level, where)


def wall_by_name(level, name, where, field):
    """A wall of the level by its side (north, east2) or its name (Screen)."""
    for wall in level.walls:
        if wall["name"] == name or wall.get("side") == name:
            return wall
    fail(where, "no wall %r (a side given before this line, or a wall's name)" % name, field)


def parse_opening(level, where, words):
    """door|window WALL FROM TO [bottom Y] [top Y]"""
    k = words[0]
    if len(words) < 4:
        fail(where, "%s WALL FROM TO [bottom Y] [top Y]" % k, k)
    wall = wall_by_name(level, words[1], where, "wall")
    (a, b), i = take_numbers(where, words, 2, 2)
    bottom, top = (0.0, wall["height"] * 0.7) if k == "door" else (wall["height"] * 0.35, wall["height"] * 0.75)
    while i < len(words):
        key = words[i]
        if key == "bottom":
            (bottom,), i = take_numbers(where, words, i + 1, 1)
        elif key == "top":
            (top,), i = take_numbers(where, words, i + 1, 1)
        else:
            fail(where, "unknown word %r in a %s line" % (key, k), key)
    check_opening(wall, a, b, bottom, top, where)
    wall.setdefault("cuts", []).append((a, b, bottom, top))
    level.kinds.add("door" if k == "door" else "windows")
    return wall


def check_opening(wall, a, b, bottom, top, where):
    length = math.hypot(wall["p1"][0] - wall["p0"][0], wall["p1"][1] - wall["p0"][1])
    if not (0 <= a < b <= length + 1e-6):
        fail(where, "the opening runs from 0 to the wall's length (%.2f), left to right" % length, "from")
    if not (0 <= bottom < top <= wall["height"] + 1e-6):
        fail(where, "the opening's bottom and top lie within the wall's height (%.2f)" % wall["height"], "top")


def parse_alcove(level, where, words):
    """alcove NAME WALL FROM TO depth D [bottom Y] [top Y] : BACK [LEFT RIGHT]"""
    if ":" not in words or len(words) < 5:
        fail(where, "alcove NAME WALL FROM TO depth D [bottom Y] [top Y] : BACK [LEFT RIGHT]", "alcove")
    colon = words.index(":")
    wall = wall_by_name(level, words[2], where, "wall")
    (a, b), i = take_numbers(where, words, 3, 2)
    al = {"name": words[1], "wall": wall, "from": a, "to": b, "depth": None, "bottom": 0.0,
          "top": wall["height"] * 0.6, "where": where}
    while i < colon:
        key = words[i]
        if key in ("depth", "bottom", "top"):
            (al[key],), i = take_numbers(where, words, i + 1, 1)
        else:
            fail(where, "unknown word %r in an alcove line" % key, key)
    if al["depth"] is None or al["depth"] <= 0:
        fail(where, "an alcove needs 'depth D', above 0", "depth")
    colours = words[colon + 1:]
    if len(colours) not in (1, 3):
        fail(where, "an alcove has one colour, or three (back, left, right)", "colours")
    al["colours"] = colours * 3 if len(colours) == 1 else colours
    check_opening(wall, a, b, al["bottom"], al["top"], where)
    wall.setdefault("cuts", []).append((a, b, al["bottom"], al["top"]))
    level.alcoves.append(al)
    level.kinds.add("alcoves")


def parse_split(level, where, words):
    """split x|z POS [height H] [door A B [top T]] : COLOURS [| COLOURS]"""
    if not level.room or len(words) < 4 or words[1] not in ("x", "z") or ":" not in words:
        fail(where, "split x|z POS [height H] [door A B] [top T] : COLOURS [| COLOURS], after the room line",
             "split")
    w, h, d = level.room
    colon = words.index(":")
    (pos,), i = take_numbers(where, words, 2, 1)
    height, door, top = h, None, None
    while i < colon:
        key = words[i]
        if key == "height":
            (height,), i = take_numbers(where, words, i + 1, 1)
        elif key == "door":
            door, i = take_numbers(where, words, i + 1, 2)
        elif key == "top":
            (top,), i = take_numbers(where, words, i + 1, 1)
        else:
            fail(where, "unknown word %r in a split line" % key, key)
    level.kinds.add("split")
    rest = words[colon + 1:]
    faces = [rest[:rest.index("|")], rest[rest.index("|") + 1:]] if "|" in rest else [rest, list(reversed(rest))]
    if words[1] == "x":
        if not -w / 2 < pos < w / 2:
            fail(where, "the split stands inside the room (x from %.1f to %.1f)" % (-w / 2, w / 2), "POS")
        # Seen from the west it is an east wall: left is north.
        sides = [("SplitEast", (pos, d / 2), (pos, -d / 2), (pos - 1, 0)),
                 ("SplitWest", (pos, -d / 2), (pos, d / 2), (pos + 1, 0))]
        along = lambda v, wall: (d / 2 - v) if wall == 0 else (v + d / 2)
    else:
        if not -d / 2 < pos < d / 2:
            fail(where, "the split stands inside the room (z from %.1f to %.1f)" % (-d / 2, d / 2), "POS")
        sides = [("SplitNorth", (-w / 2, pos), (w / 2, pos), (0, pos - 1)),
                 ("SplitSouth", (w / 2, pos), (-w / 2, pos), (0, pos + 1))]
        along = lambda v, wall: (v + w / 2) if wall == 0 else (w / 2 - v)
    for k, (name, p0, p1, facing) in enumerate(sides):
        wall = {"name": name, "p0": p0, "p1": p1, "height": height, "base": 0, "facing": facing,
                "panels": parse_panels(where, faces[k]), "where": where}
        if door:
            a, b = sorted([along(door[0], k), along(door[1], k)])
            t = top if top is not None else min(height, h * 0.7)
            check_opening(wall, a, b, 0, t, where)
            wall["cuts"] = [(a, b, 0, t)]
        level.walls.append(wall)


def parse_levels(level, where, words):
    """platform / steps / ramp / column: the shapes of a second floor height."""
    k = words[0]
    usage = {"platform": "platform NAME X0 Z0 X1 Z1 height Y color C",
             "steps": "steps NAME X0 Z0 X1 Z1 up north|east|south|west to Y [count N] color C",
             "ramp": "ramp NAME X0 Z0 X1 Z1 up north|east|south|west to Y color C",
             "column": "column NAME at X Z [height H] [width W] color C"}[k]
    if len(words) < 3:
        fail(where, usage, k)
    name = words[1]
    level.kinds.add({"platform": "raised floor", "steps": "steps", "ramp": "ramp", "column": "columns"}[k])
    opts = {"count": None, "height": None, "width": 0.8, "to": None, "up": None, "color": None}
    if k == "column":
        if words[2] != "at":
            fail(where, usage, "at")
        (x, z), i = take_numbers(where, words, 3, 2)
    else:
        (x0, z0, x1, z1), i = take_numbers(where, words, 2, 4)
        x0, x1 = sorted([x0, x1])
        z0, z1 = sorted([z0, z1])
        if x1 - x0 <= 0 or z1 - z0 <= 0:
            fail(where, "the rectangle has no area", "X0 Z0 X1 Z1")
    while i < len(words):
        key = "color" if words[i] == "colour" else words[i]
        if key not in opts or i + 1 >= len(words):
            fail(where, "unknown word %r; %s" % (words[i], usage), words[i])
        if key in ("color", "up"):
            opts[key] = words[i + 1]
            i += 2
        else:
            (opts[key],), i = take_numbers(where, words, i + 1, 1)
    if opts["color"] is None:
        fail(where, "%s %s needs a colour" % (k, name), "color")
    base = {"shape": "cube", "rot": None, "colour": opts["color"], "band": None, "hidden": None, "onto": None,
            "parts": [], "where": where}
    if k == "column":
        hh = opts["height"] or (level.room[1] if level.room else 4)
        level.props.append(dict(base, name=name, shape="cylinder", at=[x, hh / 2, z],
                                size=[opts["width"], hh, opts["width"]]))
        return
    if k == "platform":
        if not opts["height"] or opts["height"] <= 0:
            fail(where, "a platform needs 'height Y', above 0", "height")
        hh = opts["height"]
        level.props.append(dict(base, name=name, at=[(x0 + x1) / 2, hh / 2, (z0 + z1) / 2],
                                size=[x1 - x0, hh, z1 - z0]))
        return
    if opts["up"] not in SIDES:
        fail(where, "'up' names the way the %s rise: north, east, south or west" % k, "up")
    if not opts["to"] or opts["to"] <= 0:
        fail(where, "'to Y': the height the %s reach, above 0" % k, "to")
    top = opts["to"]
    along_x = opts["up"] in ("east", "west")
    lo, hi = (x0, x1) if along_x else (z0, z1)
    rising = opts["up"] in ("east", "north")
    if k == "steps":
        n = int(opts["count"] or max(2, round(top / 0.4)))
        for s in range(n):
            # Step s (0 the lowest) reaches (s + 1) / n of the height.
            t0 = lo + (hi - lo) * (s if rising else n - 1 - s) / n
            t1 = t0 + (hi - lo) / n
            hh = top * (s + 1) / n
            at = [(t0 + t1) / 2, hh / 2, (z0 + z1) / 2] if along_x else [(x0 + x1) / 2, hh / 2, (t0 + t1) / 2]
            size = [t1 - t0, hh, z1 - z0] if along_x else [x1 - x0, hh, t1 - t0]
            level.props.append(dict(base, name="%s%d" % (name, s + 1), at=at, size=size))
        return
    # A ramp: one slab laid on the slope, its top surface from the floor to `to`.
    run = hi - lo
    length = math.hypot(run, top)
    angle = math.degrees(math.atan2(top, run))
    thick = 0.2
    # The slab's middle sits half a thickness below the slope's middle.
    nx, ny = -math.sin(math.radians(angle)), math.cos(math.radians(angle))
    cx, cy = (lo + hi) / 2 - nx * thick / 2 * (1 if rising else -1), top / 2 - ny * thick / 2
    if along_x:
        rot = [0, 0, angle if rising else -angle]
        at, size = [cx, cy, (z0 + z1) / 2], [length, thick, z1 - z0]
    else:
        rot = [-angle if rising else angle, 0, 0]
        at, size = [(x0 + x1) / 2, cy, cx], [x1 - x0, thick, length]
    level.props.append(dict(base, name=name, shape="slab", at=at, size=size, rot=rot))


def parse(path):
    name = os.path.splitext(os.path.basename(path))[0]
    level = Level(name)
    with open(path) as f:
        lines = f.readlines()
    target = None
    for n, raw in enumerate(lines, 1):
        where = "%s:%d" % (shown(path), n)
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        k = line.split(None, 1)[0]
        if k == "title" and listed_title(name) is not None:
            fail(where, "the title of a listed level is in tools/levelgen/levels/ORDER", "title")
        if k in ("title", "idea"):
            # Free text to the end of the line.
            setattr(level, k, line[len(k):].strip())
            continue
        try:
            words = shlex.split(line)
        except ValueError as e:
            fail(where, str(e))
        if k == "":
            pass
        elif k == "palette":
            if len(words) != 2:
                fail(where, "palette NAME", "palette")
            level.palette = words[1]
            level.palette_where = where
        elif k == "room":
            if level.room:
                fail(where, "a level has one room line", "room")
            parse_room(level, where, words)
        elif k in SIDES or (k[:-1] in SIDES and k.endswith("2")):
            if not level.room:
                fail(where, "'%s' needs a 'room W H D' line before it" % k, k)
            box_walls(level, k, parse_panels(where, words[1:]), where)
            level.walls[-1]["side"] = k
        elif k in ("door", "window"):
            parse_opening(level, where, words)
        elif k == "alcove":
            parse_alcove(level, where, words)
        elif k == "split":
            parse_split(level, where, words)
        elif k in ("platform", "steps", "ramp", "column"):
            parse_levels(level, where, words)
            target = None
        elif k == "roof":
            if len(words) != 2 or not level.room:
                fail(where, "roof COLOUR, after the room line", "roof")
            level.roof = words[1]
        elif k == "decor":
            level.decor.append(parse_object(where, words, "decor"))
        elif k == "teach":
            # teach TARGET SURFACE ...: blink the surfaces until TARGET goes, then the next line's.
            if len(words) < 3:
                fail(where, "teach TARGET SURFACE [SURFACE ...]", "teach")
            level.teach.append((words[1], words[2:], where))
        elif k == "flicker":
            nums, _ = take_numbers(where, words, 1, 2)
            if not 0 <= nums[0] <= nums[1] <= 1:
                fail(where, "flicker MIN MAX: light intensities, 0 <= MIN <= MAX <= 1", "flicker")
            if nums[0] < 0.9:
                # The lit faces dim with the light several times a second: a deeper dip
                # would make whole walls flash.
                fail(where, "MIN below 0.9 flashes the lit walls; keep the dip within 10 %", "flicker")
            level.flicker = tuple(nums)
        elif k == "oneline":
            level.oneline = True
        elif k == "pointcloud":
            # pointcloud NAME SHAPE at X Y Z size S [density D] [color C]: a shape
            # shown as soft glowing points in shades of the palette colour C
            # (default: the palette's first), turning slowly; for looks only
            # (no collider: the rule never sees it).
            if len(words) < 3 or words[2] not in SHAPES or "at" not in words or "size" not in words:
                fail(where, "pointcloud NAME SHAPE at X Y Z size S [density D] [color C]")
            at, _ = take_numbers(where, words, words.index("at") + 1, 3)
            size, _ = take_numbers(where, words, words.index("size") + 1, 1)
            density = take_numbers(where, words, words.index("density") + 1, 1)[0][0] if "density" in words else 1
            colour = words[words.index("color") + 1] if "color" in words and words.index("color") + 1 < len(words) else None
            level.clouds.append({"name": words[1], "shape": words[2], "at": at, "size": size[0], "density": density,
                                 "colour": colour, "where": where})
        elif k == "mirror":
            # mirror REFLECTIVITY: the room's floor reflects the room (its colour
            # for the rule stays the palette's; the reflection is laid over it).
            nums, _ = take_numbers(where, words, 1, 1)
            level.mirror = nums[0]
        elif k == "floor":
            # floor COLOUR  |  floor NAME COLOUR x0 z0 x1 z1 [y Y]
            if len(words) == 2:
                if not level.floors:
                    fail(where, "'floor COLOUR' needs a 'room' line before it", "floor")
                for fl in level.floors:
                    if fl.get("room"):
                        fl["colour"] = words[1]
            else:
                if len(words) < 7:
                    fail(where, "floor NAME COLOUR x0 z0 x1 z1 [y Y]", "floor")
                nums, i = take_numbers(where, words, 3, 4)
                y = 0
                if i < len(words) and words[i] == "y":
                    (y,), i = take_numbers(where, words, i + 1, 1)
                level.floors.append({"name": words[1], "colour": words[2], "x0": nums[0], "z0": nums[1],
                                     "x1": nums[2], "z1": nums[3], "y": y, "where": where})
        elif k == "wall":
            # wall NAME x0 z0 x1 z1 [height H] [base Y] [facing X Z] : panels
            if ":" not in words:
                fail(where, "wall NAME x0 z0 x1 z1 [height H] [base Y] [facing X Z] : COLOUR[:LENGTH] ...")
            colon = words.index(":")
            nums, i = take_numbers(where, words, 2, 4)
            rest = words[colon + 1:]
            back = None
            if "|" in rest:
                rest, back = rest[:rest.index("|")], rest[rest.index("|") + 1:]
            wall = {"name": words[1], "p0": (nums[0], nums[1]), "p1": (nums[2], nums[3]), "height": 6, "base": 0,
                    "facing": (0, 0), "panels": parse_panels(where, rest), "where": where}
            while i < colon:
                key = words[i]
                if key == "height":
                    (wall["height"],), i = take_numbers(where, words, i + 1, 1)
                elif key == "base":
                    (wall["base"],), i = take_numbers(where, words, i + 1, 1)
                elif key == "facing":
                    f2, i = take_numbers(where, words, i + 1, 2)
                    wall["facing"] = tuple(f2)
                elif key == "both":
                    back = back or list(reversed(rest))
                    i += 1
                else:
                    fail(where, "unknown word %r in a wall line" % key, key)
            level.walls.append(wall)
            if back is not None:
                # The other face: the same wall seen from behind.
                mx, mz = (wall["p0"][0] + wall["p1"][0]) / 2, (wall["p0"][1] + wall["p1"][1]) / 2
                fx, fz = wall["facing"]
                level.walls.append(dict(wall, name=wall["name"] + "Back", p0=wall["p1"], p1=wall["p0"],
                                        facing=(2 * mx - fx, 2 * mz - fz), panels=parse_panels(where, back)))
        elif k == "link":
            if len(words) < 3:
                fail(where, "link NAME NAME ...")
            level.links.append(words[1:])
        elif k == "camera":
            level.camera_where = where
            i = 1
            while i < len(words):
                key = words[i]
                if key in ("yaw", "pitch", "distance", "fov"):
                    (level.camera[key],), i = take_numbers(where, words, i + 1, 1)
                elif key == "look":
                    level.camera["look"], i = take_numbers(where, words, i + 1, 3)
                elif key == "range":
                    level.camera["range"], i = take_numbers(where, words, i + 1, 2)
                else:
                    fail(where, "unknown word %r in the camera line" % key, key)
        elif k == "sun":
            level.sun, _ = take_numbers(where, words, 1, 3)
        elif k == "prop":
            level.props.append(parse_object(where, words, "prop"))
            target = None
        elif k == "target":
            target = parse_object(where, words, "target")
            level.targets.append(target)
        elif k == "part":
            if target is None:
                fail(where, "a 'part' line follows the target it belongs to")
            p = parse_object(where, words, "prop")
            target["parts"].append(p)
        elif k == "quote":
            level.quote = True
        elif k == "controller":
            level.controller = True
        else:
            fail(where, "unknown line %r" % k)
    if level.palette is None:
        fail(shown(path), "no 'palette' line")
    if not level.room:
        fail(shown(path), "no 'room' line")
    if not level.targets:
        fail(shown(path), "no target")
    lo, hi = level.camera["range"]
    if not lo <= level.camera["pitch"] <= hi:
        fail(shown(path), "the camera's pitch %.0f lies outside its range %.0f to %.0f" % (
            level.camera["pitch"], lo, hi), "camera")
    if listed_title(name):
        level.title = listed_title(name)
    check_start_view(level)
    return level


# ---- objects -------------------------------------------------------------

class Builder:
    def __init__(self, level, palettes):
        self.level = level
        if level.palette not in palettes:
            fail(level.name, "unknown palette %r (known: %s)" % (level.palette, ", ".join(palettes)))
        self.palette = palettes[level.palette]
        close = palette_check.too_close(self.palette)
        if close:
            a, b, vision, d = close[0]
            fail(level.palette_where or level.name, "palette %s fails the palette check: %s and %s are %.1f apart "
                 "(%s), under %.0f (tools/levelgen/palettes.py)" % (level.palette, a, b, d, vision,
                                                                    palette_check.MIN_DELTA_E), "palette")
        self.ids = set()
        self.surfaces = []   # ids of walls, floors and props, in order
        self.byname = {}     # object name -> id

    def mat(self, colour, where, field="color"):
        if colour not in self.palette["colours"]:
            fail(where, "palette %s has no colour %r (it has: %s)" % (
                self.level.palette, colour, ", ".join(self.palette["colours"])), field)
        return {"asset": "materials/%s.json" % material_name(self.level.palette, colour)}

    def new_id(self, name, where):
        i = name[0].lower() + name[1:]
        if i in self.ids:
            fail(where, "two objects are named %s" % name)
        self.ids.add(i)
        self.byname[name] = i
        return i

    def quad(self, name, pos, scale, rot, colour, where, mesh="builtin:Quad"):
        oid = self.new_id(name, where)
        o = {"name": name, "id": oid, "position": [round(v, 4) for v in pos]}
        if rot and any(rot):
            o["rotation"] = [round(v, 4) for v in rot]
        o["scale"] = [round(v, 4) for v in scale]
        o["components"] = [
            {"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
            {"type": "MeshRenderer", "fields": {"material": self.mat(colour, where)}},
            {"type": "MeshCollider"}]
        self.surfaces.append(oid)
        return o

    def walls(self):
        out = []
        w = self.level.room
        for wall in self.level.walls:
            (x0, z0), (x1, z1) = wall["p0"], wall["p1"]
            length = math.hypot(x1 - x0, z1 - z0)
            if length <= 0:
                fail(wall["where"], "a wall needs two different ends")
            dx, dz = (x1 - x0) / length, (z1 - z0) / length
            # The quad faces -Z; it turns to face the room: the side of its
            # 'facing' point (the room's middle unless given).
            fx, fz = wall["facing"]
            nx, nz = -dz, dx
            mx, mz = (x0 + x1) / 2, (z0 + z1) / 2
            if (fx - mx) * nx + (fz - mz) * nz < 0:
                nx, nz = -nx, -nz
            if wall.get("outward"):
                nx, nz = -nx, -nz
            yaw = math.degrees(math.atan2(-nx, -nz))
            wall["geom"] = (x0, z0, dx, dz, nx, nz, yaw)
            fixed = sum(l for _, l in wall["panels"] if l is not None)
            free = [p for p in wall["panels"] if p[1] is None]
            rest = (length - fixed) / len(free) if free else 0
            if fixed > length + 1e-6 or (free and rest <= 0):
                fail(wall["where"], "the panels (%.2f) are longer than the wall (%.2f)" % (fixed, length))
            t = 0
            groups = []
            for k, (colour, l) in enumerate(wall["panels"]):
                l = rest if l is None else l
                name = wall["name"] + (chr(ord("A") + k) if len(wall["panels"]) > 1 else "")
                ids = []
                for n, (u0, u1, v0, v1) in enumerate(cut_rect(t, t + l, 0, wall["height"], wall.get("cuts", []))):
                    c = (u0 + u1) / 2
                    pos = [x0 + dx * c, wall["base"] + (v0 + v1) / 2, z0 + dz * c]
                    piece = name if n == 0 else "%s%d" % (name, n + 1)
                    out.append(self.quad(piece, pos, [u1 - u0, v1 - v0, 1], [0, yaw, 0], colour, wall["where"]))
                    ids.append(out[-1]["id"])
                groups.append(ids)
                t += l
            # Neighbouring panels of one wall touch: a colour spreads across
            # them when they share it; so do the pieces an opening leaves.
            for g in groups:
                if len(g) > 1:
                    self.level.links.append(list(g))
            for a, b in zip(groups, groups[1:]):
                if a and b:
                    self.level.links.append([a[-1], b[0]])
        for al in self.level.alcoves:
            out += self.alcove(al)
        if self.level.roof:
            w, h, d = self.level.room
            out.append(self.quad("Roof", [0, h, 0], [w / 10, 1, d / 10], None, self.level.roof, self.level.name,
                                 mesh="builtin:Plane"))
        for fl in self.level.floors:
            if fl["colour"] is None:
                fail(fl["where"], "the floor has no colour: add 'floor COLOUR'")
            sx, sz = fl["x1"] - fl["x0"], fl["z1"] - fl["z0"]
            pos = [(fl["x0"] + fl["x1"]) / 2, fl["y"], (fl["z0"] + fl["z1"]) / 2]
            out.append(self.quad(fl["name"], pos, [sx / 10, 1, sz / 10], None, fl["colour"], fl["where"],
                                 mesh="builtin:Plane"))
            if fl is self.level.floors[0] and self.level.mirror is not None:
                self.mirror_floor(out[-1], fl["colour"])
        return out

    def alcove(self, al):
        """A recess behind an opening of a wall: its back, its two sides, its
        top (and a sill when it starts above the floor), facing the room."""
        wall = al["wall"]
        x0, z0, dx, dz, nx, nz, yaw = wall["geom"]
        back, left, right = al["colours"]
        a, b, dep = al["from"], al["to"], al["depth"]
        base = wall["base"]
        y0, y1 = base + al["bottom"], base + al["top"]
        at = lambda u, depth: (x0 + dx * u - nx * depth, z0 + dz * u - nz * depth)
        out = []
        bx, bz = at((a + b) / 2, dep)
        out.append(self.quad(al["name"] + "Back", [bx, (y0 + y1) / 2, bz], [b - a, y1 - y0, 1], [0, yaw, 0], back,
                             al["where"]))
        # The left side faces along the wall (towards its right end), the right side back.
        side_yaw = math.degrees(math.atan2(-dx, -dz))
        for name, u, colour, turn in (("Left", a, left, 0), ("Right", b, right, 180)):
            sx, sz = at(u, dep / 2)
            out.append(self.quad(al["name"] + name, [sx, (y0 + y1) / 2, sz], [dep, y1 - y0, 1],
                                 [0, side_yaw + turn, 0], colour, al["where"]))
        tx, tz = at((a + b) / 2, dep / 2)
        if y1 < base + wall["height"] - 1e-6:
            out.append(self.quad(al["name"] + "Top", [tx, y1, tz], [b - a, dep, 1], [-90, yaw, 0], back, al["where"]))
        if y0 > base + 1e-6:
            out.append(self.quad(al["name"] + "Sill", [tx, y0, tz], [(b - a) / 10, 1, dep / 10], [0, yaw, 0], back,
                                 al["where"], mesh="builtin:Plane"))
        ids = [o["id"] for o in out]
        self.level.links.append(ids)
        return out

    def point_cloud(self, c):
        mesh, _, base = SHAPES[c["shape"]]
        oid = self.new_id(c["name"], c["where"])
        particles = {"asset": "materials/PointCloud.json"}
        return {"name": c["name"], "id": oid, "position": [round(v, 4) for v in c["at"]],
                "scale": [round(c["size"] / b, 4) for b in base], "components": [
                    {"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
                    {"type": "MeshRenderer", "fields": {"material": particles}},
                    {"type": "ParticleSystem", "fields": {
                        "main": {"startLifetime": 1, "startSpeed": 0, "startSize": 0.1, "startColor": [1, 1, 1, 0.9],
                                 "maxParticles": 1, "simulationSpace": "Local", "playOnAwake": False},
                        "emission": {"enabled": False},
                        "shape": {"enabled": False}}},
                    {"type": "ParticleSystemRenderer", "fields": {"material": particles}},
                    {"type": "PointCloud", "fields": {
                        "sampleDensity": c["density"], "includeVertices": False, "pointSize": CLOUD_POINT_SIZE,
                        "tint": self.rgb(c["colour"] or next(iter(self.palette["colours"])), c["where"], "color"),
                        "spinDegreesPerSecond": CLOUD_SPIN}}]}

    def mirror_floor(self, rec, colour):
        """The floor as a mirror: a Quindle/Mirror twin of its material (same
        colours, so the rule sees the same floor), on the layer mirrors never
        show, with the reflection component."""
        name = material_name(self.level.palette, colour) + "Mirror"
        rgb = self.palette["colours"][colour]
        shade = self.palette.get("shadow", 0.8)
        doc = {"name": name, "shader": "Quindle/Mirror", "properties": {
            "_Color": [round(c, 4) for c in rgb] + [1],
            "_ColorShadow": [round(c * shade, 4) for c in rgb] + [1],
            "_Reflectivity": self.level.mirror}}
        path = os.path.join(ASSETS, "materials", name + ".json")
        text = json.dumps(doc, indent=2) + "\n"
        if not os.path.exists(path) or open(path).read() != text:
            with open(path, "w") as f:
                f.write(text)
        for c in rec["components"]:
            if c["type"] == "MeshRenderer":
                c["fields"]["material"] = {"asset": "materials/%s.json" % name}
        rec["layer"] = 4
        rec["components"].append({"type": "MirrorReflection"})

    def solid(self, o, collider=True, surface=True):
        mesh, col, base = SHAPES[o["shape"]]
        oid = self.new_id(o["name"], o["where"])
        rec = {"name": o["name"], "id": oid, "position": [round(v, 4) for v in o["at"]]}
        if o["rot"]:
            rec["rotation"] = o["rot"]
        rec["scale"] = [round(s / b, 4) for s, b in zip(o["size"], base)]
        comps = [{"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
                 {"type": "MeshRenderer", "fields": {"material": self.mat(o["colour"], o["where"])}}]
        if collider:
            comps.append({"type": col})
        rec["components"] = comps
        if surface:
            self.surfaces.append(oid)
        return rec

    def rgb(self, colour, where, field):
        if colour not in self.palette["colours"]:
            fail(where, "palette %s has no colour %r (it has: %s)" % (
                self.level.palette, colour, ", ".join(self.palette["colours"])), field)
        return [round(c, 4) for c in self.palette["colours"][colour]] + [1]

    def decoration(self, o):
        """An object for looks alone: no collider, so the rule never sees it;
        it may bob, rock, shift its colour or trail sparks of its colour."""
        rec = self.solid(o, collider=False, surface=False)
        d = o.get("decor", {})
        comps = rec["components"]
        if "float" in d:
            comps.append({"type": "FloatingMotion", "fields": {
                "verticalAmplitude": d["float"], "horizontalAmplitude": round(d["float"] / 3, 4),
                "speed": d.get("speed", 0.6), "startDelay": 0.5}})
        if "rock" in d:
            comps.append({"type": "RotationTween", "fields": {
                "duration_": d.get("seconds", 6), "delay_": 0.5, "start_rotation_": d["rock"]}})
        if "tint" in d:
            comps.append({"type": "MaterialColorTweener", "fields": {
                "propertyName": "_Color", "endValue": self.rgb(d["tint"], o["where"], "tint"),
                "duration": d.get("seconds", 4), "delay": 1, "ease": "InOutSine", "loop": True,
                "loopType": "Yoyo"}})
        if "paint" in d:
            comps.append({"type": "PaintableObject"})
        if d.get("sparkle"):
            rec["children"] = [{"name": "Sparks", "id": self.new_id(o["name"] + "Sparks", o["where"]), "components": [
                {"type": "ParticleSystem", "fields": {
                    "main": {"startLifetime": 1.6, "startSpeed": 0, "startSize": 0.07, "startColor": [1, 1, 1, 0.9],
                             "maxParticles": 40, "simulationSpace": "World", "playOnAwake": True, "loop": True},
                    "emission": {"enabled": True, "rateOverTime": 14},
                    "shape": {"enabled": True, "shapeType": "Sphere", "radius": 0.6},
                    "velocityOverLifetime": {"enabled": True, "x": 0, "y": 0.3, "z": 0}}},
                {"type": "ParticleSystemRenderer", "fields": {"material": {"asset": "materials/Particle.json"}}},
                {"type": "CopyColorFromParent", "fields": {"_CopyOnStart": True, "_CopyOnUpdate": True}}]}]
        return rec

    def blink_groups(self):
        """The teaching blinks: each target's surfaces, in the order given."""
        groups = []
        for target, surfaces, where in self.level.teach:
            if target not in [t["name"] for t in self.level.targets]:
                fail(where, "no target named %r" % target, "teach")
            groups.append({"target": self.ref(target, where),
                           "renderers": [self.ref(n, where) for n in surfaces]})
        return {"type": "BlinkGroups", "fields": {"groups": groups, "blinkTimeout": 6, "blinkDuration": 1.5}}

    def ref(self, name, where):
        if name in self.byname:
            return {"ref": "#" + self.byname[name]}
        if name in self.ids:
            return {"ref": "#" + name}
        fail(where, "no object named %r" % name)

    def target(self, t):
        rec = self.solid(t, surface=False)
        children = []
        fields = {"timeBetweenChecks": 0.25}
        second = t["band"] or t["hidden"]
        if second:
            mesh = SHAPES[t["shape"]][0]
            if t["band"]:
                # A belt of the next colour round the middle, blinking.
                thin = 0.15 if t["shape"] == "cylinder" else 0.3
                child = {"name": "Band", "scale": [1.04, thin, 1.04]}
            else:
                # The next colour sits inside, out of sight.
                child = {"name": "Core", "scale": [0.8, 0.8, 0.8]}
            cid = self.new_id(t["name"] + child["name"], t["where"])
            child["id"] = cid
            child["components"] = [
                {"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
                {"type": "MeshRenderer", "fields": {"material": self.mat(second, t["where"], "band" if t["band"] else "hidden")}}]
            children.append(child)
            fields["nextColorReference"] = {"ref": "#" + cid}
            if t["band"]:
                fields["flashingParts"] = [{"ref": "#" + cid}]
        parts = []
        for p in t["parts"]:
            p = dict(p)
            # Parts are placed relative to the target, in world units.
            p["at"] = [a + b for a, b in zip(t["at"], p["at"])]
            parts.append(self.solid(p, collider=False, surface=False))
        if parts:
            fields["extraParts"] = [{"ref": "#" + p["id"]} for p in parts]
        if children:
            rec["children"] = children
        rec["components"].append({"type": "RemovalTarget", "fields": fields})
        return rec, parts

    def build(self):
        L = self.level
        walls = self.walls()
        props = [self.solid(p) for p in L.props]
        targets, parts = [], []
        for t in L.targets:
            rec, ps = self.target(t)
            targets.append(rec)
            parts += ps
        # Receiver groups: the surfaces named by 'onto', else each surface
        # on its own (the fail observer asks whether any still has the
        # target's colour).
        for t, rec in zip(L.targets, targets):
            groups = t["onto"] if t["onto"] else [[s] for s in self.surfaces]
            rt = rec["components"][-1]["fields"]
            rt["receiverGroups"] = [{"receivers": [self.ref(n, t["where"]) for n in g]} for g in groups]
            # Fields in the component's own order.
            order = ["receiverGroups", "timeBetweenChecks", "nextColorReference", "flashingParts", "extraParts"]
            rec["components"][-1]["fields"] = {k: rt[k] for k in order if k in rt}
        links = {}
        for group in L.links:
            ids = [self.ref(n, L.name)["ref"][1:] for n in group]
            for a in ids:
                for b in ids:
                    if a != b and b not in links.setdefault(a, []):
                        links[a].append(b)
        for o in walls + props:
            if o["id"] in links:
                o["components"].append({"type": "BackgroundLink", "fields": {
                    "adjacentObjects": [{"ref": "#" + b} for b in links[o["id"]]]}})

        decor = [self.decoration(o) for o in L.decor]
        cam = L.camera
        lo, hi = cam["range"]
        objects = [
            {"name": "Main Camera", "rotation": [cam["pitch"], cam["yaw"], 0], "components": [
                {"type": "Camera", "fields": {"fieldOfView": cam["fov"], "nearClipPlane": 0.3, "farClipPlane": 200,
                                              "backgroundColor": self.palette["background"] + [1]}},
                {"type": "CameraMouseOrbit", "fields": {
                    "targetPosition": cam["look"], "distanceHorizontal": cam["distance"],
                    "distanceVertical": cam["distance"], "xSpeed": 2, "ySpeed": 2, "damping": 3,
                    "clampAngle": True, "yMinLimit": lo, "yMaxLimit": hi,
                    "autoMovement": False, "autoSpeedX": 0.2, "autoSpeedY": 0, "autoSpeedDistance": 0}},
                {"type": "ScreenColorTransition", "fields": {
                    "shader": {"asset": "shaders/ScreenTransition.shader.json"},
                    "color": [0.96, 0.95, 0.9, 1], "fadeIn": True, "duration": 1}}]},
            {"name": "Sun", "rotation": L.sun, "components": [{"type": "Light"}] + (
                [{"type": "LightFlicker", "fields": {"minLightIntensity": L.flicker[0], "maxLightIntensity": L.flicker[1],
                                                     "minFlickerSpeed": 0.05, "maxFlickerSpeed": 0.4}}]
                if L.flicker else [])},
            {"name": "Level", "components": [
                {"type": "UsedMaterialProvider", "fields": {"usedMaterial": {"asset": "materials/Used.json"}}},
                {"type": "LevelStartController"},
                {"type": "LevelProgressController"},
                {"type": "LevelFailObserver"},
                {"type": "GameplayHintsController"}] + ([self.blink_groups()] if L.teach else [])},
        ]
        objects += template_placements(L.name)
        if has_template("LevelEffects"):
            # The effects' post-processing (the completion's bloom) sits on the
            # camera before its fade.
            comps = objects[0]["components"]
            comps.insert(len(comps) - 1, {"type": "PostProcessLayer"})
        if L.controller and not has_template("GameFlow"):
            # Until the menu's game flow exists, the first level carries the list.
            objects.append(game_controller())
        room = {"name": "Room", "children": [
            {"name": "Walls", "children": walls},
            {"name": "Props", "children": props + parts},
            {"name": "Targets", "children": targets}]}
        if L.clouds or decor:
            room["children"].append({"name": "Decor",
                                     "children": [self.point_cloud(c) for c in L.clouds] + decor})
        room["children"] = [c for c in room["children"] if c["children"]]
        objects.append(room)
        return {"format": 1, "objects": objects}


def read_order():
    """The one list of the game: tools/levelgen/levels/ORDER, in play order,
    as (kind, scene name, title). Its lines: "level NAME TITLE", "tutorial
    NAME" (played before the level that follows it), "outro NAME"."""
    out = []
    path = os.path.join(LEVELS, "ORDER")
    with open(path) as f:
        for n, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split(None, 2)
            if not words:
                continue
            if words[0] not in ("level", "tutorial", "outro") or len(words) < 2:
                fail("%s:%d" % (shown(path), n), "a line is 'level NAME TITLE', 'tutorial NAME' or 'outro NAME'")
            out.append((words[0], words[1], words[2].strip() if len(words) > 2 else ""))
    return out


# The screens every start view must show the whole room on (width : height),
# and the share of the picture's width and height kept clear at each edge
# (the HUD's buttons sit at the top).
ASPECTS = {"9:16": 9 / 16, "3:4": 3 / 4}
MARGIN_X, MARGIN_Y = 0.04, 0.09


def room_points(level):
    """The corners the start view must show: the walls' tops and feet, the
    room's floors, and every prop's, target's and decoration's box."""
    pts = []
    for wall in level.walls:
        for (x, z) in (wall["p0"], wall["p1"]):
            pts += [(x, wall["base"], z), (x, wall["base"] + wall["height"], z)]
    if not level.outside:
        for fl in level.floors:
            pts += [(x, fl["y"], z) for x in (fl["x0"], fl["x1"]) for z in (fl["z0"], fl["z1"])]
    for o in level.props + level.targets + level.decor:
        c, sz = o["at"], o["size"]
        pts += [(c[0] + dx * sz[0] / 2, c[1] + dy * sz[1] / 2, c[2] + dz * sz[2] / 2)
                for dx in (-1, 1) for dy in (-1, 1) for dz in (-1, 1)]
    return pts


def view_fits(camera, pts, aspect, distance=None):
    """Whether every point lies inside the start view's picture, margins kept."""
    yaw, pitch = math.radians(camera["yaw"]), math.radians(camera["pitch"])
    d = camera["distance"] if distance is None else distance
    f = (math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch))
    r = (math.cos(yaw), 0.0, -math.sin(yaw))
    u = (f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0])
    eye = [camera["look"][k] - f[k] * d for k in range(3)]
    ty = math.tan(math.radians(camera["fov"]) / 2)
    tx = ty * aspect
    for p in pts:
        v = [p[k] - eye[k] for k in range(3)]
        z = sum(a * b for a, b in zip(v, f))
        if z <= 0.3:
            return False
        x, y = sum(a * b for a, b in zip(v, r)), sum(a * b for a, b in zip(v, u))
        if abs(x / z) > tx * (1 - 2 * MARGIN_X) or abs(y / z) > ty * (1 - 2 * MARGIN_Y):
            return False
    return True


def check_start_view(level):
    """Refuses a start view that crops the room on a tall or a squarer phone
    screen, naming the distance that would show it whole."""
    pts = room_points(level)
    for name, aspect in ASPECTS.items():
        if view_fits(level.camera, pts, aspect):
            continue
        d = level.camera["distance"]
        while d < 200 and not view_fits(level.camera, pts, aspect, d):
            d += 0.5
        fail(level.camera_where or level.name, "the start view crops the room at %s; distance %.1f shows it whole" %
             (name, d), "camera")


def cut_rect(u0, u1, v0, v1, cuts):
    """The rectangle [u0, u1] x [v0, v1] less the openings (a, b, bottom, top)
    that cross it, as rectangles: columns between the openings' edges, each
    split round the openings it holds."""
    edges = sorted({u0, u1} | {e for a, b, _, _ in cuts for e in (a, b) if u0 < e < u1})
    out = []
    for c0, c1 in zip(edges, edges[1:]):
        holes = sorted((lo, hi) for a, b, lo, hi in cuts if a <= c0 + 1e-9 and b >= c1 - 1e-9)
        y = v0
        for lo, hi in holes:
            if lo > y + 1e-9:
                out.append((c0, c1, y, min(lo, v1)))
            y = max(y, hi)
        if y < v1 - 1e-9:
            out.append((c0, c1, y, v1))
    return out


def room_kind(level):
    """A few words for the room's layout, the same for rooms laid out alike:
    what the figures table shows, and what tells neighbouring levels apart."""
    words = []
    if level.outside:
        words.append("house seen from outside")
    elif level.cut:
        words.append("L-shaped")
    words += [k for k in ("split", "door", "windows", "alcoves") if k in level.kinds]
    if [f for f in level.floors if not f.get("room")]:
        words.append("gallery")
    words += [k for k in ("raised floor", "steps", "ramp", "columns") if k in level.kinds]
    shapes = [p["shape"] for p in level.props]
    if "columns" not in level.kinds and any(p["shape"] == "cylinder" and p["size"][1] >= 3 for p in level.props):
        words.append("columns")
    if "arch" in shapes:
        words.append("arch")
    if any(not w.get("side") and not w["name"].startswith("Split") for w in level.walls):
        words.append("free walls")
    if level.mirror is not None:
        words.append("mirror floor")
    return ", ".join(words) or "box"


def level_order():
    """The scene names of ORDER, in play order."""
    return [name for _, name, _ in read_order()]


def listed_title(name):
    """The title ORDER gives a level, or None for a level it does not list."""
    for kind, n, title in read_order():
        if kind == "level" and n == name:
            return title
    return None


def game_controller():
    """The game controller with the whole list: each tutorial that exists goes
    before the level that follows it in ORDER, the outro after the last level."""
    order = read_order()
    exists = lambda n: os.path.exists(os.path.join(ASSETS, "scenes", n + ".json"))
    levels = [n for k, n, _ in order if k == "level" and exists(n)]
    tutorials = []
    for i, (k, n, _) in enumerate(order):
        if k == "tutorial" and exists(n):
            after = next((m for km, m, _ in order[i + 1:] if km == "level" and exists(m)), None)
            if after:
                tutorials.append({"_Tutorial": {"m_SceneName": n}, "_Level": {"m_SceneName": after}})
    outros = [n for k, n, _ in order if k == "outro" and exists(n)]
    outro = outros[0] if outros else levels[0]
    return {"name": "Game", "components": [{"type": "GameController", "fields": {
        "levels": [{"_Scene": {"m_SceneName": n}} for n in levels],
        "tutorials": tutorials,
        "outroScene": {"m_SceneName": outro}}}]}


def existing_quote(path):
    try:
        with open(path) as f:
            old = json.load(f)
    except (OSError, ValueError):
        return []
    return [o for o in old.get("objects", []) if o.get("name") == "QuoteInstance"]


def update_game_flow():
    """The tutorials and the outro of the game controller in resources/GameFlow.json,
    from ORDER. The level list itself (and the menu's items) is build/quindle-menu's:
    run it with the levels of ORDER."""
    path = os.path.join(ASSETS, "resources", "GameFlow.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        flow = json.load(f)
    fields = game_controller()["components"][0]["fields"]
    for c in flow.get("components", []):
        if c.get("type") == "GameController":
            c.setdefault("fields", {})["tutorials"] = fields["tutorials"]
            c["fields"]["outroScene"] = fields["outroScene"]
    text = json.dumps(flow, indent=1) + "\n"
    if open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)
    return [n for k, n, _ in read_order() if k == "level"]


def main(argv):
    check = "--check" in argv
    out_dir = None
    if "--out" in argv:
        k = argv.index("--out")
        if k + 1 >= len(argv):
            print("levelgen: --out needs a folder", file=sys.stderr)
            return 2
        out_dir = argv[k + 1]
        argv = argv[:k] + argv[k + 2:]
    names = [a for a in argv if not a.startswith("--")]
    palettes = load_palettes()
    if not names:
        names = sorted(os.path.splitext(f)[0] for f in os.listdir(LEVELS) if f.endswith(".level"))
    if not check and not out_dir:
        write_materials(palettes)
    status = 0
    # The level with the game controller lists every other scene that exists:
    # it is written last.
    names = sorted(names, key=lambda n: "controller" in open(os.path.join(LEVELS, n + ".level")).read()
                   if not n.endswith(".level") and os.path.exists(os.path.join(LEVELS, n + ".level")) else False)
    for n in names:
        # A name of tools/levelgen/levels/, or a description file anywhere.
        path = n if n.endswith(".level") else os.path.join(LEVELS, n + ".level")
        n = os.path.splitext(os.path.basename(path))[0]
        try:
            level = parse(path)
            scene = Builder(level, palettes).build()
        except DescriptionError as e:
            print("levelgen: %s" % e, file=sys.stderr)
            status = 1
            continue
        except OSError as e:
            print("levelgen: %s" % e, file=sys.stderr)
            status = 1
            continue
        out = os.path.join(out_dir or os.path.join(ASSETS, "scenes"), n + ".json")
        if level.quote:
            # The quote is build/quindle-quote's (docs/quotes.md): the one in the
            # scene file stays as it is.
            scene["objects"] += existing_quote(out)
        if check:
            print("%s: %d targets, %d objects, room %s" % (n, len(level.targets), len(scene["objects"]),
                                                          room_kind(level)))
            continue
        with open(out, "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")
        print("levelgen: wrote %s" % shown(out))
    if not check and not out_dir:
        levels = update_game_flow()
        if levels:
            menu = os.path.join(ROOT, "build", "quindle-menu")
            if os.path.exists(menu):
                import subprocess
                subprocess.call([menu, "--assets", ASSETS, "--list", os.path.join(LEVELS, "ORDER")])
            else:
                print("levelgen: build quindle-menu and run it with the levels of ORDER to list them", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
