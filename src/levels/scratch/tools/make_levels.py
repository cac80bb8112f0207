#!/usr/bin/env python3
"""Writes the scratch-and-erase level scenes (assets/scenes/Level_71.json, Level_72.json)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = "art/levels/scratch/"


def text(oid, name, parent, y, size, content, fs):
    return {"id": oid, "name": name, "parent": parent, "layer": "UI", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                             "anchoredPosition": [0, y], "sizeDelta": size}},
        {"type": "Text", "fields": {"text": content, "fontSize": fs, "color": "#FFFFFF", "alignment": "MiddleCenter",
                                    "raycastTarget": False, "bold": True, "outline": True,
                                    "outlineColor": "#4A2C2A", "outlineWidth": 4}}]}


def sprite(oid, name, parent, pos, art, order, extra=None, scale=None):
    fields = {"sprite": ART + art if "/" not in art else art, "sortingOrder": order}
    fields.update(extra or {})
    o = {"id": oid, "name": name, "parent": parent, "transform": {"position": pos}, "components": [
        {"type": "SpriteRenderer", "fields": fields}]}
    if scale:
        o["transform"]["scale"] = scale
    return o


def point(oid, name, parent, pos, local=False):
    return {"id": oid, "name": name, "parent": parent,
            "transform": {"position": pos}}  # local to the parent


def common(title):
    return [
        {"id": 1, "name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]},
         "components": [{"type": "Camera", "fields": {"orthographicSize": 9.6, "backgroundColor": "#FFF3DE"}}]},
        {"id": 2, "name": "LevelRoot", "components": [{"type": "LevelSetup", "fields": {}}]},
        sprite(3, "Background", 2, [0, 0, 0], "art/shell/bg_level.svg", -10),
        {"id": 4, "name": "LevelLoader", "components": [
            {"type": "LevelLoader", "fields": {"dontShowCollapBanner": False}}]},
        {"id": 5, "name": "LevelCanvas", "parent": 2, "layer": "UI", "components": [
            {"type": "RectTransform", "fields": {}},
            {"type": "Canvas", "fields": {"sortingOrder": 0}},
            {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                                "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}}]},
        text(6, "Title", 5, -400, [1000, 90], title, 64),  # below the special-level timer
    ]


def surface(oid, art, pos, size, radius, order):
    o = sprite(oid, "Surface", 2, pos, art, order, {"maskInteraction": "VisibleInsideMask"})
    o["components"] += [
        {"type": "ScratchCard", "fields": {"size": size, "resolution": 128, "brushRadius": radius}},
        {"type": "EraseProgress", "fields": {"card": oid}}]
    return o


def controller(oid, card, mode):
    return {"id": oid, "name": "ScratchCardController", "parent": 2, "components": [
        {"type": "ScratchCardController", "fields": {"CardManager": card, "EraseProgress": card,
                                                     "ScratchModel": mode, "HideScratchCard": False}}]}


def tool(oid, name, pos, art, collider, card, ctrl, tip, center, threshold, completed, scale):
    o = sprite(oid, name, 2, pos, art, 10, scale=[scale, scale, 1])
    o["tag"] = "Eraser"
    o["components"] += [
        {"type": "BoxCollider2D", "fields": {"size": collider}},
        {"type": "ToolEraser", "fields": {"ScratchCard1": card, "OriginTool": tip, "CenterPos": center}},
        {"type": "EraserObject", "fields": {"scratchMode": "Erase", "scratchCardController": ctrl,
                                            "ProcessCompleteValue": threshold, "useEventHoldOnUpdate": True,
                                            "actionCompleted": completed}}]
    return o


def level71():
    pane = [0, 1, 0]
    objs = common("Wipe the window clean!") + [
        sprite(10, "GardenView", 2, pane, "view_day.svg", 0),
        surface(11, "dirt.svg", pane, [7, 8], 0.75, 1),
        sprite(12, "WindowFrame", 2, pane, "window_frame.svg", 3),
        controller(13, 11, "Erase"),
        tool(14, "Sponge", [7.4, -5.9, 0], "sponge.svg", [1.7, 1.3], 11, 13, 15, 16, 0.85,
             [{"target": 4, "type": "LevelLoader", "method": "ShowWinDelay"}], 1.3),
        point(15, "SpongeTip", 14, [0, 0, 0], local=True),
        point(16, "SpongeGrip", 14, [0, 0, 0], local=True),
        point(17, "SpongeTarget", 2, [3.0, -5.9, 0]),
        point(18, "SpongeStart", 2, [7.4, -5.9, 0]),
        {"id": 19, "name": "Intro", "parent": 2, "components": [
            {"type": "IntroTool", "fields": {"Tool1": 14, "target1": 17, "startpos1": 18}}]},
    ]
    return objs


def level72():
    pane = [0, 1, 0]
    objs = common("Scrape off the frost!") + [
        sprite(10, "MorningView", 2, pane, "morning_view.svg", 0),
        sprite(11, "NightView", 2, pane, "night_view.svg", 1),
        surface(12, "frost.svg", pane, [6.4, 8], 0.6, 2),
        sprite(13, "WindowFrame", 2, pane, "window_frame.svg", 3, scale=[0.915, 1, 1]),
        controller(14, 12, "Erase"),
        tool(15, "Scraper", [3.6, -5.5, 0], "scraper.svg", [1.4, 2.2], 12, 14, 16, 17, 0.9,
             [{"target": 18, "type": "WindowEraser", "method": "OnEraserCOmpleted"}], 1.25),
        point(16, "ScraperBlade", 15, [0, 0.86, 0], local=True),
        point(17, "ScraperGrip", 15, [0, -0.4, 0], local=True),
        {"id": 18, "name": "WindowEraser", "parent": 2, "components": [
            {"type": "WindowEraser", "fields": {"windowNight": 11}}]},
    ]
    return objs


for n, objs in ((71, level71()), (72, level72())):
    path = os.path.join(ROOT, "assets", "scenes", "Level_%d.json" % n)
    with open(path, "w") as f:
        json.dump({"objects": objs}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(path))
