#!/usr/bin/env python3
"""Writes the room scenes: TestRoom, Level1 and Level2 (assets/scenes/).

Usage: tools/levelgen/rooms.py assets/scenes/TestRoom.json [assets/scenes/Level1.json [assets/scenes/Level2.json]]
START, DIST, FOV and SUN (JSON / numbers in the environment) change the levels' start view,
camera distance, field of view and light, for trying framings. After changing a level, record its
solutions again: build/quindle-solve LEVEL (remove the old file first).
"""
import json, sys, os
START = json.loads(os.environ.get("START", "[55, 40, 0]"))
DIST = float(os.environ.get("DIST", "24"))
FOV = float(os.environ.get("FOV", "50"))
SUN = json.loads(os.environ.get("SUN", "[48.6, 122, 0]"))

def cube(name, pos, scale, mat, extra=None, id=None, children=None, collider=True, rot=None):
    comps = [
        {"type": "MeshFilter", "fields": {"mesh": {"asset": "builtin:Cube"}}},
        {"type": "MeshRenderer", "fields": {"material": {"asset": "materials/%s.json" % mat}}},
    ]
    if collider:
        comps.append({"type": "BoxCollider"})
    if extra:
        comps += extra
    o = {"name": name}
    if id: o["id"] = id
    o["position"] = pos
    if rot: o["rotation"] = rot
    o["scale"] = scale
    o["components"] = comps
    if children: o["children"] = children
    return o

def quad(name, pos, scale, mat, rot=None, extra=None, id=None, mesh="builtin:Quad"):
    """A one-sided surface: drawn and hit only from its front."""
    comps = [
        {"type": "MeshFilter", "fields": {"mesh": {"asset": mesh}}},
        {"type": "MeshRenderer", "fields": {"material": {"asset": "materials/%s.json" % mat}}},
        {"type": "MeshCollider"},
    ] + (extra or [])
    o = {"name": name}
    if id: o["id"] = id
    o["position"] = pos
    if rot: o["rotation"] = rot
    o["scale"] = scale
    o["components"] = comps
    return o

def link(*ids):
    return {"type": "BackgroundLink", "fields": {"adjacentObjects": [{"ref": "#" + i} for i in ids]}}

def target(groups, nxt=None, flashing=(), extra=()):
    f = {"receiverGroups": [{"receivers": [{"ref": "#" + r} for r in g]} for g in groups],
         "timeBetweenChecks": 0.25}
    if nxt: f["nextColorReference"] = {"ref": nxt}
    if flashing: f["flashingParts"] = [{"ref": p} for p in flashing]
    if extra: f["extraParts"] = [{"ref": p} for p in extra]
    return {"type": "RemovalTarget", "fields": f}

def camera(rot, dist=14, target=(0, 1.5, 0)):
    return {"name": "Main Camera", "rotation": rot, "components": [
        {"type": "Camera", "fields": {"fieldOfView": 40, "nearClipPlane": 0.3, "farClipPlane": 200,
                                      "backgroundColor": [0.16, 0.18, 0.26, 1]}},
        {"type": "CameraMouseOrbit", "fields": {
            "targetPosition": list(target), "distanceHorizontal": dist, "distanceVertical": dist,
            "xSpeed": 2, "ySpeed": 2, "damping": 3, "autoMovement": False,
            "clampAngle": True, "yMinLimit": -10, "yMaxLimit": 80}},
        {"type": "ScreenColorTransition", "fields": {
            "shader": {"asset": "shaders/ScreenTransition.shader.json"},
            "color": [0.96, 0.95, 0.9, 1], "fadeIn": True, "duration": 1}}]}

def level_object():
    return {"name": "Level", "components": [
        {"type": "UsedMaterialProvider", "fields": {"usedMaterial": {"asset": "materials/Used.json"}}},
        {"type": "LevelStartController"},
        {"type": "LevelProgressController"},
        {"type": "LevelFailObserver"},
        {"type": "GameplayHintsController"}]}

