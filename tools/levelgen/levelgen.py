#!/usr/bin/env python3
"""levelgen: writes level scenes from compact level descriptions.

    tools/levelgen/levelgen.py                      # every description in tools/levelgen/levels/
    tools/levelgen/levelgen.py Level07 Level08      # some of them
    tools/levelgen/levelgen.py --check Level07      # parse and report, write nothing
    tools/levelgen/levelgen.py --check path/to/My.level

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

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LEVELS = os.path.join(ROOT, "tools", "levelgen", "levels")
PALETTES = os.path.join(ROOT, "tools", "levelgen", "palettes.json")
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


class DescriptionError(Exception):
    pass


def fail(where, message):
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
        fail(where, "unknown shape %r (known: %s)" % (o["shape"], ", ".join(sorted(SHAPES))))
    if not re.match(r"^[A-Za-z][A-Za-z0-9]*$", o["name"]):
        fail(where, "a name is letters and digits, starting with a letter: %r" % o["name"])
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
            o["colour"] = words[i]
            i += 1
        elif key in ("band", "hidden") and kind == "target":
            o[key] = words[i]
            i += 1
        elif key == "onto" and kind == "target":
            o["onto"] = []
            while i < len(words) and words[i] not in ("at", "size", "rot", "color", "colour", "band", "hidden"):
                o["onto"].append(words[i].split("+"))
                i += 1
        else:
            fail(where, "unknown word %r in a %s line" % (key, kind))
    if o["at"] is None:
        fail(where, "%s %s needs 'at X Y Z'" % (kind, o["name"]))
    if o["colour"] is None:
        fail(where, "%s %s needs a colour" % (kind, o["name"]))
    return o


def box_walls(level, side, panels, where):
    w, h, d = level.room
    x, z = w / 2, d / 2
    # From left to right as seen from inside the room, facing the wall.
    ends = {"north": ((-x, z), (x, z)), "east": ((x, z), (x, -z)),
            "south": ((x, -z), (-x, -z)), "west": ((-x, -z), (-x, z))}
    p0, p1 = ends[side]
    level.walls.append({"name": side.capitalize() + "Wall", "p0": p0, "p1": p1, "height": h, "base": 0,
                        "facing": (0, 0), "panels": panels, "where": where})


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
            level.palette = words[1]
        elif k == "room":
            nums, _ = take_numbers(where, words, 1, 3)
            level.room = tuple(nums)
            level.floors.append({"name": "Floor", "colour": None, "x0": -nums[0] / 2, "z0": -nums[2] / 2,
                                 "x1": nums[0] / 2, "z1": nums[2] / 2, "y": 0, "where": where})
        elif k in ("north", "east", "south", "west"):
            if not level.room:
                fail(where, "'%s' needs a 'room W H D' line before it" % k)
            box_walls(level, k, parse_panels(where, words[1:]), where)
        elif k == "pointcloud":
            # pointcloud NAME SHAPE at X Y Z size S [density D]: a shape shown as
            # glowing points, for looks only (no collider: the rule never sees it).
            if len(words) < 3 or words[2] not in SHAPES or "at" not in words or "size" not in words:
                fail(where, "pointcloud NAME SHAPE at X Y Z size S [density D]")
            at, _ = take_numbers(where, words, words.index("at") + 1, 3)
            size, _ = take_numbers(where, words, words.index("size") + 1, 1)
            density = take_numbers(where, words, words.index("density") + 1, 1)[0][0] if "density" in words else 1
            level.clouds.append({"name": words[1], "shape": words[2], "at": at, "size": size[0], "density": density,
                                 "where": where})
        elif k == "mirror":
            # mirror REFLECTIVITY: the room's floor reflects the room (its colour
            # for the rule stays the palette's; the reflection is laid over it).
            nums, _ = take_numbers(where, words, 1, 1)
            level.mirror = nums[0]
        elif k == "floor":
            # floor COLOUR  |  floor NAME COLOUR x0 z0 x1 z1 [y Y]
            if len(words) == 2:
                if not level.floors:
                    fail(where, "'floor COLOUR' needs a 'room' line before it")
                level.floors[0]["colour"] = words[1]
            else:
                if len(words) < 7:
                    fail(where, "floor NAME COLOUR x0 z0 x1 z1 [y Y]")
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
            wall = {"name": words[1], "p0": (nums[0], nums[1]), "p1": (nums[2], nums[3]), "height": 6, "base": 0,
                    "facing": (0, 0), "panels": parse_panels(where, words[colon + 1:]), "where": where}
            while i < colon:
                key = words[i]
                if key == "height":
                    (wall["height"],), i = take_numbers(where, words, i + 1, 1)
                elif key == "base":
                    (wall["base"],), i = take_numbers(where, words, i + 1, 1)
                elif key == "facing":
                    f2, i = take_numbers(where, words, i + 1, 2)
                    wall["facing"] = tuple(f2)
                else:
                    fail(where, "unknown word %r in a wall line" % key)
            level.walls.append(wall)
        elif k == "link":
            if len(words) < 3:
                fail(where, "link NAME NAME ...")
            level.links.append(words[1:])
        elif k == "camera":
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
                    fail(where, "unknown word %r in the camera line" % key)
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
    if not level.targets:
        fail(shown(path), "no target")
    return level


# ---- objects -------------------------------------------------------------

class Builder:
    def __init__(self, level, palettes):
        self.level = level
        if level.palette not in palettes:
            fail(level.name, "unknown palette %r (known: %s)" % (level.palette, ", ".join(palettes)))
        self.palette = palettes[level.palette]
        self.ids = set()
        self.surfaces = []   # ids of walls, floors and props, in order
        self.byname = {}     # object name -> id

    def mat(self, colour, where):
        if colour not in self.palette["colours"]:
            fail(where, "palette %s has no colour %r (it has: %s)" % (
                self.level.palette, colour, ", ".join(self.palette["colours"])))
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
            yaw = math.degrees(math.atan2(-nx, -nz))
            fixed = sum(l for _, l in wall["panels"] if l is not None)
            free = [p for p in wall["panels"] if p[1] is None]
            rest = (length - fixed) / len(free) if free else 0
            if fixed > length + 1e-6 or (free and rest <= 0):
                fail(wall["where"], "the panels (%.2f) are longer than the wall (%.2f)" % (fixed, length))
            t = 0
            ids = []
            for k, (colour, l) in enumerate(wall["panels"]):
                l = rest if l is None else l
                c = t + l / 2
                name = wall["name"] + (chr(ord("A") + k) if len(wall["panels"]) > 1 else "")
                pos = [x0 + dx * c, wall["base"] + wall["height"] / 2, z0 + dz * c]
                out.append(self.quad(name, pos, [l, wall["height"], 1], [0, yaw, 0], colour, wall["where"]))
                ids.append(out[-1]["id"])
                t += l
            # Neighbouring panels of one wall touch: a colour spreads across
            # them when they share it.
            for a, b in zip(ids, ids[1:]):
                self.level.links.append([a, b])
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
                    {"type": "PointCloud", "fields": {"sampleDensity": c["density"]}}]}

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
                {"type": "MeshRenderer", "fields": {"material": self.mat(second, t["where"])}}]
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
            {"name": "Sun", "rotation": L.sun, "components": [{"type": "Light"}]},
            {"name": "Level", "components": [
                {"type": "UsedMaterialProvider", "fields": {"usedMaterial": {"asset": "materials/Used.json"}}},
                {"type": "LevelStartController"},
                {"type": "LevelProgressController"},
                {"type": "LevelFailObserver"},
                {"type": "GameplayHintsController"}]},
        ]
        objects += template_placements(L.name)
        if L.controller and not has_template("GameFlow"):
            # Until the menu's game flow exists, the first level carries the list.
            objects.append(game_controller())
        room = {"name": "Room", "children": [
            {"name": "Walls", "children": walls},
            {"name": "Props", "children": props + parts},
            {"name": "Targets", "children": targets}]}
        if L.clouds:
            room["children"].append({"name": "Decor", "children": [self.point_cloud(c) for c in L.clouds]})
        room["children"] = [c for c in room["children"] if c["children"]]
        objects.append(room)
        return {"format": 1, "objects": objects}


def level_order():
    """The play order: tools/levelgen/levels/ORDER, one scene name a line."""
    with open(os.path.join(LEVELS, "ORDER")) as f:
        return [l.split("#", 1)[0].strip() for l in f if l.split("#", 1)[0].strip()]


def game_controller():
    """The game controller with the whole list: each tutorial that exists goes
    before the level that follows it in ORDER, the outro after the last level."""
    order = level_order()
    exists = lambda n: os.path.exists(os.path.join(ASSETS, "scenes", n + ".json"))
    levels = [n for n in order if n.startswith("Level") and exists(n)]
    tutorials = []
    for i, n in enumerate(order):
        if n.startswith("Tutorial") and exists(n):
            after = next((m for m in order[i + 1:] if m.startswith("Level") and exists(m)), None)
            if after:
                tutorials.append({"_Tutorial": {"m_SceneName": n}, "_Level": {"m_SceneName": after}})
    outro = "Outro" if "Outro" in order and exists("Outro") else levels[0]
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
    return [n for n in level_order() if n.startswith("Level")]


def main(argv):
    check = "--check" in argv
    names = [a for a in argv if not a.startswith("--")]
    palettes = load_palettes()
    if not names:
        names = sorted(os.path.splitext(f)[0] for f in os.listdir(LEVELS) if f.endswith(".level"))
    if not check:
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
        out = os.path.join(ASSETS, "scenes", n + ".json")
        if level.quote:
            # The quote is build/quindle-quote's (docs/quotes.md): the one in the
            # scene file stays as it is.
            scene["objects"] += existing_quote(out)
        if check:
            print("%s: %d targets, %d objects" % (n, len(level.targets), len(scene["objects"])))
            continue
        with open(out, "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")
        print("levelgen: wrote %s" % os.path.relpath(out, ROOT))
    if not check:
        levels = update_game_flow()
        if levels:
            menu = os.path.join(ROOT, "build", "quindle-menu")
            if os.path.exists(menu):
                import subprocess
                subprocess.call([menu] + [n for n in levels
                                          if os.path.exists(os.path.join(ASSETS, "scenes", n + ".json"))])
            else:
                print("levelgen: build quindle-menu and run it with the levels of ORDER to list them", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
