#!/usr/bin/env python3
"""Writes assets/resources/LevelHUD.json: the in-level UI every level, tutorial and the outro carry.

Usage: tools/levelgen/levelhud.py assets/resources   (writes LevelHUD.json and OutroHUD.json)

The HUD (pause and hint buttons, the level's name, the count of blocks left), the title card
shown as a level opens, the first quote's prompt, the completion's celebration, the pause menu (a strip along the right
edge, closed again by a tap anywhere to its left), the restart offer, and the
hint reminder's toast, on one canvas in the UI look of resources/UI*.json. A scene places it
with one object record: {"template": "resources/LevelHUD.json"}. OutroHUD.json is the outro's:
the canvas with the button sounds and the menu controller its "Back to the menu" button and
its credits timer leave through, and nothing to pause (the outro plays by itself).
"""
import json, os, sys

SLATE = "#3B4660"
DARK = "#2E3446"
LIGHT = "#FBF8F1"
CLICK = {"asset": "sounds/sfx/UIClick.ogg"}
BACK = {"asset": "sounds/sfx/UIBack.ogg"}
# Every button click in the game plays at this gain, the same as the menu's
# UISound source (assets/scenes/Menu.json).
UI_SOUND = {"type": "AudioSource", "fields": {"volume": 0.7, "playOnAwake": False}}

