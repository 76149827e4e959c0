#!/usr/bin/env python3
"""Writes the three tutorial scenes (assets/scenes/Tutorial1.json .. Tutorial3.json).

Usage: tools/levelgen/tutorials.py assets/scenes

Each tutorial is a tower of small rooms, one per stage, STAGE_RISE units apart: the camera
never looks far enough up to see a stage above it, so a later stage cannot be removed by
accident while the player works on an earlier one. The camera rises to the next room when a
stage is solved. After changing a tutorial, record its solutions again:
build/quindle-solve TutorialN (remove the old file first).
"""
import json, os, sys

STAGE_RISE = 60.0
FOCUS_Y = 1.8

def mat(name):
    return {"asset": "materials/%s.json" % name}

def cube(name, pos, scale, m, extra=(), id=None, children=None, collider=True):
    comps = [{"type": "MeshFilter", "fields": {"mesh": {"asset": "builtin:Cube"}}},
             {"type": "MeshRenderer", "fields": {"material": mat(m)}}]
    if collider:
        comps.append({"type": "BoxCollider"})
    comps += list(extra)
    o = {"name": name}
    if id: o["id"] = id
    o.update({"position": pos, "scale": scale, "components": comps})
    if children: o["children"] = children
    return o

def quad(name, pos, scale, m, rot=None, id=None, mesh="builtin:Quad", extra=()):
    """A one-sided surface, drawn and hit only from its front (the room side)."""
    o = {"name": name}
    if id: o["id"] = id
    o["position"] = pos
    if rot: o["rotation"] = rot
    o["scale"] = scale
    o["components"] = [{"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
                       {"type": "MeshRenderer", "fields": {"material": mat(m)}},
                       {"type": "MeshCollider"}] + list(extra)
    return o

def link(*ids):
    return {"type": "BackgroundLink", "fields": {"adjacentObjects": [{"ref": "#" + i} for i in ids]}}

def target(groups, nxt=None):
    f = {"receiverGroups": [{"receivers": [{"ref": "#" + r} for r in g]} for g in groups],
         "timeBetweenChecks": 0.25}
    if nxt:
        f["nextColorReference"] = {"ref": nxt}
        f["flashingParts"] = [{"ref": nxt}]
    return {"type": "RemovalTarget", "fields": f}

def block(path, name, pos, m, groups, band=None, size=1.0):
    """A target; with `band` its removal recolours the receivers to the band's colour."""
    full = path + "/" + name
    children = None
    nxt = None
    if band:
        children = [cube("Band", [0, 0, 0], [1.04, 0.3, 1.04], band, collider=False)]
        nxt = full + "/Band"
    return cube(name, pos, [size] * 3, m, extra=[target(groups, nxt)], children=children)

class Stage:
    """One room of the tower: floor, a north wall (z = 5) and an east wall (x = 5)."""
    def __init__(self, tutorial, index):
        self.index = index
        self.prefix = "s%d" % index
        self.y = STAGE_RISE * index
        self.name = "Stage%d" % (index + 1)
        self.path = "Stages/%s" % self.name
        self.walls = []
        self.targets = []

    def id(self, short):
        return self.prefix + short

    def floor(self, m="Sand"):
        self.walls.append(quad("Floor", [0, 0, 0], [1.0, 1, 1.0], m, id=self.id("floor"), mesh="builtin:Plane"))

    def north(self, name, x0, x1, m, links=()):
        self.walls.append(quad(name, [(x0 + x1) / 2, 3, 5], [x1 - x0, 6, 1], m, id=self.id(name),
                               extra=[link(*[self.id(l) for l in links])] if links else ()))

    def east(self, name, z0, z1, m, links=()):
        self.walls.append(quad(name, [5, 3, (z0 + z1) / 2], [z1 - z0, 6, 1], m, rot=[0, 90, 0], id=self.id(name),
                               extra=[link(*[self.id(l) for l in links])] if links else ()))

    def block(self, name, pos, m, receivers, band=None, size=1.0):
        groups = [[self.id(r)] for r in receivers]
        self.targets.append(block(self.path + "/Targets", name, pos, m, groups, band, size))

    def record(self):
        return {"name": self.name, "position": [0, self.y, 0], "children": [
            {"name": "Focus", "position": [0, FOCUS_Y, 0.4]},
            {"name": "Walls", "children": self.walls},
            {"name": "Targets", "children": self.targets}]}

    def stage_field(self, distance):
        return {"_CameraFocus": {"ref": self.path + "/Focus"}, "_Container": {"ref": self.path},
                "distanceHorizontal": distance, "distanceVertical": distance}

def camera(rot, dist):
    return {"name": "Main Camera", "rotation": rot, "components": [
        {"type": "Camera", "fields": {"fieldOfView": 50, "nearClipPlane": 0.3, "farClipPlane": 200,
                                      "backgroundColor": [0.16, 0.18, 0.26, 1]}},
        {"type": "CameraMouseOrbit", "fields": {
            "targetPosition": [0, FOCUS_Y, 0.4], "distanceHorizontal": dist, "distanceVertical": dist,
            "xSpeed": 2, "ySpeed": 2, "damping": 3, "autoMovement": False,
            # The lowest pitch keeps the camera well above the floor (the
            # recorded runs go down to -1.4); the completion drift only turns.
            "clampAngle": True, "yMinLimit": -2, "yMaxLimit": 80,
            "autoSpeedX": 0.2, "autoSpeedY": 0, "autoSpeedDistance": 0}},
        {"type": "PostProcessLayer"},
        {"type": "ScreenColorTransition", "fields": {
            "shader": {"asset": "shaders/ScreenTransition.shader.json"},
            "color": [0.96, 0.95, 0.9, 1], "fadeIn": True, "duration": 1}}]}

def panel_rect(y=250):
    return {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                                               "anchoredPosition": [0, y], "sizeDelta": [960, 330]}}