def test_room():
    walls = [
        quad("Floor", [0, 0, 0], [1.0, 1, 1.0], "Sand", id="floor", mesh="builtin:Plane"),
        quad("NorthWallA", [-2.5, 3, 5], [5, 6, 1], "Coral", id="northA", extra=[link("northB")]),
        quad("NorthWallB", [2.5, 3, 5], [5, 6, 1], "Coral", id="northB", extra=[link("northA")]),
        quad("EastWall", [5, 3, 0], [10, 6, 1], "Teal", rot=[0, 90, 0], id="east"),
    ]
    targets = [
        cube("RedBox", [-2, 1.5, 3.5], [1.2, 1.2, 1.2], "Coral", id="red",
             extra=[target([["northA"]], nxt="Room/Targets/RedBox/Band", flashing=["Room/Targets/RedBox/Band"])],
             children=[cube("Band", [0, 0, 0], [1.04, 0.3, 1.04], "Leaf", collider=False)]),
        cube("GreenBox", [2.2, 1.5, 3.5], [1.2, 1.2, 1.2], "Leaf", id="green",
             extra=[target([["northB"]])]),
        cube("BlueBox", [3.5, 1.5, -2], [1.2, 1.2, 1.2], "Teal", id="blue",
             extra=[target([["east"]])]),
    ]
    return {"format": 1, "objects": [
        camera([50, 30, 0]),
        sun(),
        level_object(),
        {"name": "Room", "children": [
            {"name": "Walls", "children": walls},
            {"name": "Targets", "children": targets}]}]}


def sun():
    return {"name": "Sun", "rotation": SUN, "components": [{"type": "Light"}]}

def level1():
    def panel(name, id, x0, x1, mat, links):
        return quad(name, [(x0 + x1) / 2, 3, 5], [x1 - x0, 6, 1], mat, id=id, extra=[link(*links)])
    def epanel(name, id, z0, z1, mat, links):
        return quad(name, [5, 3, (z0 + z1) / 2], [z1 - z0, 6, 1], mat, rot=[0, 90, 0], id=id, extra=[link(*links)])
    walls = [
        quad("Floor", [0, 0, 0], [1.0, 1, 1.0], "Sand", id="floor", mesh="builtin:Plane"),
        panel("NorthWallA", "northA", -5.2, -1.7, "Coral", ["northB"]),
        panel("NorthWallB", "northB", -1.7, 1.7, "Coral", ["northA", "northC"]),
        panel("NorthWallC", "northC", 1.7, 5.2, "Plum", ["northB"]),
        epanel("EastWallA", "eastA", -5.2, 0, "Teal", ["eastB"]),
        epanel("EastWallB", "eastB", 0, 5.0, "Slate", ["eastA"]),
        cube("Pillar", [-2.5, 1.25, -1], [1.6, 2.5, 1.6], "Ivory", id="pillar"),
    ]
    def band(parent, mat):
        return cube("Band", [0, 0, 0], [1.04, 0.3, 1.04], mat, collider=False)
    T = "Room/Targets/"
    targets = [
        cube("Lantern", [-3.4, 2.2, 3.4], [1.0, 1.0, 1.0], "Coral", id="lantern",
             extra=[target([["northA"], ["northB"]], nxt=T + "Lantern/Band", flashing=[T + "Lantern/Band"])],
             children=[band("Lantern", "Leaf")]),
        cube("Sprout", [0, 1.4, 3.6], [1.0, 1.0, 1.0], "Leaf", id="sprout",
             extra=[target([["northB"], ["northA"]], nxt=T + "Sprout/Band", flashing=[T + "Sprout/Band"])],
             children=[band("Sprout", "Teal")]),
        cube("Tide", [3.8, 1.6, -2.8], [1.0, 1.0, 1.0], "Teal", id="tide",
             extra=[target([["eastA"], ["northB"]], nxt=T + "Tide/Band", flashing=[T + "Tide/Band"])],
             children=[band("Tide", "Plum")]),
        cube("Berry", [3.3, 3.2, 3.8], [0.9, 0.9, 0.9], "Plum", id="berry",
             extra=[target([["northC"], ["eastA"]])]),
        cube("Pebble", [3.8, 2.4, 2.4], [0.9, 0.9, 0.9], "Slate", id="pebble",
             extra=[target([["eastB"]])]),
        cube("Stone", [-2.5, 1.0, -3.4], [0.7, 0.7, 0.7], "Ivory", id="stone",
             extra=[target([["pillar"]])]),
    ]
    cam = camera(START, dist=DIST, target=(0, 1.8, 0.4))
    cam["components"][0]["fields"]["fieldOfView"] = FOV
    return {"format": 1, "objects": [
        cam, sun(), level_object(), game_controller(),
        {"name": "Room", "children": [
            {"name": "Walls", "children": walls},
            {"name": "Targets", "children": targets}]}]}