def rect(anchor, pos, size, pivot=None):
    f = {"anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot: f["pivot"] = pivot
    return {"type": "RectTransform", "fields": f}

def call(method, argument=None):
    c = {"target": {"ref": "#menu"}, "component": "InGameMenuController", "method": method}
    if argument is not None: c["argument"] = argument
    return c

def assist(method):
    return {"target": {"ref": "#menu"}, "component": "ColourAssist", "method": method}

def icon_button(name, glyph, anchor, pos, calls, dark=False):
    comps = [rect(anchor, pos, [136, 136]), {"type": "Text", "fields": {"text": glyph}},
             {"type": "Button", "fields": {"onClick": calls}}]
    if dark:
        comps.append({"type": "Image", "fields": {"color": SLATE}})
        comps[1]["fields"]["color"] = LIGHT
    return {"template": "resources/UIIconButton.json", "name": name, "components": comps}

def label(name, text, anchor, pos, size, font="builtin:QuicksandMedium", px=36, color=DARK, extra=()):
    return {"name": name, "components": [
        rect(anchor, pos, size),
        {"type": "Text", "fields": {"text": text, "font": {"asset": font}, "fontSize": px,
                                    "alignment": "MiddleCenter", "color": color, "wrap": True,
                                    "raycastTarget": False}}] + list(extra)}

def button(name, text, pos, calls, light=False):
    comps = [rect([0.5, 0.5], pos, [600, 128]), {"type": "Text", "fields": {"text": text}},
             {"type": "Button", "fields": {"onClick": calls}}]
    if light:
        comps.append({"type": "Image", "fields": {"color": "#E4E2DC"}})
        comps[1]["fields"]["color"] = DARK
    return {"template": "resources/UIButton.json", "name": name, "components": comps}

def stretch(name, id, children, active=True):
    o = {"name": name, "id": id}
    if not active: o["active"] = False
    o["components"] = [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                       {"type": "CanvasGroup"}]
    o["children"] = children
    return o

def build(outro):
    """The level HUD; for the outro only the canvas and the menu controller (see the banner)."""
    hud = stretch("HUD", "hud", [
        icon_button("PauseButton", "\ue034", [0, 1], [110, -110], [call("TogglePauseMenu"), call("PlaySound", CLICK)])]
        + ([] if outro else [
            icon_button("HintButton", "\ue90f", [1, 1], [-110, -110], [call("ShowHint"), call("PlaySound", CLICK)]),
            label("LevelName", "", [0.5, 1], [0, -110], [560, 80], font="builtin:QuicksandBold", px=46,
                  color=[0.98, 0.97, 0.94, 0.85], extra=[{"type": "SceneNameLabel"}]),
            # A quiet count of the blocks still to go, under the name.
            label("BlocksLeft", "", [0.5, 1], [0, -172], [560, 56], px=34,
                  color=[0.98, 0.97, 0.94, 0.6], extra=[{"type": "BlocksLeftLabel"}])]))

    # The pause menu: a strip in the right quarter, so that a tap beside it (on
    # the left three quarters) closes it.
    entries = [("Resume", "\ue037", [call("HidePauseMenu"), call("PlaySound", BACK)]),
               ("Restart", "\ue042", [call("Restart"), call("PlaySound", CLICK)]),
               ("Hint", "\ue90f", [call("HidePauseMenu"), call("ShowHint"), call("PlaySound", CLICK)]),
               ("Menu", "\ue88a", [call("ExitLevel"), call("PlaySound", CLICK)]),
               ("Colour assist", "\ue40a", [assist("Toggle"), call("PlaySound", CLICK)])]
    if outro:
        entries = [e for e in entries if e[0] not in ("Hint", "Colour assist")]
    strip = []
    for i, (text, glyph, calls) in enumerate(entries):
        y = 390 - 260 * i - (130 if outro else 0)
        key = text.replace(" ", "")
        button_object = icon_button(key + "Button", glyph, [0.5, 0.5], [0, y + 30], calls, dark=True)
        if text == "Colour assist":
            # "off" over the button's corner while the assist is off.
            button_object["children"] = [label("Off", "off", [1, 0], [-34, 30], [80, 44], font="builtin:QuicksandBold",
                                               px=30, color=LIGHT)]
            button_object["children"][0]["id"] = "assistoff"
        strip.append(button_object)
        strip.append(label(key + "Label", text, [0.5, 0.5], [0, y - 78], [250, 56]))
    pause = {"name": "PauseMenu", "id": "pause", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 1], "pivot": [1, 0.5],
                                             "sizeDelta": [270, 0]}},
        {"type": "Image", "fields": {"color": [0.98, 0.97, 0.94, 1]}},
        {"type": "CanvasGroup"}],
        "children": [
            # A thin edge sets the strip off a light scene behind it (the outro).
            {"name": "Edge", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [1, 0.5],
                                                     "sizeDelta": [6, 0]}},
                {"type": "Image", "fields": {"color": [0.23, 0.27, 0.38, 0.25], "raycastTarget": False}}]},
            label("Title", "Paused", [0.5, 1], [0, -250], [250, 70], font="builtin:QuicksandBold", px=44)] + strip}

    offer = {"template": "resources/UIPanel.json", "name": "RestartOffer", "id": "offer",
             "components": [rect([0.5, 0.5], [0, 0], [900, 700])],
             "children": [
                 {"template": "resources/UITitle.json", "name": "Title",
                  "components": [{"type": "Text", "fields": {"text": "Stuck?"}}]},
                 label("Body", "This room can't be finished from here. Start it again?", [0.5, 0.5], [0, 80],
                       [760, 180], px=42),
                 button("RestartButton", "Restart", [0, -110], [call("Restart"), call("PlaySound", CLICK)]),
                 button("KeepPlayingButton", "Keep playing", [0, -260],
                        [call("HideRestartOffer"), call("PlaySound", BACK)], light=True)]}

    # Offered once, on the first start: a toast at the bottom that goes by
    # itself, so that it never stands between the player and the room.
    def small_button(name, text, x, calls, light=False):
        b = button(name, text, [x, -70], calls, light)
        b["components"][0] = rect([0.5, 0.5], [x, -70], [400, 110])
        return b
    assist_offer = {"name": "ColourAssistOffer", "id": "assistoffer", "active": False, "components": [
        rect([0.5, 0], [0, 250], [940, 320]),
        {"type": "Image", "fields": {"color": SLATE, "cornerRadius": 60, "raycastTarget": False}},
        {"type": "CanvasGroup"}],
        "children": [
            label("Text", "Colour assist puts a pattern on every colour, so that none has to be told by its hue.",
                  [0.5, 1], [0, -85], [860, 130], px=36, color=LIGHT),
            small_button("TurnOnButton", "Turn on", -215, [assist("Accept"), call("PlaySound", CLICK)], light=True),
            small_button("NoThanksButton", "No thanks", 215, [assist("Decline"), call("PlaySound", BACK)])]}

    reminder = {"name": "HintReminder", "id": "reminder", "active": False, "components": [
        rect([0.5, 0], [0, 240], [880, 140]),
        {"type": "Image", "fields": {"color": SLATE, "cornerRadius": 70}},
        {"type": "CanvasGroup", "fields": {"blocksRaycasts": False}}],
        "children": [label("Text", "Stuck? The bulb at the top shows a hint.", [0.5, 0.5], [0, 0], [820, 120],
                           px=40, color=LIGHT)]}

    menu = {"type": "InGameMenuController", "fields": {
        "_Hud": {"ref": "#hud"}, "_PauseMenu": {"ref": "#pause"}, "_MenuScene": {"m_SceneName": "Menu"}}}
    canvas = [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"screenMatchMode": "Expand", "sortingOrder": 10}}]
    # A calm moment of reward (LevelCelebration): at a level's completion, and
    # as the outro opens, where it also plays the completion sound.
    def celebration(on_start):
        fields = {"playOnStart": True, "sound": {"asset": "sounds/sfx/LevelComplete.ogg"}} if on_start else {}
        return {"name": "Celebration", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"type": "LevelCelebration", "fields": fields}]}
    if outro:
        # The outro has its own event system and nothing to pause or restart:
        # no HUD, no pause strip, only the way back to the menu.
        menu["fields"] = {"_MenuScene": {"m_SceneName": "Menu"}, "_FadeInHudAutomatically": False}
        return {"name": "OutroHUD", "id": "menu", "components": canvas + [UI_SOUND, menu],
                "children": [celebration(True)]}
    # The level's number and title, shown for a moment as the level opens
    # (LevelTitleCard; a scene the level list gives no title keeps it hidden).
    number = label("Number", "", [0.5, 0.5], [0, 56], [860, 64], px=40, color=[0.98, 0.97, 0.94, 0.75])
    number["id"] = "titleNumber"
    title = label("Title", "", [0.5, 0.5], [0, -26], [860, 100], font="builtin:QuicksandBold", px=68,
                  color=[0.98, 0.97, 0.94, 1])
    title["id"] = "titleText"
    card = {"name": "TitleCard", "components": [
        rect([0.5, 1], [0, -420], [900, 230]),
        # A dark, soft card under the words: they stay readable over any room.
        {"type": "Image", "fields": {"color": [0.14, 0.16, 0.22, 0.62], "cornerRadius": 60, "raycastTarget": False}},
        {"type": "CanvasGroup", "fields": {"alpha": 0, "interactable": False, "blocksRaycasts": False}},
        {"type": "LevelTitleCard", "fields": {"numberLabel": {"ref": "#titleNumber"}, "titleLabel": {"ref": "#titleText"}}}],
        "children": [number, title]}
    # Under a quote a new player has not read yet: what to do (QuotePrompt).
    prompt = {"name": "QuotePrompt", "components": [
        rect([0.5, 0], [0, 300], [1000, 90]),
        {"type": "CanvasGroup", "fields": {"alpha": 0, "interactable": False, "blocksRaycasts": False}},
        {"type": "QuotePrompt"}],
        "children": [label("Text", "Turn the room until the words line up", [0.5, 0.5], [0, 0], [1000, 90], px=44,
                           color=[0.98, 0.97, 0.94, 0.9])]}
    menu["fields"]["_RestartOffer"] = {"ref": "#offer"}
    root = {"name": "LevelHUD", "id": "menu", "components": canvas + [
        {"type": "EventSystem"},
        UI_SOUND,
        menu,
        {"type": "HintReminder", "fields": {"reminderPanel": {"ref": "#reminder"}}},
        {"type": "ColourAssist", "fields": {"_Offer": {"ref": "#assistoffer"}, "_DisabledModeGraphic": {"ref": "#assistoff"}}},
        {"type": "BlendCue"}],
        "children": [hud, card, prompt, celebration(False), reminder, offer, pause, assist_offer]}
    return root


out = sys.argv[1] if len(sys.argv) > 1 else "assets/resources"
for name, outro in (("LevelHUD", False), ("OutroHUD", True)):
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(build(outro), f, indent=1, ensure_ascii=False)
        f.write("\n")