def panel_text(text, y=45):
    return {"name": "Text", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                             "anchoredPosition": [0, y], "sizeDelta": [860, 220]}},
        {"type": "Text", "fields": {"text": text, "font": {"asset": "builtin:QuicksandMedium"}, "fontSize": 42,
                                    "alignment": "MiddleCenter", "color": "#2E3446", "wrap": True,
                                    "raycastTarget": False}}]}

def instructions(first, later):
    """The tutorial's instruction panels: `first` shows from the start and goes with a tap (after two
    seconds), its button or the first removal; each of `later` (removals made, text) shows once that
    many targets are gone and fades at the next removal."""
    card = [{"type": "Image", "fields": {"color": [0.98, 0.97, 0.94, 0.96], "cornerRadius": 48}}]
    children = [{"name": "Intro", "id": "intro", "components": [
        panel_rect(), *card, {"type": "CanvasGroup"},
        {"type": "CanvasFadeOut", "fields": {"dismissButton": {"ref": "#introButton"}}}],
        "children": [panel_text(first), {
            "template": "resources/UIButton.json", "name": "GotIt", "id": "introButton", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                                                     "anchoredPosition": [0, 70], "sizeDelta": [300, 96]}},
                {"type": "Text", "fields": {"text": "Got it", "fontSize": 40}},
                {"type": "Button", "fields": {"onClick": [
                    {"target": {"ref": "#intro"}, "component": "CanvasFadeOut", "method": "TweenOutCanvasGroup"},
                    {"target": {"ref": "Level"}, "component": "TutorialController",
                     "method": "HandleInstructionsDismissed"}]}}]}]}]
    # The first panel also goes at the first removal, if no tap has sent it
    # away before: the player has got it, and the later panels take its place.
    children[0]["components"].append({"type": "TimelinePlayer"})
    comps = [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"screenMatchMode": "Expand", "sortingOrder": 5}},
             {"type": "LevelProgressAnimationActivator", "fields": {
                 "_Listener": {"ref": "#intro"}, "_RemovesToActivate": 0, "_RemovesToDeactivate": 1}}]
    for i, (removes, text) in enumerate(later):
        name = "Next%d" % (i + 1)
        children.append({"name": name, "active": False, "components": [
            panel_rect(), *card, {"type": "TimelinePlayer"}], "children": [panel_text(text, 0)]})
        comps.append({"type": "LevelProgressAnimationActivator", "fields": {
            "_Listener": {"ref": "Instructions/" + name}, "_RemovesToActivate": removes,
            "_RemovesToDeactivate": removes + 1}})
    return {"name": "Instructions", "components": comps, "children": children}

def scene(stages, start, words, dist=22):
    level = {"name": "Level", "components": [
        {"type": "UsedMaterialProvider", "fields": {"usedMaterial": mat("Used")}},
        {"type": "LevelStartController"},
        {"type": "LevelProgressController"},
        {"type": "LevelFailObserver"},
        {"type": "GameplayHintsController"},
        {"type": "TutorialCompletionPersistence"},
        {"type": "TutorialController", "fields": {
            "_RemoveCompletedStages": True,
            "_Stages": [s.stage_field(dist) for s in stages],
            "menuScene": {"m_SceneName": "Menu"}}}]}
    return {"format": 1, "objects": [
        camera(start, dist),
        {"name": "Sun", "rotation": [48.6, 122, 0], "components": [{"type": "Light"}]},
        level,
        {"template": "resources/LevelHUD.json"},
        {"template": "resources/LevelEffects.json", "name": "LevelEffects"},
        {"template": "resources/LevelAudio.json", "name": "LevelAudio",
         "children": [{"template": "resources/TutorialMusic.json"}]},
        instructions(*words),
        {"name": "Stages", "children": [s.record() for s in stages]}]}