def game_controller():
    return {"name": "Game", "components": [{"type": "GameController", "fields": {
        "levels": [{"_Scene": {"m_SceneName": "Level1"}}, {"_Scene": {"m_SceneName": "Level2"}}],
        "outroScene": {"m_SceneName": "Level1"}}}]}

def level2():
    def panel(name, id, x0, x1, mat, links):
        return quad(name, [(x0 + x1) / 2, 3, 5], [x1 - x0, 6, 1], mat, id=id, extra=[link(*links)])
    def epanel(name, id, z0, z1, mat, links):
        return quad(name, [5, 3, (z0 + z1) / 2], [z1 - z0, 6, 1], mat, rot=[0, 90, 0], id=id, extra=[link(*links)])
    walls = [
        quad("Floor", [0, 0, 0], [1.0, 1, 1.0], "Ivory", id="floor", mesh="builtin:Plane"),
        panel("NorthWallA", "northA", -5.2, 0, "Mustard", ["northB"]),
        panel("NorthWallB", "northB", 0, 5.2, "Slate", ["northA"]),
        epanel("EastWallA", "eastA", -5.2, 0.5, "Plum", ["eastB"]),
        epanel("EastWallB", "eastB", 0.5, 5.0, "Mustard", ["eastA"]),
        cube("Plinth", [-1, 0.75, 0.5], [2, 1.5, 2], "Coral", id="plinth"),
    ]
    def band(mat):
        return cube("Band", [0, 0, 0], [1.04, 0.3, 1.04], mat, collider=False)
    T = "Room/Targets/"
    targets = [
        cube("Sun", [-3, 2.5, 3.6], [1, 1, 1], "Mustard", id="sun",
             extra=[target([["northA"], ["eastB"]], nxt=T + "Sun/Band", flashing=[T + "Sun/Band"])],
             children=[band("Coral")]),
        cube("Ember", [-1, 0.6, -1.2], [0.8, 0.8, 0.8], "Coral", id="ember",
             extra=[target([["plinth"], ["northA"]])]),
        cube("Dusk", [2.6, 2.6, 3.6], [1, 1, 1], "Slate", id="dusk",
             extra=[target([["northB"]], nxt=T + "Dusk/Band", flashing=[T + "Dusk/Band"])],
             children=[band("Mustard")]),
        cube("Grape", [3.8, 2.0, -2.6], [0.9, 0.9, 0.9], "Plum", id="grape",
             extra=[target([["eastA"]])]),
        cube("Honey", [1.2, 1.2, 3.4], [0.9, 0.9, 0.9], "Mustard", id="honey",
             extra=[target([["northB"], ["northA"], ["eastB"]])]),
    ]
    cam = camera(START, dist=DIST, target=(0, 1.8, 0.4))
    cam["components"][0]["fields"]["fieldOfView"] = FOV
    return {"format": 1, "objects": [
        cam, sun(), level_object(),
        {"name": "Room", "children": [
            {"name": "Walls", "children": walls},
            {"name": "Targets", "children": targets}]}]}


json.dump(test_room(), open(sys.argv[1], "w"), indent=1)
if len(sys.argv) > 2:
    json.dump(level1(), open(sys.argv[2], "w"), indent=1)
if len(sys.argv) > 3:
    json.dump(level2(), open(sys.argv[3], "w"), indent=1)