def tutorial1():
    """Turning the camera until a block blends."""
    a = Stage(None, 0)
    a.floor()
    a.north("NorthWall", -5.2, 5.2, "Coral")
    a.east("EastWall", -5.2, 5.0, "Teal")
    a.block("Ember", [0, 2.4, 2.2], "Coral", ["NorthWall"])
    # The second room asks for two other turns: to the east wall, and down
    # onto the floor. Its north wall matches nothing, so arriving with the
    # view that solved the first room removes nothing by itself.
    b = Stage(None, 1)
    b.floor()
    b.north("NorthWall", -5.2, 5.2, "Slate")
    b.east("EastWall", -5.2, 5.0, "Plum")
    b.block("Grape", [2.4, 2.4, -1.2], "Plum", ["EastWall"])
    b.block("Dune", [-1.6, 2.6, -1.4], "Sand", ["floor"])
    return scene([a, b], [55, 40, 0], (
        "Drag to turn the room. A block that sits wholly in front of its own colour blends in and is gone.",
        [(1, "Each block has its own place. Look from the side, and from above.")]))

def tutorial2():
    """A removal recolours a wall, which opens the next move."""
    a = Stage(None, 0)
    a.floor()
    a.north("NorthWall", -5.2, 5.2, "Coral")
    a.east("EastWall", -5.2, 5.0, "Slate")
    a.block("Lantern", [-1.6, 2.2, 1.6], "Coral", ["NorthWall"], band="Leaf")
    a.block("Sprout", [4.3, 3.5, 1.0], "Leaf", ["NorthWall"], size=0.7)
    b = Stage(None, 1)
    b.floor()
    b.north("NorthWall", -5.2, 5.2, "Slate")
    b.east("EastWall", -5.2, 5.0, "Mustard")
    b.block("Sun", [1.5, 2.4, -1.0], "Mustard", ["EastWall"], band="Teal")
    b.block("Wave", [4.0, 3.4, 2.6], "Teal", ["EastWall"], band="Plum", size=0.9)
    b.block("Berry", [3.6, 1.2, -3.6], "Plum", ["EastWall"], size=0.8)
    return scene([a, b], [55, 40, 0], (
        "A block with a band paints the wall behind it in the band's colour, and that opens the next block.",
        [(2, "One colour leads to the next. Follow the bands.")]))

def tutorial3():
    """An order that matters: the wrong wall first strands a block."""
    a = Stage(None, 0)
    a.floor()
    # A slate corner keeps the two coral walls apart: Lantern goes onto one
    # or the other, never both.
    a.north("NorthWall", -5.2, 1.5, "Coral")
    a.north("NorthCorner", 1.5, 5.2, "Slate")
    a.east("EastWall", -5.2, 1.5, "Coral")
    a.east("EastCorner", 1.5, 5.0, "Slate")
    # Lantern can go on either wall; Tide sits against the east wall and can
    # only ever blend with it, so the east wall must turn teal.
    a.block("Lantern", [0.5, 2.4, 0.5], "Coral", ["NorthWall", "EastWall"], band="Teal")
    a.block("Tide", [4.4, 1.6, -2.6], "Teal", ["EastWall"], size=0.8)
    # An alcove around Tide: seen from aside, its sides stand behind it.
    for side, z in (("AlcoveNorth", -1.75), ("AlcoveSouth", -3.45)):
        a.walls.append(cube(side, [4.3, 1.6, z], [1.4, 3.2, 0.1], "Slate"))
    # The same choice again, now between the north wall and the floor; the
    # block in the alcove against the north wall needs the north wall. The
    # east wall is slate, so arriving with the view that solved the first
    # room removes nothing.
    b = Stage(None, 1)
    b.floor("Plum")
    b.north("NorthWall", -5.2, 1.5, "Plum")
    b.north("NorthCorner", 1.5, 5.2, "Slate")
    b.east("EastWall", -5.2, 5.0, "Slate")
    b.block("Grape", [0.8, 2.6, 0.2], "Plum", ["NorthWall", "floor"], band="Mustard")
    b.block("Honey", [-2.6, 1.9, 4.4], "Mustard", ["NorthWall"], size=0.8)
    b.walls.append(cube("AlcoveBase", [-2.6, 0.7, 4.3], [1.8, 1.4, 1.4], "Slate"))
    # A slate skirting between the plum floor and the plum wall: two separate
    # places to put Grape, not one.
    b.walls.append(cube("Skirting", [-1.85, 0.7, 4.85], [6.7, 1.4, 0.3], "Slate"))
    for side, x in (("AlcoveWest", -3.45), ("AlcoveEast", -1.75)):
        b.walls.append(cube(side, [x, 2.3, 4.3], [0.1, 1.8, 1.4], "Slate"))
    return scene([a, b], [55, 40, 0], (
        "Order matters: on the wrong wall, a block can leave another with nowhere to go. Stuck? Pause and restart.",
        [(2, "Before you turn, ask which place leaves the other block a way.")]))

out = sys.argv[1] if len(sys.argv) > 1 else "assets/scenes"
for name, make in (("Tutorial1", tutorial1), ("Tutorial2", tutorial2), ("Tutorial3", tutorial3)):
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(make(), f, indent=1)
        f.write("\n")
